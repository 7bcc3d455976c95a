// Every text a player sees is readable: drawn inside its rect and its panel, and not cut by
// another opaque element drawn above it. The screens are walked as a player reaches them, and
// each text is drawn alone by the real painter, at the window's size, to find where its letters
// land (wrapped, as the drawer wraps it into its rect).
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "app/desktop/DesktopGame.h"
#include "level/GUIManager.h"
#include "menu/GUIManagerMenu.h"
#include "platform/core/Content.h"
#include "platform/core/GameObject.h"
#include "platform/core/Runtime.h"
#include "platform/render/Canvas.h"
#include "platform/render/SdlPainter.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "support/TestRuntime.h"

namespace game {
namespace {

using engine::GameObject;
using engine::UiRect;

// A box on the canvas, y up like the UI rects.
struct Box {
    float xMin, yMin, xMax, yMax;
    bool Inside(const UiRect& r, float slack) const {
        return xMin >= r.xMin - slack && xMax <= r.xMax + slack && yMin >= r.yMin - slack &&
               yMax <= r.yMax + slack;
    }
    bool Overlaps(const UiRect& r, float slack) const {
        return std::min(xMax, r.xMax) - std::max(xMin, r.xMin) > slack &&
               std::min(yMax, r.yMax) - std::max(yMin, r.yMin) > slack;
    }
};

bool Contains(const UiRect& outer, const UiRect& inner) {
    return inner.xMin >= outer.xMin && inner.xMax <= outer.xMax && inner.yMin >= outer.yMin &&
           inner.yMax <= outer.yMax;
}

std::string Describe(const UiRect& r) {
    std::ostringstream s;
    s << "[" << r.xMin << ".." << r.xMax << " x " << r.yMin << ".." << r.yMax << "]";
    return s.str();
}

std::string PathOf(const GameObject& o) {
    std::string path = o.name();
    for (const GameObject* up = o.parent(); up; up = up->parent()) path = up->name() + "/" + path;
    return path;
}

// Where a text's letters land: the painter draws it alone onto a cleared offscreen window of the
// given size, and the lit pixels are read back as a canvas box.
class InkMeter {
public:
    InkMeter(int width, int height) : _viewport(engine::Canvas::Fit(width, height)) {
        _surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ABGR8888);
        _renderer = _surface ? SDL_CreateSoftwareRenderer(_surface) : nullptr;
        if (!_renderer) return;
        const DesktopOptions fonts;
        _painter = std::make_unique<engine::SdlPainter>(_renderer, fonts.fontPath, fonts.fallbackFontPaths);
        _painter->SetViewport(_viewport);
    }
    ~InkMeter() {
        _painter.reset();
        if (_renderer) SDL_DestroyRenderer(_renderer);
        if (_surface) SDL_FreeSurface(_surface);
    }
    bool ok() const { return _painter != nullptr; }

    // Whether a word of the text is wider than the rect at its font size: the painter then draws
    // the text smaller than asked, a fallback for values, not a layout to ship.
    bool Squeezed(const std::string& text, const UiRect& r, float size) {
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find_first_of(" \n", start);
            if (end == std::string::npos) end = text.size();
            if (end > start && _painter->TextWidth(text.substr(start, end - start), size) > r.width() + 0.5f)
                return true;
            start = end + 1;
        }
        return false;
    }

