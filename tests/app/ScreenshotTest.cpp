// What the desktop front end draws, checked by regions of offscreen screenshots: UI elements at
// their rects in their colours, figures where they stand.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <tuple>

#include "app/desktop/DesktopGame.h"
#include "character/Character.h"
#include "level/GUIManager.h"
#include "menu/ShopCard.h"
#include "platform/animation/CharacterRig.h"
#include "platform/base/Files.h"
#include "platform/core/GameObject.h"
#include "platform/core/Runtime.h"
#include "platform/images/ImageCodec.h"
#include "platform/promo/PromoPopup.h"
#include "platform/render/Camera.h"
#include "platform/render/Canvas.h"
#include "platform/sprites/Sprite.h"
#include "platform/sprites/SpriteLibrary.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "state/Constants.h"
#include "support/TempDir.h"
#include "support/TestRuntime.h"

namespace game {
namespace {

struct Shot {
    engine::RgbaImage image;
    // The pixel at a canvas point (y up, as the UI rects), 0..255 per channel.
    std::array<int, 3> At(float x, float y) const {
        const int px = std::clamp(static_cast<int>(x), 0, image.width - 1);
        const int py = std::clamp(static_cast<int>(720.f - y), 0, image.height - 1);
        const std::uint8_t* p = &image.pixels[(static_cast<std::size_t>(py) * image.width + px) * 4];
        return {p[0], p[1], p[2]};
    }
};

Shot Render(const engine::Runtime& rt) {
    tests::TempDir dir;
    const std::string file = dir.File("shot.png");
    std::string error;
    Shot shot;
    EXPECT_TRUE(DesktopGame::RenderPng(rt, DesktopOptions{}, file, error)) << error;
    EXPECT_TRUE(
        engine::ImageCodec::Decode(engine::ReadTextFile(file), engine::ImageLimits{}, shot.image, error))
        << error;
    return shot;
}

void ExpectColour(const std::array<int, 3>& pixel, const engine::Color& c, const std::string& what) {
    const int want[3] = {static_cast<int>(std::lround(c.r * 255)), static_cast<int>(std::lround(c.g * 255)),
                         static_cast<int>(std::lround(c.b * 255))};
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(pixel[i], want[i], 3) << what << " channel " << i;
}

// A UI object's own image colour, sampled just inside its rect's top-left corner, where no child
// of the panels checked here sits.
void ExpectPanel(const Shot& shot, const engine::Runtime& rt, const std::string& name) {
    engine::GameObject* o = rt.Find(name);
    ASSERT_NE(o, nullptr) << name;
    const engine::UiRect r = o->GetComponent<engine::RectTransform>()->screenRect();
    const auto* image = o->GetComponent<engine::Image>();
    ASSERT_NE(image, nullptr) << name;
    ExpectColour(shot.At(r.xMin + 6.f, r.yMax - 6.f), image->color, name);
}

TEST(Screenshot, TheMenusFirstStartShowsThePolicyAboveTheMenu) {
    auto rt = testing_support::MakeRuntime(testing_support::GameContent());
    rt->LoadScene("MainMenu");
    rt->FlushSceneLoad();
    for (int i = 0; i < 3; ++i) rt->Step(1.f / 60.f);
    ASSERT_NE(rt->Find("firstDSE"), nullptr);
    const Shot shot = Render(*rt);
    ASSERT_EQ(shot.image.width, 1280);
    ExpectPanel(shot, *rt, "firstDSE");
    // Outside the dialog, the menu's own window shows, as it does without the dialog.
    const auto outside = shot.At(20.f, 700.f);
    rt->Find("firstDSE")->SetActive(false);
    EXPECT_EQ(outside, Render(*rt).At(20.f, 700.f));
}

TEST(Screenshot, TheFightersStandWhereTheyAreInEveryKind) {
    for (const char* scene : {"Level1Skeletons", "Level4Mummies", "Level6Zombies", "Level9Wolves"}) {
        SCOPED_TRACE(scene);
        auto rt = testing_support::MakeRuntime(testing_support::GameContent());
        for (int kind = 0; kind < 4; ++kind) rt->prefs().SetInt("HighestLevel" + std::to_string(kind), 1);
        rt->LoadScene(scene);
        rt->FlushSceneLoad();
        for (int i = 0; i < 30; ++i) rt->Step(1.f / 60.f);
        const Shot shot = Render(*rt);
        const engine::Camera* camera = nullptr;
        for (const auto& o : rt->objects())
            if (auto* c = o->GetComponent<engine::Camera>(); c && o->activeInHierarchy()) camera = c;
        ASSERT_NE(camera, nullptr) << "the fighting scenes are seen through the player's camera";
        const engine::Vec3 view = camera->ViewCentre();
        const engine::Vec3 feet = rt->Find("Player")->position();
        // The figure covers its own box on screen: more than a few of its pixels differ from the sky
        // there, and the sky above his head is the camera's background.
        const float cx = 640.f + (feet.x - view.x) * camera->pixelsPerUnit;
        const float cy = 360.f + (feet.y - view.y) * camera->pixelsPerUnit;
        const auto sky = shot.At(cx, cy + 4.5f * camera->pixelsPerUnit);
        int figure = 0;
        for (float y = cy; y < cy + 1.8f * camera->pixelsPerUnit; y += 4.f)
            for (float x = cx - 20.f; x < cx + 20.f; x += 4.f)
                if (shot.At(x, y) != sky) ++figure;
        EXPECT_GT(figure, 40) << "no figure at the player's position";
    }
}

TEST(Screenshot, ThePauseWindowIsDrawnAboveTheFightWithTheKeyHelp) {
    auto rt = testing_support::MakeRuntime(testing_support::GameContent());
    rt->prefs().SetInt("HighestLevel0", 1);
    rt->LoadScene("Level1Skeletons");
    rt->FlushSceneLoad();
    rt->Step(1.f / 60.f);
    rt->Find("PauseButton")->GetComponent<engine::Button>()->Click();
    rt->Step(1.f / 60.f);
    ASSERT_NE(rt->Find("PausedWindow"), nullptr);
    ASSERT_NE(rt->Find("KeyHelp"), nullptr);
    const Shot shot = Render(*rt);
    // The panel is opaque: its own colour, whatever the fight behind it shows.
    const engine::GameObject* panel = rt->Find("PausPanel");
    ASSERT_NE(panel, nullptr);
    const engine::UiRect r = panel->GetComponent<engine::RectTransform>()->screenRect();
    ExpectColour(shot.At(r.xMin + 6.f, r.yMin + 6.f), panel->GetComponent<engine::Image>()->color, "panel");
    // Around it the fight shows through the veil.
    const engine::Color veil = rt->Find("PausVeil")->GetComponent<engine::Image>()->color;
    const auto pixel = shot.At(20.f, 360.f);
    rt->Find("PausedWindow")->SetActive(false);
    const auto behind = Render(*rt).At(20.f, 360.f);
    const float want[3] = {veil.r, veil.g, veil.b};
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(pixel[i], want[i] * 255.f * veil.a + behind[i] * (1.f - veil.a), 4.f) << "channel " << i;
}

// The pixels of a canvas rect within a few steps of a colour.
int CountNear(const Shot& shot, const engine::UiRect& r, const engine::Color& c) {
    const int want[3] = {static_cast<int>(std::lround(c.r * 255)), static_cast<int>(std::lround(c.g * 255)),
                         static_cast<int>(std::lround(c.b * 255))};
    int n = 0;
    for (float y = r.yMin; y < r.yMax; y += 1.f)
        for (float x = r.xMin; x < r.xMax; x += 1.f) {
            const auto p = shot.At(x, y);
            n += std::abs(p[0] - want[0]) <= 6 && std::abs(p[1] - want[1]) <= 6 &&
                 std::abs(p[2] - want[2]) <= 6;
        }
    return n;
}

engine::UiRect RectOf(const engine::Runtime& rt, const std::string& name) {
    const engine::GameObject* o = rt.FindPath(name);
    EXPECT_NE(o, nullptr) << name;
    return o ? o->GetComponent<engine::RectTransform>()->screenRect() : engine::UiRect{};
}

std::unique_ptr<engine::Runtime> RegisteredMenu(std::initializer_list<std::pair<const char*, int>> keys) {
    auto rt = testing_support::MakeRuntime(testing_support::GameContent());
    rt->prefs().SetInt("ShowFirstPolicy", 1);
    rt->prefs().SetInt("UsernameIsSet", 2);
    for (const auto& [key, value] : keys) rt->prefs().SetInt(key, value);
    rt->LoadScene("MainMenu");
    rt->FlushSceneLoad();
    rt->Step(1.f / 60.f);
    return rt;
}

void Tap(engine::Runtime& rt, const char* name) {
    engine::GameObject* o = rt.FindPath(name);
    ASSERT_NE(o, nullptr) << name;
    EXPECT_TRUE(o->GetComponent<engine::Button>()->Click()) << name;
    rt.Step(1.f / 60.f);
}

// Gold and steel of the lock, the tinted face of a raised button, the won mark's green.
const engine::Color LockGold{0xe2 / 255.f, 0xb8 / 255.f, 0x4a / 255.f, 1.f};
const engine::Color LockSteel{0x9a / 255.f, 0xa3 / 255.f, 0xad / 255.f, 1.f};
const engine::Color WonGreen{0x4f / 255.f, 0xb0 / 255.f, 0x60 / 255.f, 1.f};
engine::Color ButtonFace(const engine::Runtime& rt, const char* name) {
    const engine::Color c = rt.Find(name)->GetComponent<engine::Image>()->color;
    const float face = 0xd9 / 255.f;
    return {c.r * face, c.g * face, c.b * face, 1.f};
}

// The menu over its backdrop: the hero stands at the left, the buttons are raised shapes with
// rounded corners, and the locked choices carry a drawn lock.
TEST(Screenshot, TheMenuShowsItsBackdropRaisedButtonsAndLocks) {
    auto rt = RegisteredMenu({});
    const Shot shot = Render(*rt);
    const engine::UiRect hero = RectOf(*rt, "CategoriesHero");
    const engine::UiRect sky{hero.xMax + 10.f, hero.yMin, hero.xMax + 10.f + hero.width(), hero.yMax};
    const engine::Color veil = rt->Find("CategoriesVeil")->GetComponent<engine::Image>()->color;
    auto veiled = [&](int r, int g, int b) {
        const float k = 1.f - veil.a;
        return engine::Color{r / 255.f * k + veil.r * veil.a, g / 255.f * k + veil.g * veil.a,
                             b / 255.f * k + veil.b * veil.a, 1.f};
    };
    EXPECT_GT(
        CountNear(shot, hero, veiled(0xf2, 0xc7, 0xa5)) + CountNear(shot, hero, veiled(0xe9, 0xdf, 0xc8)),
        200)
        << "no hero in skin and linen at the left";
    EXPECT_EQ(CountNear(shot, sky, veiled(0xf2, 0xc7, 0xa5)), 0) << "the hero is not where he stands";
    const engine::UiRect button = RectOf(*rt, "WorldTourButton");
    const engine::Color face = ButtonFace(*rt, "WorldTourButton");
    ExpectColour(shot.At(button.xMin + 40.f, button.yMin + 14.f), face, "the button's face");
    EXPECT_NE(shot.At(button.xMin + 1.f, button.yMax - 1.f), shot.At(button.xMin + 40.f, button.yMin + 14.f))
        << "a square corner: the button is not drawn as a shape";
    // Held down, the button's face darkens within its shape.
    rt->Find("WorldTourButton")->GetComponent<engine::Button>()->Press();
    const Shot pressed = Render(*rt);
    rt->Find("WorldTourButton")->GetComponent<engine::Button>()->Release();
    ExpectColour(pressed.At(button.xMin + 40.f, button.yMin + 14.f),
                 {face.r * 0.78f, face.g * 0.78f, face.b * 0.78f, 1.f}, "the pressed face");
    EXPECT_EQ(pressed.At(button.xMin + 1.f, button.yMax - 1.f), shot.At(button.xMin + 1.f, button.yMax - 1.f))
        << "the pressed look leaves the shape";
    EXPECT_GT(CountNear(shot, RectOf(*rt, "ArcLockedIcon"), LockGold), 400) << "no lock over the arcade";
    EXPECT_EQ(CountNear(shot, RectOf(*rt, "ArcLockedCaption"), {1.f, 0.86f, 0.45f, 1.f}), 0)
        << "the lock's caption shows before a tap";
}

// A tap on a lock shows what opens it, in its own colour, over the locked choice.
TEST(Screenshot, ATapOnALockShowsWhatOpensIt) {
    auto rt = RegisteredMenu({{"LockWTM", 1}});
    Tap(*rt, "WorldTourButton");
    Tap(*rt, "WTLockedZombies");
    for (int i = 0; i < 40; ++i) rt->Step(1.f / 60.f);
    const Shot shot = Render(*rt);
    EXPECT_GT(CountNear(shot, RectOf(*rt, "WTLockedZombiesCaption"), {1.f, 0.86f, 0.45f, 1.f}), 150)
        << "no caption under the tapped lock";
    EXPECT_EQ(CountNear(shot, RectOf(*rt, "WTLockedWolvesCaption"), {1.f, 0.86f, 0.45f, 1.f}), 0);
    // Mummies were opened: their lock's steel shackle is gone (their emblem is gold itself).
    EXPECT_EQ(CountNear(shot, RectOf(*rt, "WTLockedMummiesIcon"), LockSteel), 0);
    EXPECT_GT(CountNear(shot, RectOf(*rt, "WTLockedZombiesIcon"), LockSteel), 150);
}

// The stage window after three won stages: a won mark on stages 1 to 3, none on the open stage 4,
// and locks from stage 5 on.
TEST(Screenshot, TheStagesShowWonOpenAndLockedApart) {
    auto rt = RegisteredMenu({{"HighestStage0", 4}});
    Tap(*rt, "WorldTourButton");
    Tap(*rt, "WTSkeletons");
    const Shot shot = Render(*rt);
    for (int stage = 1; stage <= 10; ++stage) {
        SCOPED_TRACE(stage);
        const std::string n = std::to_string(stage);
        const engine::UiRect corner = RectOf(*rt, "Canvas/WorldTour2/Stage" + n + "/Stage" + n + "Won");
        const engine::UiRect button = RectOf(*rt, "Canvas/WorldTour2/Stage" + n);
        const int green = CountNear(shot, corner, WonGreen);
        const int gold = CountNear(shot, button, LockGold);
        if (stage < 4) {
            EXPECT_GT(green, 300) << "no won mark";
        } else {
            EXPECT_EQ(green, 0) << "a won mark on a stage not won";
        }
        if (stage <= 4) {
            EXPECT_EQ(gold, 0) << "a lock on an open stage";
            ExpectColour(shot.At(button.xMin + 30.f, button.yMin + 20.f), ButtonFace(*rt, "Stage1"),
                         "open face");
        } else {
            EXPECT_GT(gold, 300) << "no lock on a locked stage";
        }
    }
}

// The victory window of a won stage: an opaque panel, the next stage offered on a green button,
// and the fight behind it dimmed by the veil that keeps its buttons from taps.
TEST(Screenshot, TheVictoryWindowOffersTheNextStage) {
    auto rt = testing_support::MakeRuntime(testing_support::GameContent());
    rt->prefs().SetInt("HighestLevel0", 1);
    rt->prefs().SetInt("HighestStage0", 3);
    rt->LoadScene("Level2Skeletons");
    rt->FlushSceneLoad();
    rt->Step(1.f / 60.f);
    const auto hudBefore =
        Render(*rt).At(RectOf(*rt, "AttackButton").center().x, RectOf(*rt, "AttackButton").yMin + 6.f);
    rt->Find("GameManager")->GetComponent<GUIManager>()->ShowWindow(WINDOW_SUCCESS);
    rt->Step(1.f / 60.f);
    const Shot shot = Render(*rt);
    const engine::UiRect panel = RectOf(*rt, "SuccPanel");
    ExpectColour(shot.At(panel.xMin + 6.f, panel.yMin + 6.f),
                 rt->Find("SuccPanel")->GetComponent<engine::Image>()->color, "the panel");
    const engine::UiRect next = RectOf(*rt, "NextStageButton");
    ExpectColour(shot.At(next.xMin + 30.f, next.yMin + 14.f), ButtonFace(*rt, "NextStageButton"),
                 "next stage");
    EXPECT_GT(CountNear(shot, RectOf(*rt, "NextStageButtonLabel"), {1.f, 1.f, 1.f, 1.f}), 100) << "no label";
    const auto hudAfter =
        shot.At(RectOf(*rt, "AttackButton").center().x, RectOf(*rt, "AttackButton").yMin + 6.f);
    EXPECT_LT(hudAfter[0] + hudAfter[1] + hudAfter[2], hudBefore[0] + hudBefore[1] + hudBefore[2] - 30)
        << "the fight behind the window is not dimmed";
}

}  // namespace
}  // namespace game

