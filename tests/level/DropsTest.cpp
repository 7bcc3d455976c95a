/*
 * Tests what a defeated figure leaves behind, how those items turn and are collected, and where
 * portals put the player. The drop tests share a scene with a dropper at a known position;
 * DropItems() creates the items, which the tests then find again by tag. The portal tests read the
 * destination directly and also let the player walk in. All of them start from the same fixture
 * level.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "level/DropItem.h"
#include "level/Item.h"
#include "level/LevelFixture.h"
#include "level/PortalTransport.h"

using namespace level_test;
using engine::GameObject;
using engine::Runtime;

namespace {

struct DropScene {
    std::unique_ptr<Runtime> rt;
    game::DropItem* drop = nullptr;

    // The seed goes to the runtime, so different seeds give different scatters of the drops.
    explicit DropScene(std::uint64_t seed = 1) {
        rt = StartScene("Level1Skeletons", {}, FixtureContent(), seed);
        GameObject& dying = rt->CreateObject("Dying");
        dying.SetPosition({-20.f, 4.f, 1.f});
        drop = &dying.AddComponent<game::DropItem>();
        // items, values and amount are parallel lists: index 0 is the coin, index 1 the XP orb.
        drop->items = {rt->content().FindTemplate("Coin"), rt->content().FindTemplate("XPOrb")};
    }
    std::vector<int> Values(const char* tag) {
        std::vector<int> out;
        for (GameObject* o : rt->FindAllWithTag(tag))
            out.push_back(o->GetComponent<game::Item>()->IncRessource());
        return out;
    }
};

TEST(DropItem, ValuesGrowWithTheLevelOfTheOneWhoDropsThem) {
    DropScene s;
    s.drop->values = {5, 10};
    s.drop->amount = {2, 1};
    s.drop->DropItems(3);
    // Each value is multiplied by the level: two coins of 5 * 3 = 15 and one orb of 10 * 3 = 30.
    EXPECT_EQ(s.Values("Coin"), (std::vector<int>{15, 15}));
    EXPECT_EQ(s.Values("XP"), std::vector<int>{30});
    for (GameObject* o : s.rt->FindAllWithTag("Coin")) EXPECT_EQ(o->parent(), nullptr);

    // Neither a zero amount nor a missing entry may drop anything, so the count below stays at the
    // three items of the first call.
    s.drop->amount = {0, 0};
    s.drop->DropItems(3);
    s.drop->amount.clear();
    s.drop->DropItems(3);
    EXPECT_EQ(s.rt->FindAllWithTag("Coin").size() + s.rt->FindAllWithTag("XP").size(), 3u);
}

TEST(DropItem, DropsScatterAlongXLeaningLeft) {
    // Both start on the wrong side of the final checks, so the test cannot pass unless drops
    // really reach those ranges.
    float lowest = 0.f, highest = -2.f;
    bool zero = false;
    for (std::uint64_t seed = 1; seed <= 10; ++seed) {
        DropScene s(seed);
        s.drop->values = {1};
        s.drop->amount = {30};
        s.drop->DropItems(1);
        for (GameObject* o : s.rt->FindAllWithTag("Coin")) {
            const engine::Vec3 at = o->position();
            const float shift = at.x + 20.f;
            // Offsets are whole hundredths from -1.98 to 0.99. A coin at x = -20.57 has a shift of
            // -0.57 and gives -57. The height and depth of the dropper are kept exactly.
            const float hundredths = std::round(shift * 100.f);
            EXPECT_NEAR(shift * 100.f, hundredths, 1e-3f);
            EXPECT_GE(hundredths, -198.f);
            EXPECT_LE(hundredths, 99.f);
            EXPECT_EQ(at.y, 4.f);
            EXPECT_EQ(at.z, 1.f);
            lowest = std::min(lowest, shift);
            highest = std::max(highest, shift);
            zero = zero || hundredths == 0.f;
        }
    }
    EXPECT_LT(lowest, -1.f);
    EXPECT_GT(highest, 0.f);
    // An offset of exactly 0 has to turn up among the 300 coins, 30 for each of the ten seeds.
    EXPECT_TRUE(zero);
}

TEST(Item, SpinsWithGameTime) {
    auto rt = StartScene("Level1Skeletons");
    GameObject* spinning = rt->Instantiate(*rt->content().FindTemplate("Coin"), {40.f, 0.f, 0.f});
    GameObject* still = rt->Instantiate(*rt->content().FindTemplate("XPOrb"), {45.f, 0.f, 0.f});
    rt->Step(kFrame);
    const float before = spinning->localEulerAngles().y;
    RunSeconds(*rt, 0.5f);
    // Half a second turns the coin by 50 degrees, so it spins at 100 degrees a second; the orb
    // does not turn at all.
    EXPECT_NEAR(spinning->localEulerAngles().y - before, 50.f, 0.05f);
    EXPECT_EQ(still->localEulerAngles().y, 0.f);
}

// With the player's pickups: every coin and orb counts twice and is saved at once.
TEST(DropItem, PlayerCollectsTheDropsTwice) {
    DropScene s;
    GameObject* player = s.rt->Find("Player");
    s.rt->Find("Dying")->SetPosition(player->position());
    s.drop->values = {5, 10};
    s.drop->amount = {2, 1};
    s.drop->DropItems(3);
    // Gather the drops onto the player so that he touches every one of them.
    for (const char* tag : {"Coin", "XP"})
        for (GameObject* o : s.rt->FindAllWithTag(tag))
            o->SetPosition(player->position() + engine::Vec3{0.f, 1.f, 0.f});
    s.rt->Step(kFrame);
    s.rt->Step(kFrame);

    // The two coins are worth 30 together and so is the orb; counted twice, each gives 60. The
    // saved totals and the character's own tallies must agree.
    EXPECT_EQ(s.rt->prefs().GetInt("Money"), 60);
    EXPECT_EQ(s.rt->prefs().GetInt("XP"), 60);
    auto& character = ComponentOn<game::Character>(*s.rt, "Player");
    EXPECT_EQ(character.getEarnedMoney(), 60);
    EXPECT_EQ(character.getEarnedXP(), 60);
    EXPECT_TRUE(s.rt->FindAllWithTag("Coin").empty());
    EXPECT_TRUE(s.rt->FindAllWithTag("XP").empty());
}

// ---------------------------------------------------------------- portals

TEST(PortalTransport, DestinationIsWhereThePortalsPartnerStandsNow) {
    auto rt = StartScene("Level1Skeletons");
    auto& portal = ComponentOn<game::PortalTransport>(*rt, "PortalA");
    EXPECT_EQ(portal.getNewPosition(), (engine::Vec3{60.f, 0.f, 0.f}));
    rt->FindAny("PortalB")->SetPosition({61.f, 3.f, -1.f});
    EXPECT_EQ(portal.getNewPosition(), (engine::Vec3{61.f, 3.f, -1.f}));
    // Without a partner the result is {30, 0, 0}, the x at which the next test has the player
    // enter.
    portal.portal = {};
    EXPECT_EQ(portal.getNewPosition(), (engine::Vec3{30.f, 0.f, 0.f}));
}

TEST(PortalTransport, PlayerWalkingInIsPlacedBesideTheDestination) {
    struct Case {
        float facing;
        float x;
    };
    // The partner stands at x = 60, and the player comes out one unit ahead in the direction he
    // faces: 61 with facing 1, 59 with facing -1.
    for (const Case c : {Case{1.f, 61.f}, Case{-1.f, 59.f}}) {
        SCOPED_TRACE(c.facing);
        auto rt = StartScene("Level1Skeletons", [](Runtime& r) { r.prefs().SetInt("NumberOfPortals", 4); });
        GameObject* player = rt->Find("Player");
        player->SetLocalScale({c.facing, 1.f, 1.f});
        player->SetPosition({30.f, -0.5f, 0.f});
        rt->Step(kFrame);
        const engine::Vec3 at = player->position();
        EXPECT_NEAR(at.x, c.x, 1e-4f);
        // The height changes as well: he enters at -0.5 and is expected at -1.4.
        EXPECT_NEAR(at.y, -1.4f, 1e-4f);
        EXPECT_NEAR(at.z, 0.f, 1e-4f);
    }
}

}  // namespace