    // The drawer's call for a text in rect r (canvas y down, centred); nothing when no pixel lit.
    std::optional<Box> Ink(const std::string& text, const UiRect& r, float size) {
        const auto key = std::make_tuple(text, r.xMin, r.yMin, r.xMax, r.yMax, size);
        if (auto it = _cache.find(key); it != _cache.end()) return it->second;
        const float s = _viewport.scale;
        // Letters that leave the rect stay near it: look at the rect and as much again around it.
        const int x0 = std::max(0, static_cast<int>(_viewport.x + (r.xMin - r.width() - 200.f) * s));
        const int x1 =
            std::min(_surface->w, static_cast<int>(_viewport.x + (r.xMax + r.width() + 200.f) * s));
        const float top = engine::Canvas::Height - r.yMax;
        const int y0 = std::max(0, static_cast<int>(_viewport.y + (top - r.height() - 100.f) * s));
        const int y1 =
            std::min(_surface->h, static_cast<int>(_viewport.y + (top + 2.f * r.height() + 100.f) * s));
        SDL_FillRect(_surface, nullptr, 0);
        _painter->DrawText(text, r.xMin, top, r.width(), r.height(), size, {1.f, 1.f, 1.f, 1.f}, 1);
        _painter->Flush();
        SDL_RenderFlush(_renderer);
        int lx0 = x1, ly0 = y1, lx1 = -1, ly1 = -1;
        SDL_LockSurface(_surface);
        for (int y = y0; y < y1; ++y) {
            const auto* row =
                static_cast<const Uint8*>(_surface->pixels) + static_cast<std::size_t>(y) * _surface->pitch;
            for (int x = x0; x < x1; ++x) {
                const Uint8* p = row + static_cast<std::size_t>(x) * 4;
                // Faint antialiasing at a glyph's edge does not count as a letter.
                if (p[0] + p[1] + p[2] < 3 * 64) continue;
                lx0 = std::min(lx0, x), lx1 = std::max(lx1, x);
                ly0 = std::min(ly0, y), ly1 = std::max(ly1, y);
            }
        }
        SDL_UnlockSurface(_surface);
        std::optional<Box> box;
        if (lx1 >= 0) {
            auto cx = [&](int px) { return (static_cast<float>(px) - _viewport.x) / s; };
            auto cy = [&](int py) {
                return engine::Canvas::Height - (static_cast<float>(py) - _viewport.y) / s;
            };
            box = Box{cx(lx0), cy(ly1 + 1), cx(lx1 + 1), cy(ly0)};
        }
        _cache.emplace(key, box);
        return box;
    }

private:
    engine::Viewport _viewport;
    SDL_Surface* _surface = nullptr;
    SDL_Renderer* _renderer = nullptr;
    std::unique_ptr<engine::SdlPainter> _painter;
    std::map<std::tuple<std::string, float, float, float, float, float>, std::optional<Box>> _cache;
};

bool DrawsOpaque(const GameObject& o) {
    const auto* image = o.GetComponent<engine::Image>();
    return image && image->enabled && image->color.a >= 0.99f &&
           (image->fillAmount > 0.f || !image->sprite.empty());
}

bool DrawsVeil(const GameObject& o) {
    const auto* image = o.GetComponent<engine::Image>();
    return image && image->enabled && image->color.a > 0.f && image->fillAmount > 0.f &&
           Contains(o.GetComponent<engine::RectTransform>()->screenRect(), engine::RectTransform::Canvas());
}

// The faults of the screen the runtime shows now, one line each.
std::vector<std::string> Faults(const engine::Runtime& rt, InkMeter& meter) {
    std::vector<std::string> faults;
    const std::vector<GameObject*> drawn = engine::RectTransform::InDrawOrder(rt);
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        const GameObject& o = *drawn[i];
        const auto* text = o.GetComponent<engine::Text>();
        if (!text || !text->enabled || text->text.empty() || text->color.a <= 0.f) continue;
        const UiRect rect = o.GetComponent<engine::RectTransform>()->screenRect();
        const std::optional<Box> ink = meter.Ink(text->text, rect, text->fontSize);
        if (!ink) continue;
        // Its panel: the nearest image it is drawn on; the canvas for a text on nothing. What a
        // scroll view holds may run past the view, which clips it.
        const GameObject* panel = nullptr;
        bool scrolled = false;
        for (const GameObject* up = &o; up && !panel; up = up->parent()) {
            scrolled = scrolled || up->GetComponent<engine::ScrollView>();
            if (const auto* image = up->GetComponent<engine::Image>(); image && image->enabled) panel = up;
        }
        const UiRect panelRect = panel ? panel->GetComponent<engine::RectTransform>()->screenRect()
                                       : engine::RectTransform::Canvas();
        // A window opened above that hides the whole panel hides the text with it: not seen, not cut.
        std::vector<const GameObject*> covers;
        bool hidden = false;
        for (std::size_t j = i + 1; j < drawn.size() && !hidden; ++j) {
            // A veil over the whole canvas, even a translucent one, marks a modal window: what lies
            // under it is the background, not something to read.
            if (DrawsVeil(*drawn[j])) {
                hidden = true;
                break;
            }
            if (!DrawsOpaque(*drawn[j])) continue;
            const UiRect c = drawn[j]->GetComponent<engine::RectTransform>()->screenRect();
            hidden = Contains(c, panelRect);
            if (ink->Overlaps(c, 1.f)) covers.push_back(drawn[j]);
        }
        if (hidden) continue;
        const std::string what = "\"" + text->text + "\" (" + PathOf(o) + ")";
        if (!ink->Inside(rect, 1.f)) faults.push_back(what + " leaves its rect " + Describe(rect));
        if (meter.Squeezed(text->text, rect, text->fontSize))
            faults.push_back(what + " is drawn smaller to fit its rect " + Describe(rect));
        if (!scrolled && !ink->Inside(panelRect, 1.f))
            faults.push_back(what + " leaves its panel " + (panel ? PathOf(*panel) : "the canvas"));
        for (const GameObject* cover : covers) faults.push_back(what + " is covered by " + PathOf(*cover));
    }
    return faults;
}