namespace game {
namespace {

// Pixels of a region (canvas, y up) in one of the fill colours of these sprites, exactly: a sprite
// drawn under a translucent panel has none.
int Covered(const Shot& shot, const engine::Runtime& rt, const std::vector<std::string>& sprites, float x0,
            float y0, float x1, float y1) {
    int n = 0;
    for (float y = y0; y < y1; y += 2.f)
        for (float x = x0; x < x1; x += 2.f) {
            const auto pixel = shot.At(x, y);
            bool match = false;
            for (const std::string& name : sprites)
                if (const engine::Sprite* sprite = rt.content().sprites().Find(name))
                    for (const auto& shape : sprite->shapes) {
                        const float want[3] = {shape.fill.r * 255.f, shape.fill.g * 255.f,
                                               shape.fill.b * 255.f};
                        bool near = true;
                        for (int i = 0; i < 3; ++i) near = near && std::abs(pixel[i] - want[i]) <= 3.f;
                        match = match || near;
                    }
            n += match;
        }
    return n;
}

// The shop's preview shows the whole figure, from helmet to feet, in its own colours: nothing of
// the window is drawn over it.
TEST(Screenshot, TheShopsPreviewShowsTheWholeFigureInItsOwnColours) {
    auto rt = testing_support::MakeRuntime(testing_support::GameContent());
    rt->prefs().SetInt("ShowFirstPolicy", 1);
    rt->prefs().SetInt("UsernameIsSet", 2);
    rt->LoadScene("MainMenu");
    rt->FlushSceneLoad();
    rt->Step(1.f / 60.f);
    rt->Find("ShopButton")->GetComponent<engine::Button>()->Click();
    rt->Step(1.f / 60.f);
    rt->Step(1.f / 60.f);
    const auto* rig = rt->Find("Player")->GetComponent<engine::CharacterRig>();
    ASSERT_NE(rig, nullptr);
    const Shot shot = Render(*rt);
    for (const char* slot : {"Helmet", "Torso", "FootL", "FootR", "Weapon"}) {
        SCOPED_TRACE(slot);
        EXPECT_GT(Covered(shot, *rt, rig->SpritesOn(slot), 380.f, 100.f, 900.f, 600.f), 10);
    }
}

// The tutorial's prompt is a dark panel at the top with its line in light text; once the player
// has done what it asks, the next one shows, and after the last no panel is left.
TEST(Screenshot, TheTutorialShowsItsPromptUntilDone) {
    auto rt = testing_support::MakeRuntime(testing_support::GameContent());
    rt->LoadScene("Tutorial");
    rt->FlushSceneLoad();
    rt->Step(1.f / 60.f);
    engine::GameObject* panel = rt->Find("PromptPanel");
    ASSERT_NE(panel, nullptr);
    const engine::UiRect r = panel->GetComponent<engine::RectTransform>()->screenRect();
    EXPECT_GT(r.yMin, 500.f) << "the prompt stays above the band where the figures walk";
    auto textPixels = [&](const Shot& shot) {
        int n = 0;
        for (float x = r.xMin; x < r.xMax; x += 2.f)
            for (float y = r.yMin; y < r.yMax; y += 2.f) {
                const auto p = shot.At(x, y);
                n += p[0] > 200 && p[1] > 190 && p[2] > 120 && p[2] < 220;
            }
        return n;
    };
    const Shot shown = Render(*rt);
    const auto dark = shown.At(r.xMin + 6.f, r.yMax - 6.f);
    for (int c : dark) EXPECT_LT(c, 60);
    EXPECT_GT(textPixels(shown), 50);
    // Walking is the first thing it asks.
    rt->input().SetKey("Right", true);
    for (int i = 0; i < 40; ++i) rt->Step(1.f / 60.f);
    rt->input().SetKey("Right", false);
    ASSERT_NE(rt->Find("PromptPanel"), nullptr);
    EXPECT_NE(rt->Find("PromptText")->GetComponent<engine::Text>()->text.find("Jump"), std::string::npos);
    panel->SetActive(false);
    EXPECT_EQ(textPixels(Render(*rt)), 0) << "without the panel no prompt is drawn";
}

// A hit's number and a potion's refill are drawn in their colours where they float.
TEST(Screenshot, DamageAndPotionNumbersShowInTheirColours) {
    auto rt = testing_support::MakeRuntime(testing_support::GameContent());
    rt->prefs().SetInt("HighestLevel0", 1);
    rt->prefs().SetInt("amnHPotions", 2);
    rt->LoadScene("Level1Skeletons");
    rt->FlushSceneLoad();
    rt->Step(1.f / 60.f);
    auto* player = rt->Find("Player")->GetComponent<Character>();
    auto* enemy = rt->Find("Enemies")->GetComponentsInChildren<Character>().front();
    enemy->health -= 9;
    player->health = player->healthMax / 2;  // hurt: a red number
    rt->Step(1.f / 60.f);
    rt->Find("HPotion")->GetComponent<engine::Button>()->Click();
    rt->Step(1.f / 60.f);
    const Shot shot = Render(*rt);
    int checked = 0;
    for (const auto& o : rt->objects()) {
        if (o->destroyed() || o->name().rfind("DamageNumber", 0) != 0) continue;
        const engine::Color c = o->GetComponent<engine::Text>()->color;
        const engine::UiRect r = o->GetComponent<engine::RectTransform>()->screenRect();
        // Some pixel of the number's box is drawn in its colour.
        bool found = false;
        for (float x = r.xMin; x < r.xMax && !found; x += 1.f)
            for (float y = r.yMin; y < r.yMax && !found; y += 1.f) {
                const auto p = shot.At(x, y);
                found = std::abs(p[0] - c.r * 255) < 40 && std::abs(p[1] - c.g * 255) < 40 &&
                        std::abs(p[2] - c.b * 255) < 40;
            }
        EXPECT_TRUE(found) << o->GetComponent<engine::Text>()->text;
        ++checked;
    }
    EXPECT_EQ(checked, 3) << "the enemy's loss, the player's and the potion's refill";
}

// The shop's preview figure wears what the player equips: the armor's own colours cover the
// figure once it is bought, where before the bare figure showed.
TEST(Screenshot, TheShopsPreviewWearsTheBoughtArmor) {
    auto rt = testing_support::MakeRuntime(testing_support::GameContent());
    rt->prefs().SetInt("ShowFirstPolicy", 1);
    rt->prefs().SetInt("UsernameIsSet", 2);
    rt->prefs().SetInt("Money", 5000);
    rt->LoadScene("MainMenu");
    rt->FlushSceneLoad();
    rt->Step(1.f / 60.f);
    auto click = [&](const char* name) {
        engine::GameObject* o = rt->Find(name);
        ASSERT_NE(o, nullptr) << name;
        o->GetComponent<engine::Button>()->Click();
        rt->Step(1.f / 60.f);
    };
    click("ShopButton");
    rt->Step(1.f / 60.f);
    const engine::GameObject* frame = rt->Find("Player");
    ASSERT_NE(frame, nullptr);
    const auto* rig = frame->GetComponent<engine::CharacterRig>();
    ASSERT_NE(rig, nullptr);
    auto covered = [&](const Shot& shot, const std::vector<std::string>& sprites) {
        return Covered(shot, *rt, sprites, 560.f, 100.f, 720.f, 420.f);
    };
    const Shot bare = Render(*rt);
    click("NextButton");
    click("BuyButton");
    ASSERT_EQ(rt->prefs().GetInt("EQActiveArmor"), 1);
    const std::vector<std::string>& armor = rig->SpritesOn("Torso");
    ASSERT_GE(armor.size(), 2u) << "no armor over the torso";
    const std::vector<std::string> worn = {armor.back()};
    const Shot dressed = Render(*rt);
    EXPECT_GT(covered(dressed, worn), covered(bare, worn) + 20) << "the armor does not show on the preview";
}

// The shop's card shows the item shown: its picture in the sprite's own colours, the coin beside
// the price, the stat change in the gain colour and, after a refused purchase, the word in the
// message's colour, each inside its own rect on the card's panel.
TEST(Screenshot, TheShopsCardShowsThePictureCoinChangeAndRefusal) {
    auto rt = testing_support::MakeRuntime(testing_support::GameContent());
    rt->prefs().SetInt("ShowFirstPolicy", 1);
    rt->prefs().SetInt("UsernameIsSet", 2);
    rt->prefs().SetInt("Money", 100);
    rt->LoadScene("MainMenu");
    rt->FlushSceneLoad();
    rt->Step(1.f / 60.f);
    for (const char* name : {"ShopButton", "CategoryButton", "NextButton", "NextButton", "BuyButton"}) {
        rt->Find(name)->GetComponent<engine::Button>()->Click();
        rt->Step(1.f / 60.f);
    }
    ASSERT_EQ(rt->Find("BUYText")->GetComponent<engine::Text>()->text, "400");
    const Shot shot = Render(*rt);
    ExpectPanel(shot, *rt, "ItemCard");
    // The attack's change is the first child of its stat text.
    auto find = [&](const std::string& name) {
        return name == "ATKDelta" ? rt->Find("ATKText")->Child(0) : rt->Find(name);
    };
    auto rect = [&](const char* name) {
        return find(name)->GetComponent<engine::RectTransform>()->screenRect();
    };
    auto sprites = [&](const char* name) {
        return Covered(shot, *rt, {rt->Find(name)->GetComponent<engine::Image>()->sprite}, rect(name).xMin,
                       rect(name).yMin, rect(name).xMax, rect(name).yMax);
    };
    EXPECT_EQ(rt->Find("ItemPicture")->GetComponent<engine::Image>()->sprite, "Swords/Broadsword");
    EXPECT_GT(sprites("ItemPicture"), 20) << "no sword on the card";
    EXPECT_GT(sprites("BuyCoin"), 10) << "no coin beside the price";
    // Letters in a colour: pixels of the rect near it.
    auto inked = [&](const char* name) {
        const engine::UiRect r = rect(name);
        const engine::Color c = find(name)->GetComponent<engine::Text>()->color;
        int n = 0;
        for (float y = r.yMin; y < r.yMax; y += 1.f)
            for (float x = r.xMin; x < r.xMax; x += 1.f) {
                const auto p = shot.At(x, y);
                n += std::abs(p[0] - c.r * 255.f) < 40.f && std::abs(p[1] - c.g * 255.f) < 40.f &&
                     std::abs(p[2] - c.b * 255.f) < 40.f;
            }
        return n;
    };
    const engine::Color gain = rt->Find("ItemCard")->GetComponent<ShopCard>()->gainColor;
    const engine::Color delta = find("ATKDelta")->GetComponent<engine::Text>()->color;
    EXPECT_EQ(std::tie(delta.r, delta.g, delta.b), std::tie(gain.r, gain.g, gain.b));
    EXPECT_GT(inked("ATKDelta"), 20) << "no green change beside the attack";
    EXPECT_GT(inked("ShopMessage"), 20) << "no word of the refusal";
}

// A veteran's numbers are long: each stays inside its own box in the shop's top bar, drawn smaller
// where it must be, instead of running over the caption or the coin beside it.
TEST(Screenshot, LongNumbersInTheShopsBarStayInsideTheirBoxes) {
    auto rt = testing_support::MakeRuntime(testing_support::GameContent());
    rt->prefs().SetInt("ShowFirstPolicy", 1);
    rt->prefs().SetInt("UsernameIsSet", 2);
    rt->prefs().SetInt("Lvl", 30);
    rt->prefs().SetInt("Money", 9999999);
    rt->LoadScene("MainMenu");
    rt->FlushSceneLoad();
    rt->Step(1.f / 60.f);
    rt->Find("ShopButton")->GetComponent<engine::Button>()->Click();
    rt->Step(1.f / 60.f);
    ASSERT_GE(rt->Find("XPText")->GetComponent<engine::Text>()->text.size(), 8u);
    const Shot shot = Render(*rt);
    auto rect = [&](const char* name) {
        return rt->Find(name)->GetComponent<engine::RectTransform>()->screenRect();
    };
    // Letter pixels: near white, which nothing else in the bar is.
    auto letters = [&](float x0, float x1, float y0, float y1) {
        int n = 0;
        for (float y = y0; y < y1; y += 1.f)
            for (float x = x0; x < x1; x += 1.f) {
                const auto p = shot.At(x, y);
                n += p[0] > 200 && p[1] > 200 && p[2] > 200;
            }
        return n;
    };
    const engine::UiRect caption = rect("XPCaption"), xp = rect("XPText"), coin = rect("CoinIcon"),
                         money = rect("MONEYText");
    EXPECT_GT(letters(xp.xMin, xp.xMax, xp.yMin, xp.yMax), 40) << "the XP still to go is not drawn";
    EXPECT_GT(letters(money.xMin, money.xMax, money.yMin, money.yMax), 40) << "the money is not drawn";
    EXPECT_EQ(letters(caption.xMax, xp.xMin, xp.yMin, xp.yMax), 0) << "the XP runs into its caption";
    EXPECT_EQ(letters(xp.xMax, coin.xMin, xp.yMin, xp.yMax), 0) << "the XP runs into the coin";
    EXPECT_EQ(letters(coin.xMax, money.xMin, money.yMin, money.yMax), 0) << "the money runs into the coin";
    EXPECT_EQ(letters(money.xMax, money.xMax + 8.f, money.yMin, money.yMax), 0) << "the money leaves the bar";
}

// The promotion popup draws its stored picture in its image control, above the whole scene, which
// shows darkened around it.
TEST(Screenshot, ThePromotionPopupShowsItsPictureAboveEverything) {
    tests::TempDir dir;
    auto rt = testing_support::MakeRuntime(testing_support::GameContent());
    rt->SetSetting("dataDir", dir.path());
    rt->prefs().SetInt("ShowFirstPolicy", 1);
    rt->prefs().SetInt("UsernameIsSet", 2);
    rt->LoadScene("MainMenu");
    rt->FlushSceneLoad();
    rt->Step(1.f / 60.f);
    engine::RgbaImage picture;
    picture.width = 64;
    picture.height = 36;
    for (int i = 0; i < 64 * 36; ++i) picture.pixels.insert(picture.pixels.end(), {40, 200, 90, 255});
    std::string png, error;
    ASSERT_TRUE(engine::ImageCodec::EncodePng(picture, png, error)) << error;
    std::ofstream(dir.File("PromoImage.jpg"), std::ios::binary) << png;
    const engine::Template* popupTemplate = rt->content().FindTemplate("CrossPromoPopup");
    ASSERT_NE(popupTemplate, nullptr);
    engine::GameObject* popup = rt->Instantiate(*popupTemplate);
    ASSERT_NE(popup, nullptr);
    popup->GetComponent<engine::PromoPopup>()->imageFile = "PromoImage.jpg";
    rt->Step(1.f / 60.f);
    const Shot shot = Render(*rt);
    const engine::UiRect image = rt->Find("PopupImage")->GetComponent<engine::RectTransform>()->screenRect();
    ExpectColour(shot.At(image.xMin + image.width() / 3.f, image.yMin + image.height() / 2.f),
                 {40 / 255.f, 200 / 255.f, 90 / 255.f, 1.f}, "the picture");
    // Outside the picture the menu shows through the popup's dark veil.
    const engine::Color veil = popup->GetComponent<engine::Image>()->color;
    const float keep = 1.f - veil.a;
    const auto veiled = shot.At(20.f, 20.f);
    popup->SetActive(false);
    const auto menu = Render(*rt).At(20.f, 20.f);
    ExpectColour(veiled, {menu[0] * keep / 255.f, menu[1] * keep / 255.f, menu[2] * keep / 255.f, 1.f},
                 "the veiled menu");
}

// A screenshot written to a link lands where the link points, private to its owner; the link stays.
TEST(Screenshot, IsWrittenThroughALinkAndReadableByItsOwnerOnly) {
    auto rt = testing_support::MakeRuntime(testing_support::EmptyContent());
    tests::TempDir dir;
    std::filesystem::create_symlink("shot.png", dir.File("link.png"));
    std::string error;
    ASSERT_TRUE(DesktopGame::RenderPng(*rt, DesktopOptions{}, dir.File("link.png"), error)) << error;
    EXPECT_TRUE(std::filesystem::is_symlink(dir.File("link.png")));
    EXPECT_EQ(engine::ReadTextFile(dir.File("shot.png")).compare(1, 3, "PNG"), 0);
    EXPECT_EQ(std::filesystem::status(dir.File("shot.png")).permissions() & std::filesystem::perms::all,
              std::filesystem::perms(0600));
}

}  // namespace
}  // namespace game

