#include <gtest/gtest.h>

#include "character/CharacterControl.h"
#include "level/EnemySpawner.h"
#include "level/LevelFixture.h"
#include "platform/physics/CharacterMover.h"
#include "platform/render/Camera.h"
#include "platform/render/Canvas.h"
#include "platform/ui/Button.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

using namespace level_test;
using engine::GameObject;
using engine::Runtime;

namespace {

bool StartsWith(const std::string& s, const std::string& prefix) {
    return s.rfind(prefix, 0) == 0;
}

std::vector<std::string> FightingScenes() {
    std::vector<std::string> out;
    for (const std::string& name : testing_support::GameContent()->SceneNames())
        if (name == "Tutorial" || StartsWith(name, "Level") || StartsWith(name, "ArcTower") ||
            StartsWith(name, "ArcEndless"))
            out.push_back(name);
    return out;
}

TEST(LevelContent, GameContentLoadsWithoutErrors) {
    std::vector<engine::ContentError> errors;
    engine::Content::Load(TOLLIVAR_CONTENT_DIR, game::MakeTypeRegistry(), errors);
    for (const auto& e : errors) ADD_FAILURE() << e.ToString();
    EXPECT_GE(FightingScenes().size(), 6u);
}

// The HUD and the windows on the 1280x720 canvas, where a thumb expects them: running bottom left,
// the actions bottom right, potions top left, score, pause and spells top right (above the band
// where the figures walk), the windows centred with
// their buttons inside them. Every UI object has a rect, so none is drawn as a world image.
TEST(LevelContent, TheHudAndTheWindowsAreLaidOutOnTheCanvas) {
    enum Corner { BottomLeft, BottomRight, TopLeft, TopRight };
    const std::vector<std::pair<const char*, Corner>> corners = {
        {"LeftButton", BottomLeft},   {"RightButton", BottomLeft},  {"AttackButton", BottomRight},
        {"JumpButton", BottomRight},  {"SlideButton", BottomRight}, {"SpellFire", TopRight},
        {"SpellLightning", TopRight}, {"SpellWater", TopRight},     {"HPotion", TopLeft},
        {"MPotion", TopLeft},         {"tScore", TopRight},         {"PauseButton", TopRight}};
    const std::vector<std::pair<const char*, const char*>> windowButtons = {
        {"SuccessWindow", "RestartButton"}, {"SuccessWindow", "MenuButton"}, {"SuccessWindow", "DoubleUp"},
        {"FailureWindow", "RestartButton"}, {"FailureWindow", "MenuButton"}, {"PausedWindow", "ResumeButton"},
        {"PausedWindow", "MenuButton"}};
    for (const std::string& scene : FightingScenes()) {
        SCOPED_TRACE(scene);
        auto rt = StartScene(scene, {}, testing_support::GameContent());
        GameObject* hud = rt->FindAny("HUD");
        ASSERT_NE(hud, nullptr);
        for (const auto& o : rt->objects())
            if (o.get() == hud || o->IsDescendantOf(hud)) {
                EXPECT_NE(o->GetComponent<engine::RectTransform>(), nullptr) << o->name();
            }
        auto rectOf = [&](const std::string& path) {
            GameObject* o = rt->FindPath(path);
            const auto* rect = o ? o->GetComponent<engine::RectTransform>() : nullptr;
            if (!rect) ADD_FAILURE() << "no rect on " << path;
            return rect ? rect->screenRect() : engine::UiRect{};
        };
        for (const auto& [name, corner] : corners) {
            const engine::Vec3 c = rectOf(name).center();
            const bool left = corner == BottomLeft || corner == TopLeft;
            const bool bottom = corner == BottomLeft || corner == BottomRight;
            EXPECT_EQ(c.x < 640.f, left) << name;
            EXPECT_EQ(c.y < 360.f, bottom) << name;
        }
        for (const char* window : {"SuccessWindow", "FailureWindow", "PausedWindow"}) {
            const engine::Vec3 c = rectOf(window).center();
            EXPECT_NEAR(c.x, 640.f, 0.5f) << window;
            EXPECT_NEAR(c.y, 360.f, 0.5f) << window;
        }
        for (const auto& [window, button] : windowButtons) {
            const std::string path = std::string(window) + "/" + button;
            EXPECT_TRUE(rectOf(path).Inside(rectOf(window), 0.f)) << path;
            EXPECT_NE(rt->FindPath(path)->GetComponent<engine::Button>(), nullptr) << path;
        }
        GameObject* help = rt->FindPath("PausedWindow/KeyHelp");
        ASSERT_NE(help, nullptr);
        EXPECT_EQ(
            help->GetComponent<engine::Text>()->text,
            "Left/Right or A/D: run   Space, W or Up: jump   J or Enter: attack   S or Down: slide   "
            "1 2 3: fire, lightning, water   H / M: health / mana potion   Esc: pause   F11: full screen");
    }
}

// Every fighting scene keeps its figures inside what the camera shows: the hero runs into a wall
// at either end of the view (never off the ground's end), and the enemies walk between stoppers
// that lie within the walls.
TEST(LevelContent, TheStageKeepsEveryFigureInsideTheView) {
    for (const std::string& scene : FightingScenes()) {
        SCOPED_TRACE(scene);
        auto rt = StartScene(scene, {}, testing_support::GameContent());
        GameObject* player = rt->Find("Player");
        ASSERT_NE(player, nullptr);
        const auto* camera = player->GetComponentInChildren<engine::Camera>();
        const auto* mover = player->GetComponent<engine::CharacterMover>();
        ASSERT_TRUE(camera && mover);
        const float halfView = engine::Canvas::Width / 2.f / camera->pixelsPerUnit;
        // One canvas pixel of slack: the view's edge is where the camera's bound puts it.
        const float slack = 1.f / camera->pixelsPerUnit;
        const float viewLeft = camera->minX - halfView, viewRight = camera->maxX + halfView;
        for (const auto& [key, start] :
             {std::pair{"Right", viewRight - 3.f}, std::pair{"Left", viewLeft + 3.f}}) {
            player->SetPosition({start, 0.f, 0.f});
            rt->input().SetKey(key, true);
            for (int i = 0; i < 120; ++i) rt->Step(kFrame);
            rt->input().SetKey(key, false);
            const float x = player->position().x;
            EXPECT_GE(x - mover->width / 2.f, viewLeft - slack) << key;
            EXPECT_LE(x + mover->width / 2.f, viewRight + slack) << key;
            EXPECT_NEAR(player->position().y, 0.f, 0.05f) << key << ": on the ground";
        }
        for (const auto& o : rt->objects()) {
            const auto* control = o->GetComponent<game::CharacterControl>();
            if (!control || !control->enemy || o->destroyed()) continue;
            for (GameObject* at : {o.get(), control->stopperLeft.get(), control->stopperRight.get()}) {
                if (!at) continue;  // the arcade scenes' enemies find their stoppers when they start
                EXPECT_GE(at->position().x, viewLeft - slack) << o->name() << " / " << at->name();
                EXPECT_LE(at->position().x, viewRight + slack) << o->name() << " / " << at->name();
            }
        }
    }
}

// What the level's code finds by name or through fields must be in every fighting scene, named
// as the code and the scenarios expect.
TEST(LevelContent, EveryFightingSceneHasWhatTheLevelNeeds) {
    for (const std::string& scene : FightingScenes()) {
        SCOPED_TRACE(scene);
        auto rt = StartScene(scene, {}, testing_support::GameContent());
        for (const char* name : {"GameManager", "Player", "StartPlace", "Enemies", "HUD"})
            EXPECT_NE(rt->FindAny(name), nullptr) << name;
        ASSERT_NE(rt->Find("GameManager"), nullptr);
        const auto& gui = Gui(*rt);
        // The fourth window, shown on resume and hidden by each of the others, is the pause
        // button: pausing is offered only while the stage runs, never over a result window.
        const std::vector<std::string> windows = {"SuccessWindow", "FailureWindow", "PausedWindow",
                                                  "PauseButton"};
        ASSERT_EQ(gui.windows.size(), windows.size());
        for (std::size_t i = 0; i < windows.size(); ++i) {
            ASSERT_TRUE(gui.windows[i]);
            EXPECT_EQ(gui.windows[i]->name(), windows[i]);
            EXPECT_EQ(gui.windows[i]->activeSelf(), windows[i] == "PauseButton");
        }
        for (const engine::FieldInfo& field : gui.type().fields) {
            if (field.kind != engine::FieldKind::Component) continue;
            const engine::Value v = field.get(gui);
            ASSERT_NE(v.component, nullptr) << field.name;
            EXPECT_EQ(v.object->name(), field.name);
        }
        GameObject* doubleUp = rt->FindAny("DoubleUp");
        ASSERT_NE(doubleUp, nullptr);
        EXPECT_TRUE(doubleUp->IsDescendantOf(rt->FindAny("SuccessWindow")));
        EXPECT_EQ(TextOf(*rt, "tScore"), "0");

        const auto& level = Level(*rt);
        EXPECT_EQ(level.portals.size(), 5u);
        if (level.tower) {
            // Five stages or more; entry 0 is never used.
            EXPECT_GE(level.wavesSkeletons.size(), 6u);
            for (const auto* list :
                 {&level.wavesSkeletons, &level.wavesMummies, &level.wavesZombies, &level.wavesWolves}) {
                EXPECT_GE(level.enemiesInTowerStage.size(), list->size());
                for (std::size_t k = 1; k < list->size(); ++k) EXPECT_NE((*list)[k], nullptr) << k;
            }
        } else if (level.endless) {
            EXPECT_TRUE(rt->Find("tScore"));
            for (const char* name : game::OBJ_ENEMY_SPAWNERS) {
                SCOPED_TRACE(name);
                GameObject* o = rt->Find(name);
                ASSERT_NE(o, nullptr);
                const auto* spawner = o->GetComponent<game::EnemySpawner>();
                ASSERT_NE(spawner, nullptr);
                // The heavy-only phase draws from index 5 on.
                for (const auto* list :
                     {&spawner->skeletons, &spawner->mummies, &spawner->zombies, &spawner->wolves})
                    EXPECT_GT(list->size(), 5u);
                EXPECT_GE(spawner->bossAfterXWaves, 1);
                if (spawner->dropBoss) {
                    EXPECT_GE(spawner->bosses.size(), 2u);
                }
            }
        } else {
            // A world-tour stage must be winnable with the enemy characters it holds.
            EXPECT_GE(static_cast<int>(level.enemiesCharacters.size()), level.enemyCounter);
            EXPECT_GT(level.enemyCounter, 0);
        }
    }
}

}  // namespace