// The window sizes every screen must read at.
constexpr std::pair<int, int> SIZES[] = {{800, 600}, {1920, 1080}};

class TextLayout : public ::testing::Test {
protected:
    void SetUp() override {
        for (const auto& [w, h] : SIZES) {
            meters.push_back(std::make_unique<InkMeter>(w, h));
            ASSERT_TRUE(meters.back()->ok()) << SDL_GetError();
        }
    }
    void Open(const std::string& scene, const std::function<void(engine::SaveStore&)>& prefs = {}) {
        rt = testing_support::MakeRuntime(testing_support::GameContent());
        if (prefs) prefs(rt->prefs());
        rt->LoadScene(scene);
        rt->FlushSceneLoad();
        Frames(2);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) rt->Step(1.f / 60.f);
    }
    void Click(const std::string& name) {
        GameObject* o = rt->Find(name);
        ASSERT_NE(o, nullptr) << name;
        o->GetComponent<engine::Button>()->Click();
        Frames(1);
    }
    // An object by name, active or not.
    GameObject* Named(const std::string& name) const {
        for (const auto& o : rt->objects())
            if (o->name() == name && !o->destroyed()) return o.get();
        ADD_FAILURE() << "no " << name;
        return nullptr;
    }
    void Show(const std::string& name) {
        if (GameObject* o = Named(name)) o->SetActive(true);
        Frames(1);
    }
    // Checks the screen shown now, at every size.
    void Check(const std::string& screen) {
        for (std::size_t k = 0; k < meters.size(); ++k)
            for (const std::string& fault : Faults(*rt, *meters[k]))
                ADD_FAILURE() << screen << " at " << SIZES[k].first << "x" << SIZES[k].second << ": "
                              << fault;
    }

    std::vector<std::unique_ptr<InkMeter>> meters;
    std::unique_ptr<engine::Runtime> rt;
};

// The check itself, on a screen built to hold each fault once beside a label that is fine.
TEST_F(TextLayout, FindsACutCaptionATextOffItsPanelAndACoveredLabel) {
    rt = testing_support::MakeRuntime(testing_support::EmptyContent());
    auto ui = [&](const std::string& name, GameObject* parent, engine::Vec3 size, engine::Vec3 offset) {
        GameObject& o = rt->CreateObject(name, parent);
        auto& r = o.AddComponent<engine::RectTransform>();
        r.size = size;
        r.offset = offset;
        return &o;
    };
    auto label = [&](const std::string& name, GameObject* parent, engine::Vec3 size, engine::Vec3 offset,
                     const std::string& words) {
        GameObject* o = ui(name, parent, size, offset);
        o->AddComponent<engine::Text>().text = words;
        o->GetComponent<engine::Text>()->fontSize = 24.f;
        return o;
    };
    GameObject* canvas = ui("Canvas", nullptr, {1280.f, 720.f}, {});
    GameObject* panel = ui("Panel", canvas, {400.f, 300.f}, {-300.f, 0.f});
    panel->AddComponent<engine::Image>();
    label("Fine", panel, {300.f, 60.f}, {0.f, 100.f}, "Fine");
    label("Cut", panel, {60.f, 60.f}, {0.f, 20.f}, "Lightning");
    label("Off", panel, {300.f, 60.f}, {260.f, -60.f}, "Beyond");
    label("Covered", panel, {300.f, 60.f}, {0.f, -120.f}, "Under a lock");
    ui("Lock", panel, {40.f, 40.f}, {0.f, -120.f})->AddComponent<engine::Image>();
    std::vector<std::string> found = Faults(*rt, *meters.front());
    auto has = [&](const std::string& part) {
        return std::any_of(found.begin(), found.end(),
                           [&](const std::string& f) { return f.find(part) != std::string::npos; });
    };
    EXPECT_TRUE(has("\"Lightning\" (Canvas/Panel/Cut) is drawn smaller to fit its rect"));
    EXPECT_TRUE(has("\"Beyond\" (Canvas/Panel/Off) leaves its panel Canvas/Panel"));
    EXPECT_TRUE(has("\"Under a lock\" (Canvas/Panel/Covered) is covered by Canvas/Panel/Lock"));
    EXPECT_FALSE(has("Fine"));
    EXPECT_EQ(found.size(), 3u) << ::testing::PrintToString(found);
    // A window opened over the whole panel hides its labels: nothing is cut then.
    ui("Window", canvas, {1280.f, 720.f}, {})->AddComponent<engine::Image>();
    EXPECT_TRUE(Faults(*rt, *meters.front()).empty());
}

