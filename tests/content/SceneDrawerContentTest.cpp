// The scene drawer on the game's own figures.
#include <gtest/gtest.h>

#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/Runtime.h"
#include "platform/render/SceneDrawer.h"
#include "support/RecordingPainter.h"
#include "support/TestRuntime.h"

namespace {

struct Drawn {
    std::unique_ptr<engine::Runtime> rt = testing_support::MakeRuntime(testing_support::GameContent());
    testing_support::RecordingPainter painter;
};

// A figure's parts are found once per appearance; a part destroyed later is no longer drawn (and
// never read after it is gone), and a part switched off hides with everything it carries.
TEST(SceneDrawer, FiguresFollowTheirPartsAfterTheyWereFound) {
    Drawn d;
    d.rt->prefs().SetInt("HighestLevel0", 1);
    d.rt->LoadScene("Level1Skeletons");
    d.rt->FlushSceneLoad();
    d.rt->Step(1.f / 60.f);
    engine::GameObject* player = d.rt->Find("Player");
    ASSERT_NE(player, nullptr);
    engine::SceneDrawer drawer(d.painter);
    auto shapes = [&] {
        d.painter.polygons.clear();
        d.painter.rects.clear();
        drawer.Draw(*d.rt, nullptr, "");
        return d.painter.polygons.size();
    };
    const std::size_t whole = shapes();
    std::vector<engine::GameObject*> stack{player};
    engine::GameObject* weapon = nullptr;
    engine::GameObject* arm = nullptr;
    while (!stack.empty()) {
        engine::GameObject* o = stack.back();
        stack.pop_back();
        if (o->name() == "Weapon") weapon = o;
        if (o->name() == "ArmR") arm = o;
        for (engine::GameObject* child : o->children()) stack.push_back(child);
    }
    ASSERT_NE(weapon, nullptr);
    ASSERT_NE(arm, nullptr);
    d.rt->Destroy(weapon);
    d.rt->Step(0.f);
    const std::size_t unarmed = shapes();
    EXPECT_LT(unarmed, whole);
    arm->SetActive(false);
    EXPECT_LT(shapes(), unarmed) << "the arm and the hand it carries hide";
    arm->SetActive(true);
    EXPECT_EQ(shapes(), unarmed);
}

}  // namespace
