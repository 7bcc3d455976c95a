/*
 * Checks when trigger contacts begin and end, who is told, and which shapes count as touching.
 * Tests change positions, sizes or switches and then step a frame, in which the physics world
 * compares the overlaps with the contacts it already holds and sends enter and exit messages. The
 * logs collect those messages and Take empties them, so each check sees only what came since the
 * last one. The final test compares the world's contacts with a plain test of every pair.
 */
#include <gtest/gtest.h>

#include <functional>

#include "platform/base/Random.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/SphereCollider.h"
#include "platform/physics/internal/PhysicsWorld.h"
#include "support/EngineRuntime.h"
#include "support/PhysicsFixture.h"

using engine::BoxCollider;
using engine::GameObject;
using engine::SphereCollider;
using engine::Vec3;
using testing_support::TriggerLog;
using Strings = std::vector<std::string>;

namespace {

class TriggerTest : public testing_support::PhysicsFixture {
protected:
    // A sphere trigger "Zone" at the origin and a plain box "Body" far to the right, both logging.
    void SetUp() override {
        zone = &Make("Zone", {0, 0, 0});
        zoneLog = &Add<TriggerLog>(*zone);
        sphere = &Add<SphereCollider>(*zone);
        sphere->isTrigger = true;
        sphere->radius = 1.f;
        body = &Make("Body", {5, 0, 0});
        bodyLog = &Add<TriggerLog>(*body);
        box = &Add<BoxCollider>(*body);
        // Settles the starting state with the box at 4.5 to 5.5, outside the radius of 1, so no
        // contact exists when a test begins.
        Frame();
    }
    // Leaves the two in contact with both logs emptied, so what a test reads afterwards comes from
    // its own changes.
    void MoveBodyIn() {
        body->SetPosition({1.2f, 0, 0});  // box edge at 0.7, inside the radius
        Frame();
        ASSERT_EQ(zoneLog->Take(), Strings{"enter Body"});
        ASSERT_EQ(bodyLog->Take(), Strings{"enter Zone"});
    }

    // These pointers own nothing. Once a test has destroyed an object and stepped the frame, it
    // must no longer use the pointers to it or its components.
    GameObject* zone = nullptr;
    GameObject* body = nullptr;
    TriggerLog* zoneLog = nullptr;
    TriggerLog* bodyLog = nullptr;
    SphereCollider* sphere = nullptr;
    BoxCollider* box = nullptr;
};

TEST_F(TriggerTest, EnterAndLeaveReachBothSidesOnce) {
    MoveBodyIn();
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_TRUE(zoneLog->Take().empty());
    body->SetPosition({1.6f, 0, 0});  // edge at 1.1: out
    Frame();
    EXPECT_EQ(zoneLog->Take(), Strings{"exit Body"});
    EXPECT_EQ(bodyLog->Take(), Strings{"exit Zone"});
}

// Every way a contact can end while the objects live on gives one leave to the side that stays.
TEST_F(TriggerTest, LeaveArrivesHoweverTheContactEnds) {
    // One way to break the contact and the step that restores it. Each undo has to bring the pair
    // back into touch, because the next case starts from there.
    struct Case {
        const char* name;
        std::function<void()> end, undo;
        bool bodyHearsIt;  // the body's own object is still active
    };
    const std::vector<Case> cases = {
        {"body deactivated", [this] { body->SetActive(false); }, [this] { body->SetActive(true); }, false},
        {"body collider off", [this] { box->enabled = false; }, [this] { box->enabled = true; }, true},
        {"zone collider off", [this] { sphere->enabled = false; }, [this] { sphere->enabled = true; }, true},
        {"box shrunk apart",
         [this] {
             // The box stays centred at 1.2, so its edge moves from 0.7 to 1.1, beyond the radius
             // of 1.
             box->size = {0.2f, 0.2f, 0.2f};
         },
         [this] {
             box->size = {1, 1, 1};
         },
         true},
        {"sphere shrunk apart", [this] { sphere->radius = 0.3f; }, [this] { sphere->radius = 1.f; }, true},
    };
    MoveBodyIn();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.end();
        Frame();
        EXPECT_EQ(zoneLog->Take(), Strings{"exit Body"});
        // A deactivated body gets no message itself, while switching off only its collider leaves
        // its log listening.
        EXPECT_EQ(bodyLog->Take(), c.bodyHearsIt ? Strings{"exit Zone"} : Strings{});
        // A second frame without contact shows that the leave is not repeated.
        Frame();
        EXPECT_TRUE(zoneLog->Take().empty());
        c.undo();
        Frame();
        EXPECT_EQ(zoneLog->Take(), Strings{"enter Body"});
        EXPECT_EQ(bodyLog->Take(), Strings{"enter Zone"});
    }
}