void Registered(engine::SaveStore& prefs) {
    prefs.SetInt("ShowFirstPolicy", 1);
    prefs.SetInt("UsernameIsSet", 2);
    prefs.SetString("GameName", "Rowan");
    for (int kind = 0; kind < 4; ++kind) prefs.SetInt("HighestLevel" + std::to_string(kind), 3);
}

TEST_F(TextLayout, TheFirstStartsWindowsReadWell) {
    Open("MainMenu");
    ASSERT_NE(rt->Find("firstDSE"), nullptr);
    Check("the consent window");
    Click("ReadPolicy");
    Check("the privacy policy");
    Open("MainMenu");
    rt->Find("authorized")->GetComponent<engine::Toggle>()->SetAsPlayer(true);
    rt->Find("hasRead")->GetComponent<engine::Toggle>()->SetAsPlayer(true);
    Click("dseCheck");
    ASSERT_NE(rt->Find("EnterNameMenu"), nullptr);
    Check("the name window");
    Show("NoServer");
    Check("the no-server window");
    // A registered player's consent that the server does not take.
    Open("MainMenu", [](engine::SaveStore& prefs) { prefs.SetInt("UsernameIsSet", 1); });
    Show("deleteError");
    Check("the server's error over the consent window");
}

TEST_F(TextLayout, EveryMenuWindowReadsWell) {
    Open("MainMenu", Registered);
    const auto& windows = rt->Find("MenuManager")->GetComponent<GUIManagerMenu>()->windows;
    for (std::size_t w = 0; w < windows.size(); ++w) {
        rt->Find("MenuManager")->GetComponent<GUIManagerMenu>()->ShowWindow(static_cast<int>(w));
        Frames(1);
        Check("menu window " + std::to_string(w) + " (" + windows[w]->name() + ")");
    }
    // The error of a request to the server opens over the window that sent it.
    for (const char* window : {"SettingsPrivacyRevoke", "SettingsDelete"}) {
        for (std::size_t w = 0; w < windows.size(); ++w)
            if (windows[w]->name() == window)
                rt->Find("MenuManager")->GetComponent<GUIManagerMenu>()->ShowWindow(static_cast<int>(w));
        Show("deleteError");
        Check(std::string("the server's error over ") + window);
        Named("deleteError")->SetActive(false);
    }
}

TEST_F(TextLayout, TheShopsCardsReadWell) {
    Open("MainMenu", [](engine::SaveStore& prefs) {
        Registered(prefs);
        prefs.SetInt("Money", 120);
    });
    Click("ShopButton");
    Frames(1);
    for (int category = 0; category < 4; ++category) {
        const std::string label = rt->Find("EQUIPText")->GetComponent<engine::Text>()->text;
        Check("the shop's " + label);
        for (int item = 0; item < 6; ++item) {
            Click("NextButton");
            Click("BuyButton");
            Check("the shop's " + label + " " + std::to_string(item + 1) + ", refused");
        }
        Click("CategoryButton");
    }
}

TEST_F(TextLayout, TheFightsHudAndWindowsReadWell) {
    for (const char* scene : {"Level1Skeletons", "ArcEndlessWolves", "Tutorial"}) {
        Open(scene, Registered);
        Check(std::string(scene) + "'s HUD");
        for (int w = 0; w < 3; ++w) {
            Open(scene, Registered);
            rt->Find("GameManager")->GetComponent<GUIManager>()->ShowWindow(w);
            Frames(1);
            Check(std::string(scene) + "'s window " + std::to_string(w));
        }
    }
}

}  // namespace
}  // namespace game