namespace game {
namespace {

// A frame drawn as the window draws it, with an input field being typed into.
Shot RenderEditing(const engine::Runtime& rt, const engine::GameObject* editing, const std::string& text) {
    tests::TempDir dir;
    std::string error;
    Shot shot;
    EXPECT_TRUE(DesktopGame::RenderPng(rt, DesktopOptions{}, dir.File("shot.png"), error, editing, text))
        << error;
    EXPECT_TRUE(engine::ImageCodec::Decode(engine::ReadTextFile(dir.File("shot.png")), engine::ImageLimits{},
                                           shot.image, error))
        << error;
    return shot;
}

struct NameWindow {
    std::unique_ptr<engine::Runtime> rt = testing_support::MakeRuntime(testing_support::GameContent());
    NameWindow() {
        rt->prefs().SetInt("ShowFirstPolicy", 1);
        rt->LoadScene("MainMenu");
        rt->FlushSceneLoad();
        rt->Step(1.f / 60.f);
    }
    engine::GameObject* field() const { return rt->Find("usrname"); }
    engine::UiRect rect() const { return field()->GetComponent<engine::RectTransform>()->screenRect(); }
};

// A name longer than the field stays inside it, and while it is typed its end shows with the caret.
TEST(Screenshot, ALongNameStaysInsideTheFieldWithTheCaretInView) {
    NameWindow w;
    ASSERT_NE(w.field(), nullptr);
    const engine::UiRect r = w.rect();
    const engine::Color panel = w.rt->Find("EnterNameMenu")->GetComponent<engine::Image>()->color;
    const std::string name = "AVeryLongPlayerNameThatGoesOnAndOnAndOn";
    for (bool typing : {false, true}) {
        SCOPED_TRACE(typing ? "typing" : "shown");
        w.field()->GetComponent<engine::InputField>()->text = name;
        const Shot shot = RenderEditing(*w.rt, typing ? w.field() : nullptr, name);
        // Right of the field the panel shows, untouched by letters.
        int off = 0;
        for (float x = r.xMax + 2.f; x < r.xMax + 140.f; x += 1.f)
            for (float y = r.yMin + 4.f; y < r.yMax - 4.f; y += 3.f) {
                const auto p = shot.At(x, y);
                const float want[3] = {panel.r * 255.f, panel.g * 255.f, panel.b * 255.f};
                for (int i = 0; i < 3; ++i) off += std::abs(p[i] - want[i]) > 3.f;
            }
        EXPECT_EQ(off, 0) << "the name is drawn past the field";
        // Near the field's right end: letters, and while typing the caret among them.
        int ink = 0;
        for (float x = r.xMax - 30.f; x < r.xMax - 6.f; x += 1.f) {
            const auto p = shot.At(x, r.center().y);
            ink += p[0] < 100 && p[1] < 100 && p[2] < 100;
        }
        EXPECT_GT(ink, 0) << "nothing shows at the field's end";
    }
}

// Chinese and Japanese letters show as themselves, not as one box for every unknown letter: two
// different letters look different.
TEST(Screenshot, ChineseAndJapaneseLettersShowInTheNameField) {
    NameWindow w;
    const engine::UiRect r = w.rect();
    auto field = [&](const std::string& text) {
        w.field()->GetComponent<engine::InputField>()->text = text;
        const Shot shot = RenderEditing(*w.rt, nullptr, "");
        std::vector<std::array<int, 3>> pixels;
        for (float y = r.yMin; y < r.yMax; y += 1.f)
            for (float x = r.xMin; x < r.xMin + 120.f; x += 1.f) pixels.push_back(shot.At(x, y));
        return pixels;
    };
    EXPECT_NE(field("玩"), field("家"));
    EXPECT_NE(field("テ"), field("ス"));
}

// Down to 800x600, letterboxed, nothing of the fight is drawn on the bars.
TEST(Screenshot, AFightAt800x600LeavesTheBarsBlack) {
    auto rt = testing_support::MakeRuntime(testing_support::GameContent());
    rt->prefs().SetInt("HighestLevel0", 1);
    rt->LoadScene("Level1Skeletons");
    rt->FlushSceneLoad();
    for (int i = 0; i < 10; ++i) rt->Step(1.f / 60.f);
    DesktopOptions small;
    small.width = 800;
    small.height = 600;
    tests::TempDir dir;
    std::string error;
    ASSERT_TRUE(DesktopGame::RenderPng(*rt, small, dir.File("shot.png"), error)) << error;
    engine::RgbaImage image;
    ASSERT_TRUE(engine::ImageCodec::Decode(engine::ReadTextFile(dir.File("shot.png")), engine::ImageLimits{},
                                           image, error))
        << error;
    const engine::Viewport v = engine::Canvas::Fit(800, 600);
    ASSERT_EQ(v.y, 75);
    int lit = 0;
    for (int y = 0; y < image.height; ++y) {
        if (y >= v.y && y < v.y + v.height) continue;
        for (int x = 0; x < image.width; ++x) {
            const std::uint8_t* p = &image.pixels[(static_cast<std::size_t>(y) * image.width + x) * 4];
            lit += p[0] + p[1] + p[2] > 0;
        }
    }
    EXPECT_EQ(lit, 0) << "pixels drawn on the bars";
}

// Every text of every scene and template is at least 12 pixels high in an 800x600 window.
TEST(Screenshot, EveryTextIsAtLeastTwelvePixelsAt800x600) {
    const auto content = testing_support::GameContent();
    const float scale = engine::Canvas::Fit(800, 600).scale;
    auto check = [&](const engine::Template& t) {
        for (std::size_t i = 0; i < t.nodes.size(); ++i)
            for (const auto& c : t.nodes[i].components) {
                if (!c.type->IsA(engine::Text::TypeName)) continue;
                float size = engine::Text{}.fontSize;
                for (const auto& [field, value] : c.fields)
                    if (field->name == "fontSize") size = value.f;
                EXPECT_GE(size * scale, 12.f) << t.name << ": " << t.Path(i);
            }
    };
    for (const std::string& name : content->SceneNames()) check(*content->FindScene(name));
    for (const std::string& name : content->TemplateNames()) check(*content->FindTemplate(name));
}

}  // namespace
}  // namespace game
