/*
 * Drives a character box through level geometry with Move and reads back where it stopped and
 * whether it stands on ground. The fixture's helpers build solid boxes from world corners and
 * characters from a foot position, so the expected numbers follow from those corners and the 1 x 2
 * body. Move takes effect at once, so most tests need no frame. Trigger messages come from
 * stepping frames, which the last test does after each change it wants reported.
 */
#include <gtest/gtest.h>

#include "platform/physics/BoxCollider.h"
#include "platform/physics/CharacterMover.h"
#include "platform/physics/SolidBox.h"
#include "support/PhysicsFixture.h"

using engine::CharacterMover;
using engine::GameObject;
using engine::SolidBox;
using engine::Vec3;
using testing_support::TriggerLog;
using Strings = std::vector<std::string>;

namespace {

constexpr float kTol = 1e-4f;

class CharacterMoverTest : public testing_support::PhysicsFixture {
protected:
    // A box of level geometry given by its world corners.
    SolidBox& Solid(const std::string& name, Vec3 lo, Vec3 hi) {
        // The object sits at the middle of the box and the size is the full extent: corners (-10,
        // -1, -1) and (10, 0, 1) give centre (0, -0.5, 0) and size (20, 1, 2).
        GameObject& o = Make(name, (lo + hi) * 0.5f);
        auto& s = Add<SolidBox>(o);
        s.size = hi - lo;
        return s;
    }
    // A 1 x 2 character with its feet at the object's origin.
    CharacterMover& Character(const std::string& name, Vec3 feet) {
        return Add<CharacterMover>(Make(name, feet));
    }
};

TEST_F(CharacterMoverTest, FallsOntoTheFloorAndStandsOnIt) {
    Solid("Floor", {-10, -1, -1}, {10, 0, 1});
    CharacterMover& m = Character("Player", {0, 3, 0});
    m.Move({0, -1, 0});
    EXPECT_FALSE(m.isGrounded());
    m.Move({0, -50, 0});  // far more than the gap: no tunnelling
    EXPECT_NEAR(m.gameObject().position().y, 0.f, kTol);
    EXPECT_TRUE(m.isGrounded());
    m.Move({0, 0, 0});  // standing still on it
    EXPECT_TRUE(m.isGrounded());
    m.Move({0, 2, 0});  // a jump leaves the ground
    EXPECT_FALSE(m.isGrounded());
    EXPECT_NEAR(m.gameObject().position().y, 2.f, kTol);
}

TEST_F(CharacterMoverTest, WalksAcrossTheSeamOfTwoFloorTiles) {
    Solid("TileA", {-10, -1, -1}, {0, 0, 1});
    Solid("TileB", {0, -1, -1}, {10, 0, 1});
    CharacterMover& m = Character("Player", {-2, 0, 0});
    // At x = 0 the body spans -0.5 to 0.5 and rests on both tiles. The downward 0.1 presses it
    // onto the floor at each step, yet TileB's side face at x = 0 must not count as a wall.
    for (int i = 0; i < 4; ++i) m.Move({1, -0.1f, 0});
    EXPECT_NEAR(m.gameObject().position().x, 2.f, kTol);
    EXPECT_NEAR(m.gameObject().position().y, 0.f, kTol);
    EXPECT_TRUE(m.isGrounded());
}

TEST_F(CharacterMoverTest, WallsAndCeilingsStopTheirAxisOnly) {
    Solid("Floor", {-10, -1, -1}, {10, 0, 1});
    Solid("Wall", {3, 0, -1}, {3.1f, 5, 1});
    Solid("Ceiling", {-10, 3, -1}, {-5, 4, 1});
    CharacterMover& m = Character("Player", {0, 0, 0});
    m.gameObject().SetLocalScale({-1, 1, 1});  // facing left does not change the box
    // The wall is only 0.1 thick, so testing just the end position would miss it. The body's half
    // width of 0.5 stops it at 3 - 0.5 = 2.5.
    m.Move({100, -0.1f, 0});
    EXPECT_NEAR(m.gameObject().position().x, 2.5f, kTol);
    EXPECT_TRUE(m.isGrounded());
    m.Move({-1, 0, 0});  // away from the wall is free
    EXPECT_NEAR(m.gameObject().position().x, 1.5f, kTol);

    m.gameObject().SetPosition({-7, 0, 0});
    // The ceiling's underside is at y = 3 and the body is 2 high, so the feet stop at 1.
    m.Move({0.5f, 4, 0});  // under the ceiling: the rise stops, the step sideways does not
    EXPECT_NEAR(m.gameObject().position().y, 1.f, kTol);
    EXPECT_NEAR(m.gameObject().position().x, -6.5f, kTol);
    EXPECT_FALSE(m.isGrounded());
}

TEST_F(CharacterMoverTest, WalkingOffALedgeLeavesTheGround) {
    Solid("Ledge", {-10, -1, -1}, {0, 0, 1});
    CharacterMover& m = Character("Player", {-1, 0, 0});
    m.Move({0.8f, -0.1f, 0});  // partly over the edge
    EXPECT_TRUE(m.isGrounded());
    // The first step left the body spanning -0.7 to 0.3, still over the ledge; this one ends at
    // 0.3 to 1.3, past it. The drop to -0.1 needs the sideways step settled first, since the floor
    // would stop a drop from the old place.
    m.Move({1, -0.1f, 0});
    EXPECT_FALSE(m.isGrounded());
    EXPECT_NEAR(m.gameObject().position().y, -0.1f, kTol);
}

TEST_F(CharacterMoverTest, SwitchedOffItNeitherMovesNorBlocks) {
    CharacterMover& a = Character("A", {0, 0, 0});
    CharacterMover& b = Character("B", {3, 0, 0});
    b.Move({-5, 0, 0});
    EXPECT_NEAR(b.gameObject().position().x, 1.f, kTol);  // movers are solid to each other
    a.enabled = false;
    a.Move({10, 0, 0});
    EXPECT_NEAR(a.gameObject().position().x, 0.f, kTol);
    // From 1 the full step of -5 ends at -4, straight through A, which stopped B at 0.5 + 0.5 = 1
    // while it was on.
    b.Move({-5, 0, 0});
    EXPECT_NEAR(b.gameObject().position().x, -4.f, kTol);
    b.gameObject().SetPosition({0.3f, 0, 0});
    a.enabled = true;
    a.Move({1, 0, 0});
    EXPECT_NEAR(a.gameObject().position().x, 1.f, kTol);  // already overlapping B: free to move on
}

TEST_F(CharacterMoverTest, StartingInsideGeometryItCanStillGetOut) {
    Solid("Block", {0, 0, -1}, {2, 5, 1});
    // The body spans 0.5 to 1.5, wholly within the block's 0 to 2.
    CharacterMover& m = Character("Player", {1, 0, 0});
    m.Move({-3, 0, 0});
    EXPECT_NEAR(m.gameObject().position().x, -2.f, kTol);
}

TEST_F(CharacterMoverTest, TriggersSeeTheMoverAndATeleportMovesItBetweenThem) {
    auto trigger = [&](const std::string& name, float x) -> TriggerLog& {
        // A height of 1 puts the trigger at the middle of the 2 high character standing at y = 0.
        GameObject& o = Make(name, {x, 1, 0});
        auto& box = Add<engine::BoxCollider>(o);
        box.isTrigger = true;
        return Add<TriggerLog>(o);
    };
    TriggerLog& portal = trigger("Portal", 0);
    TriggerLog& exit = trigger("Exit", 10);
    CharacterMover& m = Character("Player", {-3, 0, 0});
    TriggerLog& player = Add<TriggerLog>(m.gameObject());
    m.Move({3, 0, 0});
    Frame();
    EXPECT_EQ(portal.Take(), Strings{"enter Player"});
    EXPECT_EQ(player.Take(), Strings{"enter Portal"});
    // Off, placed, on again within one frame, as the portal does it.
    m.enabled = false;
    m.gameObject().SetPosition({10, 0, 0});
    m.enabled = true;
    Frame();
    EXPECT_EQ(portal.Take(), Strings{"exit Player"});
    EXPECT_EQ(exit.Take(), Strings{"enter Player"});
    EXPECT_EQ(player.Take(), (Strings{"exit Portal", "enter Exit"}));
    m.enabled = false;
    Frame();
    EXPECT_EQ(exit.Take(), Strings{"exit Player"});
}

}  // namespace
