#include <gtest/gtest.h>

#include "platform/core/GameObject.h"
#include "platform/core/Runtime.h"
#include "support/EngineRuntime.h"

namespace {

// Two windows each with a "Label" and an "OK" button holding its own "Label"; one window is hidden.
TEST(RuntimeFindPath, LastNamesMatchTheObjectAndItsNearestAncestorsActiveFirst) {
    auto rt = testing_support::MakeRuntime(testing_support::EngineContent());
    engine::GameObject& shop = rt->CreateObject("Shop");
    engine::GameObject& menu = rt->CreateObject("Menu");
    engine::GameObject* shopOk = &rt->CreateObject("OK", &shop);
    engine::GameObject* menuOk = &rt->CreateObject("OK", &menu);
    engine::GameObject* shopLabel = &rt->CreateObject("Label", shopOk);
    engine::GameObject* menuLabel = &rt->CreateObject("Label", menuOk);
    engine::GameObject* shopTitle = &rt->CreateObject("Label", &shop);
    shop.SetActive(false);

    struct Case {
        const char* path;
        engine::GameObject* expected;
    };
    const Case cases[] =
        {
            {"Shop/OK/Label", shopLabel},  // the only match, though inactive
            {"OK/Label", menuLabel},       // both match: the active one
            {"Shop/Label", shopTitle},     // nearest ancestors only: not Shop/OK/Label
            {"Menu/OK", menuOk},          {"Shop", &shop},
            {"Label", menuLabel},  // a single name: as FindAny
            {"Menu/Label", nullptr},      {"Other/OK", nullptr},
            {"Shop//Label", nullptr},     {"/Label", nullptr},
            {"Shop/", nullptr},
        };
    for (const Case& c : cases) EXPECT_EQ(rt->FindPath(c.path), c.expected) << c.path;
}

}  // namespace
