#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/GameTypes.h"
#include "platform/core/Content.h"
#include "platform/core/GameObject.h"
#include "platform/core/Runtime.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "support/TempDir.h"
#include "support/TestRuntime.h"

namespace fs = std::filesystem;

namespace {

// A template's button reaches an object outside the template by its name.
TEST(BindingTarget, AFoundTargetIsLookedUpByNameWhenTheBindingFires) {
    tests::TempDir dir;
    fs::create_directories(dir.File("templates"));
    fs::create_directories(dir.File("scenes"));
    std::ofstream(dir.File("templates/Panel.json")) << R"({"children": [{"name": "Go", "components": [
        {"type": "Button", "onClick": [{"target": {"find": "Counter"}, "component": "Text", "operation": "SetText", "arg": "hit"}]}]}]})";
    std::ofstream(dir.File("scenes/S.json"))
        << R"({"objects": [{"name": "Counter", "components": [{"type": "Text"}]},
        {"template": "Panel"}]})";
    std::ofstream(dir.File("scenes/Bad.json")) << R"({"objects": [{"name": "B", "components": [
        {"type": "Button", "onClick": [{"target": {"find": ""}, "component": "Text", "operation": "SetText", "arg": "x"}]},
        {"type": "Button", "onClick": [{"target": {"find": "Counter"}, "component": "Text", "operation": "Nope"}]}]}]})";
    std::vector<engine::ContentError> errors;
    auto content = engine::Content::Load(dir.path(), game::MakeTypeRegistry(), errors);
    std::vector<std::string> lines;
    for (const auto& e : errors) lines.push_back(e.ToString());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("scenes/Bad.json: B: Button.onClick: expected a binding target"),
              std::string::npos)
        << lines[0];
    EXPECT_EQ(lines[1], "scenes/Bad.json: B: Button.onClick: binding to unknown operation Text.Nope");

    auto rt = testing_support::MakeRuntime(content);
    rt->LoadScene("S");
    rt->FlushSceneLoad();
    rt->Step(1.f / 60);
    engine::Button* go = rt->Find("Go")->GetComponent<engine::Button>();
    EXPECT_TRUE(go->Click());
    EXPECT_EQ(rt->Find("Counter")->GetComponent<engine::Text>()->text, "hit");

    // Without the object the click does nothing, and says so.
    rt->Destroy(rt->Find("Counter"));
    rt->Step(1.f / 60);
    rt->Log().Clear();
    go->Click();
    EXPECT_TRUE(rt->Log().Contains("No object Counter"));
}

}  // namespace
