// What the desktop front end draws, checked by regions of offscreen screenshots: UI elements at
// their rects in their colours, figures where they stand.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <memory>

#include "app/desktop/DesktopGame.h"
#include "character/Character.h"
#include "platform/animation/CharacterRig.h"
#include "platform/base/Files.h"
#include "platform/core/GameObject.h"
#include "platform/core/Runtime.h"
#include "platform/images/ImageCodec.h"
#include "platform/promo/PromoPopup.h"
#include "platform/render/Camera.h"
#include "platform/sprites/Sprite.h"
#include "platform/sprites/SpriteLibrary.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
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
    // Outside the dialog, the menu's own window shows.
    ExpectPanel(shot, *rt, "Categories");
}

TEST(Screenshot, TheFightersStandWhereTheyAreInEveryKind) {
    for (const char* scene : {"Level1Skeletons", "Level4Mummies", "Level6Zombies", "Level9Wolves"}) {
        SCOPED_TRACE(scene);
        auto rt = testing_support::MakeRuntime(testing_support::GameContent());
        for (int kind = 0; kind < 4; ++kind) rt->Prefs().SetInt("HighestLevel" + std::to_string(kind), 1);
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
    rt->Prefs().SetInt("HighestLevel0", 1);
    rt->LoadScene("Level1Skeletons");
    rt->FlushSceneLoad();
    rt->Step(1.f / 60.f);
    rt->Find("PauseButton")->GetComponent<engine::Button>()->Click();
    rt->Step(1.f / 60.f);
    ASSERT_NE(rt->Find("PausedWindow"), nullptr);
    ASSERT_NE(rt->Find("KeyHelp"), nullptr);
    const Shot shot = Render(*rt);
    const engine::UiRect r = rt->Find("PausedWindow")->GetComponent<engine::RectTransform>()->screenRect();
    const engine::Color panel = rt->Find("PausedWindow")->GetComponent<engine::Image>()->color;
    // The panel's colour over the scene behind it, as the window is not quite opaque.
    const auto pixel = shot.At(r.xMin + 6.f, r.yMax - 6.f);
    rt->Find("PausedWindow")->SetActive(false);
    const auto behind = Render(*rt).At(r.xMin + 6.f, r.yMax - 6.f);
    for (int i = 0; i < 3; ++i) {
        const float want = (i == 0   ? panel.r
                            : i == 1 ? panel.g
                                     : panel.b) *
                               255.f * panel.a +
                           behind[i] * (1.f - panel.a);
        EXPECT_NEAR(pixel[i], want, 4.f) << "channel " << i;
    }
}

}  // namespace
}  // namespace game

namespace game {
namespace {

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
    rt->Prefs().SetInt("HighestLevel0", 1);
    rt->Prefs().SetInt("amnHPotions", 2);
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
    rt->Prefs().SetInt("ShowFirstPolicy", 1);
    rt->Prefs().SetInt("UsernameIsSet", 2);
    rt->Prefs().SetInt("Money", 5000);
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
    // Pixels of the preview's part of the screen in one of the colours of these sprites.
    auto covered = [&](const Shot& shot, const std::vector<std::string>& sprites) {
        int n = 0;
        for (float y = 100.f; y < 420.f; y += 2.f)
            for (float x = 560.f; x < 720.f; x += 2.f) {
                const auto pixel = shot.At(x, y);
                bool match = false;
                for (const std::string& name : sprites)
                    if (const engine::Sprite* sprite = rt->content().sprites().Find(name))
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
    };
    const Shot bare = Render(*rt);
    click("NextButton");
    click("BuyButton");
    ASSERT_EQ(rt->Prefs().GetInt("EQActiveArmor"), 1);
    const std::vector<std::string>& armor = rig->SpritesOn("Torso");
    ASSERT_GE(armor.size(), 2u) << "no armor over the torso";
    const std::vector<std::string> worn = {armor.back()};
    const Shot dressed = Render(*rt);
    EXPECT_GT(covered(dressed, worn), covered(bare, worn) + 20) << "the armor does not show on the preview";
}

// The promotion popup draws its stored picture in its image control, above the whole scene, which
// shows darkened around it.
TEST(Screenshot, ThePromotionPopupShowsItsPictureAboveEverything) {
    tests::TempDir dir;
    auto rt = testing_support::MakeRuntime(testing_support::GameContent());
    rt->SetSetting("dataDir", dir.path());
    rt->Prefs().SetInt("ShowFirstPolicy", 1);
    rt->Prefs().SetInt("UsernameIsSet", 2);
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
    const engine::Color menu = rt->Find("Categories")->GetComponent<engine::Image>()->color;
    const engine::Color veil = popup->GetComponent<engine::Image>()->color;
    const float keep = 1.f - veil.a;
    ExpectColour(shot.At(20.f, 20.f), {menu.r * keep, menu.g * keep, menu.b * keep, 1.f}, "the veiled menu");
}

}  // namespace
}  // namespace game
