#include <gtest/gtest.h>

#include <memory>

#include "menu/SceneLoader.h"
#include "platform/core/Content.h"
#include "platform/core/GameObject.h"
#include "platform/core/Runtime.h"
#include "support/TestRuntime.h"

using engine::GameObject;
using engine::Runtime;

namespace {

// Stands in for the menu controller where the build has none: the two fields of its data model
// that the loader reads.
class MenuSelection : public engine::Component {
public:
    static constexpr const char* TypeName = "GUIManagerMenu";
    static void Reflect(engine::TypeBuilder<MenuSelection>& b) {
        b.Field("mode", &MenuSelection::mode, engine::Access::CodeOwned)
            .Field("selectedEnemyType", &MenuSelection::selectedEnemyType, engine::Access::CodeOwned);
    }
    int mode = 0;
    int selectedEnemyType = 0;
};

// The game's content, on a registry that has a menu controller.
std::shared_ptr<const engine::Content> ContentWithMenu() {
    static std::shared_ptr<const engine::Content> content = [] {
        auto types = game::MakeTypeRegistry();
        if (!types->Find("GUIManagerMenu")) types->Register<MenuSelection>();
        std::vector<engine::ContentError> errors;
        auto c = engine::Content::Load(TOLLIVAR_CONTENT_DIR, types, errors);
        for (const auto& e : errors) ADD_FAILURE() << e.ToString();
        return std::shared_ptr<const engine::Content>(c);
    }();
    return content;
}

struct Menu {
    std::unique_ptr<Runtime> rt = testing_support::MakeRuntime(ContentWithMenu());
    engine::Component* menu = nullptr;
    game::SceneLoader* loader = nullptr;

    Menu(int mode, int kind) {
        rt->LoadEmptyScene("MenuTest");
        GameObject& manager = rt->CreateObject("MenuManager");
        menu = &manager.AddComponent(*rt->types().Find("GUIManagerMenu"));
        menu->type().FindField("mode")->set(*menu, engine::Value::Int(mode));
        menu->type().FindField("selectedEnemyType")->set(*menu, engine::Value::Int(kind));
        loader = &manager.AddComponent<game::SceneLoader>();
    }

    // Presses a button bound to the loader and lets the load happen.
    std::string Press(const std::string& op, const engine::Value& arg = {}) {
        rt->log().Clear();
        EXPECT_TRUE(rt->CallOperation(*loader, op, arg));
        rt->FlushSceneLoad();
        return rt->sceneName();
    }
};

TEST(SceneLoader, LoadLevelComposesEveryModeAndKind) {
    // Mode: what the base name is. Kind: the word appended (none for a number that is no kind).
    const std::pair<int, std::string> modes[] = {
        {0, "Level3"}, {1, "Level3"}, {2, "Level3"}, {3, "ArcTower"}, {4, "ArcEndless"}};
    const std::pair<int, std::string> kinds[] = {{0, "Skeletons"}, {1, "Mummies"}, {2, "Zombies"},
                                                 {3, "Wolves"},    {5, ""},        {-1, ""}};
    for (const auto& [mode, base] : modes)
        for (const auto& [kind, word] : kinds) {
            SCOPED_TRACE("mode " + std::to_string(mode) + " kind " + std::to_string(kind));
            Menu m(mode, kind);
            const std::string expected = base + word;
            EXPECT_EQ(game::SceneLoader::LevelSceneName("Level3", mode, kind), expected);
            const std::string loaded = m.Press("LoadLevel", engine::Value::Text("Level3"));
            if (word.empty()) {
                // "Level3", "ArcTower" and "ArcEndless" are no scenes: asked for, not found.
                EXPECT_EQ(loaded, "MenuTest");
                EXPECT_TRUE(m.rt->log().Contains("Scene not found: " + expected));
            } else {
                EXPECT_EQ(loaded, expected);
                EXPECT_NE(m.rt->Find("GameManager"), nullptr);
            }
        }
}

TEST(SceneLoader, ExamplesOfTheStageButtons) {
    EXPECT_EQ(Menu(0, 0).Press("LoadLevel", engine::Value::Text("Level1")), "Level1Skeletons");
    EXPECT_EQ(Menu(4, 0).Press("LoadLevel", engine::Value::Text("Level1")), "ArcEndlessSkeletons");
    EXPECT_EQ(Menu(0, 2).Press("LoadLevel", engine::Value::Text("Level10")), "Level10Zombies");
    EXPECT_EQ(game::SceneLoader::LevelSceneName("Level7", 0, 5), "Level7");
    // Without a menu controller on its object the loader uses the menu's starting selection.
    auto rt = testing_support::MakeRuntime(ContentWithMenu());
    rt->LoadEmptyScene("Elsewhere");
    auto& loader = rt->CreateObject("Loader").AddComponent<game::SceneLoader>();
    loader.LoadLevel("Level2");
    rt->FlushSceneLoad();
    EXPECT_EQ(rt->sceneName(), "Level2Skeletons");
}

TEST(SceneLoader, ReloadAndLoadSceneReplaceTheScene) {
    Menu m(0, 3);
    EXPECT_EQ(m.Press("LoadLevel", engine::Value::Text("Level4")), "Level4Wolves");
    m.rt->Step(1.f / 60);
    GameObject* firstPlayer = m.rt->Find("Player");
    ASSERT_NE(firstPlayer, nullptr);
    const engine::ObjectRef before = firstPlayer->ref();

    auto* loader = m.rt->Find("GameManager")->GetComponent<game::SceneLoader>();
    ASSERT_NE(loader, nullptr);
    loader->ReloadScene();
    m.rt->Step(1.f / 60);
    EXPECT_EQ(m.rt->sceneName(), "Level4Wolves");
    EXPECT_EQ(before.get(), nullptr);  // every object of the old copy is gone
    EXPECT_NE(m.rt->Find("Player"), nullptr);

    m.rt->Find("GameManager")->GetComponent<game::SceneLoader>()->LoadScene("MainMenu");
    m.rt->Step(1.f / 60);
    EXPECT_EQ(m.rt->sceneName(), "MainMenu");
}

}  // namespace
