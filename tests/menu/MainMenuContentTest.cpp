/*
 * Checks the authored main menu as data, without running it: the tests walk the flat node list of
 * the "MainMenu" template in the shared game content. Nodes refer to one another by index into
 * that list, both through parent and through object references stored in component fields. Small
 * helpers tell which components a node carries and whether it hangs below the canvas.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/Content.h"
#include "support/TestRuntime.h"

namespace game {
namespace {

// A missing scene ends the calling test with an exception, which gtest reports as a failure, so
// callers use the reference unchecked.
const engine::Template& MainMenu() {
    const engine::Template* scene = testing_support::GameContent()->FindScene("MainMenu");
    if (!scene) throw std::runtime_error("no MainMenu scene");
    return *scene;
}

bool Has(const engine::Template::Node& node, const char* type) {
    for (const auto& c : node.components)
        if (c.type->IsA(type)) return true;
    return false;
}

// Climbs the parent indices until a negative one, which ends the chain. The node's own name is not
// looked at, so the Canvas node itself does not count.
bool OnCanvas(const engine::Template& scene, const engine::Template::Node& node) {
    for (int at = node.parent; at >= 0; at = scene.nodes[static_cast<std::size_t>(at)].parent)
        if (scene.nodes[static_cast<std::size_t>(at)].name == "Canvas") return true;
    return false;
}

// The screen's UI lives on the canvas; the preview character's bars are images in the scene.
TEST(MainMenuContent, EveryUiObjectHasAScreenRect) {
    const engine::Template& scene = MainMenu();
    for (const auto& node : scene.nodes) {
        const bool ui = Has(node, "Text") || Has(node, "Image") || Has(node, "Button") ||
                        Has(node, "Toggle") || Has(node, "InputField");
        if (ui && OnCanvas(scene, node)) {
            EXPECT_TRUE(Has(node, "RectTransform")) << node.name;
        } else if (ui) {
            EXPECT_TRUE(node.name == "Back" || node.name == "Fill") << node.name << " is off the canvas";
        }
    }
}

// The whole list is compared, so a swapped, missing or additional window fails: index 0 must be
// Categories and index 10 SettingsDelete.
TEST(MainMenuContent, TheWindowsInTheOrderOfTheWindowNumbers) {
    const engine::Template& scene = MainMenu();
    std::vector<std::string> names;
    for (const auto& node : scene.nodes)
        for (const auto& c : node.components)
            if (c.type->name == "GUIManagerMenu")
                for (const auto& [field, value] : c.fields)
                    if (field->name == "windows")
                        for (const auto& item : value.items)
                            names.push_back(scene.nodes[static_cast<std::size_t>(item.i)].name);
    EXPECT_EQ(names, (std::vector<std::string>{"Categories", "WorldTour1", "WorldTour2", "Arcade1", "Arcade2",
                                               "Shop", "Settings", "SettingsPrivacy", "SettingsPrivacyRevoke",
                                               "SettingsCredits", "SettingsDelete"}));
}

}  // namespace
}  // namespace game