TEST_F(TriggerTest, SwitchedOffAndOnWithinAFrameKeepsTheContact) {
    MoveBodyIn();
    // Contacts are compared when the frame is stepped, not at each switch, so a state that is back
    // to what it was by then yields neither an exit nor a second enter.
    body->SetActive(false);
    body->SetActive(true);
    box->enabled = false;
    box->enabled = true;
    Frame();
    EXPECT_TRUE(zoneLog->Take().empty());
    EXPECT_TRUE(rt->System<engine::PhysicsWorld>().Touching(*sphere, *box));
}

// Runtimes side by side: each finds its own world, every time, and its colliders meet only there.
TEST_F(TriggerTest, EachRuntimeFindsItsOwnWorld) {
    MoveBodyIn();
    auto other = testing_support::MakeRuntime(testing_support::EngineContent());
    engine::PhysicsWorld& world = rt->System<engine::PhysicsWorld>();
    engine::PhysicsWorld& otherWorld = other->System<engine::PhysicsWorld>();
    EXPECT_NE(&world, &otherWorld);
    // Asked again after the other runtime's lookup: an answer remembered from the last runtime
    // asked would fail here.
    EXPECT_EQ(&rt->System<engine::PhysicsWorld>(), &world);
    EXPECT_EQ(&other->System<engine::PhysicsWorld>(), &otherWorld);
    auto& trigger = other->CreateObject("Zone").AddComponent<SphereCollider>();
    trigger.isTrigger = true;
    // Left at its default place like the trigger, so the two overlap and make the one contact
    // counted below.
    other->CreateObject("Body").AddComponent<BoxCollider>();
    other->Step(1.f / 60);
    EXPECT_EQ(otherWorld.contactCount(), 1u);
    EXPECT_EQ(world.contactCount(), 1u);
    EXPECT_FALSE(world.Touching(*sphere, trigger));
}

// As a pickup: removed by the handler of its own enter, it is gone at the end of that frame, and its
// leave arrives then, while its name and tag can still be read.
TEST_F(TriggerTest, ObjectRemovedDuringTheFrameSendsItsLeaveAtTheRemoval) {
    body->SetTag("Coin");
    std::string heard;
    zoneLog->onEnter = [&](engine::Collider& other) { rt->Destroy(&other.gameObject()); };
    zoneLog->onExit = [&](engine::Collider& other) { heard = other.gameObject().tag(); };
    // MoveBodyIn does not fit here: it expects a lone enter, but with this handler the exit
    // follows in the same frame.
    body->SetPosition({1.2f, 0, 0});
    Frame();
    EXPECT_EQ(zoneLog->Take(), (Strings{"enter Body", "exit Body"}));
    EXPECT_EQ(heard, "Coin");
    EXPECT_EQ(rt->System<engine::PhysicsWorld>().contactCount(), 0u);
    EXPECT_EQ(rt->FindAny("Body"), nullptr);
    Frame();
    EXPECT_TRUE(zoneLog->Take().empty());
}

TEST_F(TriggerTest, RemovingTheTriggerTellsTheOtherSide) {
    MoveBodyIn();
    rt->Destroy(zone);
    Frame();
    EXPECT_EQ(bodyLog->Take(), Strings{"exit Zone"});
    Frame();
    EXPECT_TRUE(bodyLog->Take().empty());
}

TEST_F(TriggerTest, TwoPlainCollidersIgnoreEachOther) {
    // A contact needs at least one trigger. With the sphere made plain, the box spanning 0 to 1
    // overlaps it and still nothing is recorded.
    sphere->isTrigger = false;
    body->SetPosition({0.5f, 0, 0});
    Frame();
    EXPECT_TRUE(zoneLog->Take().empty());
    EXPECT_TRUE(bodyLog->Take().empty());
    EXPECT_EQ(rt->System<engine::PhysicsWorld>().contactCount(), 0u);
}

// The sphere's bounding box reaches the box's corner, the sphere itself does not.
TEST_F(TriggerTest, SphereMeetsBoxOnlyWhereItsSurfaceReaches) {
    body->SetPosition({1.25f, 1.25f, 0});  // nearest corner (0.75, 0.75): 1.06 away
    Frame();
    EXPECT_TRUE(zoneLog->Take().empty());
    body->SetPosition({1.1f, 1.1f, 0});  // corner (0.6, 0.6): 0.85 away
    Frame();
    EXPECT_EQ(zoneLog->Take(), Strings{"enter Body"});
}

TEST_F(TriggerTest, ScaleAndCentreOffsetPlaceTheVolume) {
    // The offset of -2 becomes -4, and 5 - 4 = 1; the doubled box then spans 0 to 2. Were the
    // offset left unscaled, the centre would be at 3 and the box would miss the sphere.
    box->center = {-2, 0, 0};  // local offset, doubled by the scale: world centre at x = 1
    body->SetLocalScale({2, 2, 2});
    Frame();
    EXPECT_EQ(zoneLog->Take(), Strings{"enter Body"});
}

