/*
 * Checks which pairs of layers may report a contact, one table row at a time. Each row builds a
 * sphere trigger and a plain box far apart, moves the box into the sphere and counts the messages
 * the sphere's object logged.
 */
#include <gtest/gtest.h>

#include "platform/physics/BoxCollider.h"
#include "platform/physics/SphereCollider.h"
#include "support/PhysicsFixture.h"

namespace testing_support {

using TriggerLayers = PhysicsFixture;

// Colliders meet only when one of them detects the other's layer; no list detects every layer.
TEST_F(TriggerLayers, PairsFollowTheDetectedLayers) {
    struct Case {
        const char* name;
        const char* layerA;
        std::vector<std::string> detectsA;
        const char* layerB;
        std::vector<std::string> detectsB;
        bool meet;
    };
    const std::vector<Case> cases = {
        {"defaults meet", "Default", {}, "Default", {}, true},
        {"one side listens", "Enemy", {"Player"}, "Player", {}, true},
        {"two crowds that listen only to the player", "Enemy", {"Player"}, "Enemy", {"Player"}, false},
        {"pickup and sensor both listen to the player", "Pickup", {"Player"}, "Enemy", {"Player"}, false},
        {"listening to its own layer", "Enemy", {"Enemy"}, "Enemy", {"Player"}, true},
    };
    for (const auto& c : cases) {
        auto& a = Make(std::string("A-") + c.name, {0, 0, 0});
        auto& b = Make(std::string("B-") + c.name, {100, 0, 0});
        auto& sa = Add<engine::SphereCollider>(a);
        sa.isTrigger = true;
        sa.radius = 1.f;
        sa.SetLayers(c.layerA, c.detectsA);
        auto& sb = Add<engine::BoxCollider>(b);
        sb.size = {1, 1, 1};
        sb.SetLayers(c.layerB, c.detectsB);
        auto& log = Add<TriggerLog>(a);
        Frame();
        // The box now spans 0 to 1 on x, well inside the radius of 1, so only the layers can keep
        // the pair apart.
        b.SetPosition({0.5f, 0, 0});
        Frame();
        EXPECT_EQ(log.Take().size(), c.meet ? 1u : 0u) << c.name;
        rt->Destroy(&a);
        rt->Destroy(&b);
        // This frame completes the removals, so the next row does not meet leftovers at the same
        // places.
        Frame();
    }
}

}  // namespace testing_support
