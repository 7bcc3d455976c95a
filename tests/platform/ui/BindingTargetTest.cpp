/*
 * Checks how the onClick bindings of a button reach the object they act on. A "find" target is
 * looked up by name in the running scene at the click, while a "ref" target belongs to the
 * template copy that holds the button. Both tests load content, build a runtime on it, then load a
 * scene, flush the load and step one frame before they touch any object. The effect of a click is
 * read from the text of the target or from the runtime's log.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/Content.h"
#include "platform/core/GameObject.h"
#include "platform/core/Runtime.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "support/EngineRuntime.h"
#include "support/TempDir.h"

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
    // Two buttons with one mistake each: an empty name to find, and an operation that Text does
    // not have. Both are reported when the content loads, without any click.
    std::ofstream(dir.File("scenes/Bad.json")) << R"({"objects": [{"name": "B", "components": [
        {"type": "Button", "onClick": [{"target": {"find": ""}, "component": "Text", "operation": "SetText", "arg": "x"}]},
        {"type": "Button", "onClick": [{"target": {"find": "Counter"}, "component": "Text", "operation": "Nope"}]}]}]})";
    std::vector<engine::ContentError> errors;
    auto content = engine::Content::Load(dir.path(), testing_support::EngineTypes(), errors);
    std::vector<std::string> lines;
    for (const auto& e : errors) lines.push_back(e.ToString());
    // Must hold before lines[0] and lines[1] are read. It also shows that the "find" in the
    // template is no load error, although Counter is not part of that template.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("scenes/Bad.json: B: Button.onClick: expected a binding target"),
              std::string::npos)
        << lines[0];
    EXPECT_EQ(lines[1], "scenes/Bad.json: B: Button.onClick: binding to unknown operation Text.Nope");

    // The errors belong to the scene Bad only, so S can still be run from the same content.
    auto rt = testing_support::MakeRuntime(content);
    rt->LoadScene("S");
    rt->FlushSceneLoad();
    rt->Step(1.f / 60);
    engine::Button* go = rt->Find("Go")->GetComponent<engine::Button>();
    EXPECT_TRUE(go->Click());
    EXPECT_EQ(rt->Find("Counter")->GetComponent<engine::Text>()->text, "hit");

    // Without the object the click does nothing, and says so.
    rt->Destroy(rt->Find("Counter"));
    // The step lets the destruction take effect before the click. The log is then cleared, so the
    // message found below can only come from this click.
    rt->Step(1.f / 60);
    rt->log().Clear();
    go->Click();
    EXPECT_TRUE(rt->log().Contains("No object Counter"));
}

// A binding inside a template targets the copy it belongs to, in every copy, and reads as its
// target's path in dumps and the state hash.
TEST(BindingTarget, ATemplateBindingTargetsItsOwnCopy) {
    // The same template is used twice, once at the root and once below Holder, so a binding tied
    // to the template instead of the copy would show up. LoadFiles takes the texts from memory, so
    // no folder is needed.
    const std::vector<engine::ContentFile> files = {
        {"templates/Panel.json", R"({"children": [{"name": "Label", "components": [{"type": "Text"}]},
            {"name": "Go", "components": [{"type": "Button", "onClick": [
                {"target": {"ref": "Label"}, "component": "Text", "operation": "SetText", "arg": "hit"}]}]}]})"},
        {"scenes/S.json", R"({"objects": [{"template": "Panel", "name": "A"},
            {"name": "Holder", "children": [{"template": "Panel", "name": "B"}]}]})"}};
    std::vector<engine::ContentError> errors;
    auto content = engine::Content::LoadFiles(files, testing_support::EngineTypes(), errors);
    ASSERT_TRUE(errors.empty()) << errors[0].ToString();
    auto rt = testing_support::MakeRuntime(content);
    rt->LoadScene("S");
    rt->FlushSceneLoad();
    rt->Step(1.f / 60);
    for (const char* copy : {"A", "B"}) {
        engine::GameObject* panel = rt->FindAny(copy);
        ASSERT_NE(panel, nullptr) << copy;
        // Children keep the order of the template: 0 is Label and 1 is Go.
        auto* go = panel->Child(1)->GetComponent<engine::Button>();
        const engine::FieldInfo* onClick = go->type().FindField("onClick");
        // The template says only "Label", but the value must read as the full path of the label in
        // this copy. The square brackets are there because onClick is a list.
        EXPECT_EQ(onClick->get(*go).ToString(), "[" + panel->Child(0)->Path() + ":Text.SetText(hit)]");
        EXPECT_TRUE(go->Click());
    }
    // Checked after both clicks: if the two buttons shared one target, the label of the other copy
    // would lack "hit".
    for (const char* copy : {"A", "B"})
        EXPECT_EQ(rt->FindAny(copy)->Child(0)->GetComponent<engine::Text>()->text, "hit") << copy;
}

}  // namespace