// As a weapon that hurts once per swing: the body switches the volume off at the first contact.
TEST_F(TriggerTest, AVolumeSwitchedOffByAHandlerHurtsOncePerSwitchOn) {
    int hits = 0;
    bodyLog->onEnter = [&](engine::Collider& other) {
        ++hits;
        other.enabled = false;
    };
    // The body stays here to the end of the test, so the later exit and the second hit come from
    // the switch alone and not from movement.
    body->SetPosition({1.2f, 0, 0});
    Frame();
    EXPECT_EQ(hits, 1);
    Frame();
    EXPECT_EQ(bodyLog->Take(), (Strings{"enter Zone", "exit Zone"}));
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_EQ(hits, 1);
    sphere->enabled = true;  // the next swing
    Frame();
    EXPECT_EQ(hits, 2);
}

TEST_F(TriggerTest, AVolumeDoesNotMeetItsOwnHierarchy) {
    GameObject& sensor = Make("Sensor", {0, 0, 0}, zone);
    auto& sensorBox = Add<BoxCollider>(sensor);
    sensorBox.isTrigger = true;
    GameObject& grandchild = Make("Grandchild", {0, 0, 0}, &sensor);
    Add<BoxCollider>(grandchild);
    Frame();
    EXPECT_TRUE(zoneLog->Take().empty());
    // The sphere, the sensor and the grandchild all overlap at the origin. The count also covers
    // the sensor and grandchild pair, which the zone's log would not show.
    EXPECT_EQ(rt->System<engine::PhysicsWorld>().contactCount(), 0u);
}

// The sweep finds exactly the pairs a test of every pair finds.
TEST_F(TriggerTest, BroadPhaseFindsWhatEveryPairTestFinds) {
    // The fixed seed gives the same scatter on each run, so a failing pair can be reproduced.
    engine::Random random(7);
    std::vector<engine::Collider*> all{sphere, box};
    for (int i = 0; i < 300; ++i) {
        // Values in a braced list are evaluated left to right, so x is drawn before y whatever the
        // compiler; plain function arguments would not promise that order.
        GameObject& o =
            Make("O" + std::to_string(i), {random.Range(-30.f, 30.f), random.Range(-4.f, 4.f), 0});
        if (random.Range(0, 2) == 0) {
            auto& s = Add<SphereCollider>(o);
            s.radius = random.Range(0.1f, 1.5f);
            s.isTrigger = random.Range(0, 3) == 0;
            all.push_back(&s);
        } else {
            auto& b = Add<BoxCollider>(o);
            b.size = {random.Range(0.1f, 3.f), random.Range(0.1f, 3.f), 1};
            b.isTrigger = random.Range(0, 3) == 0;
            all.push_back(&b);
        }
    }
    Frame();
    // Works out from the world shapes alone whether two colliders overlap, without asking the
    // physics world, so the two answers are independent. Exact touching counts as meeting.
    auto meets = [](const engine::Collider& a, const engine::Collider& b) {
        const auto sa = a.worldShape(), sb = b.worldShape();
        using K = engine::ColliderShape::Kind;
        // Squared distance from a point to an axis-aligned box. For the origin and a unit box
        // centred at (1.25, 1.25, 0), each of x and y lies 0.75 outside and z none, giving 1.125,
        // more than a squared radius of 1.
        auto boxDist2 = [](const Vec3& p, const engine::ColliderShape& s) {
            float d2 = 0;
            const float c[3] = {s.center.x, s.center.y, s.center.z},
                        h[3] = {s.halfExtents.x, s.halfExtents.y, s.halfExtents.z};
            const float q[3] = {p.x, p.y, p.z};
            for (int k = 0; k < 3; ++k) {
                // Zero when the point lies within the box's extent on this axis, so a point inside
                // the box is at distance 0.
                const float out = std::max(0.f, std::abs(q[k] - c[k]) - h[k]);
                d2 += out * out;
            }
            return d2;
        };
        if (sa.kind == K::Sphere && sb.kind == K::Sphere)
            return engine::Distance(sa.center, sb.center) <= sa.radius + sb.radius;
        if (sa.kind == K::Sphere) return boxDist2(sa.center, sb) <= sa.radius * sa.radius;
        if (sb.kind == K::Sphere) return boxDist2(sb.center, sa) <= sb.radius * sb.radius;
        // Comparing bounds is exact for two boxes here because nothing in this test is rotated.
        return a.worldBounds().Overlaps(b.worldBounds());
    };
    std::size_t expected = 0;
    // Starting j after i visits each unordered pair once, so the sum can be compared with the
    // contact count.
    for (std::size_t i = 0; i < all.size(); ++i)
        for (std::size_t j = i + 1; j < all.size(); ++j) {
            const bool want = (all[i]->isTrigger || all[j]->isTrigger) && meets(*all[i], *all[j]);
            expected += want;
            ASSERT_EQ(rt->System<engine::PhysicsWorld>().Touching(*all[i], *all[j]), want) << i << " " << j;
        }
    // The loop has checked each pair by itself; the total also catches a contact stored twice.
    EXPECT_EQ(rt->System<engine::PhysicsWorld>().contactCount(), expected);
    EXPECT_GT(expected, 20u);  // the scatter is dense enough to mean something
}

}  // namespace
