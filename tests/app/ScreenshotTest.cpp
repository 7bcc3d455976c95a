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
    rt->Prefs().SetInt("ShowFirstPolicy", 1);
    rt->Prefs().SetInt("UsernameIsSet", 2);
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
    auto covered = [&](const Shot& shot, const std::vector<std::string>& sprites) {
        return Covered(shot, *rt, sprites, 560.f, 100.f, 720.f, 420.f);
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

// The shop's card shows the item shown: its picture in the sprite's own colours, the coin beside
// the price, the stat change in the gain colour and, after a refused purchase, the word in the
// message's colour, each inside its own rect on the card's panel.
TEST(Screenshot, TheShopsCardShowsThePictureCoinChangeAndRefusal) {
    auto rt = testing_support::MakeRuntime(testing_support::GameContent());
    rt->Prefs().SetInt("ShowFirstPolicy", 1);
    rt->Prefs().SetInt("UsernameIsSet", 2);
    rt->Prefs().SetInt("Money", 100);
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
        rt->Prefs().SetInt("ShowFirstPolicy", 1);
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
    rt->Prefs().SetInt("HighestLevel0", 1);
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
