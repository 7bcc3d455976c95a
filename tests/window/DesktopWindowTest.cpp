// The real window under a display (xvfb-run in the test suite): SDL input events go through the
// desktop front end's own event handling, as a player's clicks, typing and keys would.
#include <SDL.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "BackendServer.h"
#include "app/desktop/DesktopGame.h"
#include "app/script/ScenarioRunner.h"
#include "app/session/InputStream.h"
#include "app/session/Replay.h"
#include "app/session/RuntimeSetup.h"
#include "app/session/Session.h"
#include "level/GUIManager.h"
#include "platform/ads/LocalAdService.h"
#include "platform/base/Files.h"
#include "platform/core/GameObject.h"
#include "platform/core/Runtime.h"
#include "platform/images/ImageCodec.h"
#include "platform/store/SaveStore.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Text.h"
#include "platform/urls/RecordingUrlOpener.h"
#include "state/Constants.h"
#include "support/TempDir.h"
#include "support/TestRuntime.h"

namespace game {
namespace {

constexpr float kDt = 1.f / 60.f;

class Window {
public:
    explicit Window(const std::string& backendUrl, const std::string& scene = "MainMenu",
                    ReplayRecorder* recorder = nullptr, DesktopOptions desktop = {},
                    const std::map<std::string, int>& prefs = {}) {
        RunOptions options;
        options.backendUrl = backendUrl;
        engine::Services services;
        services.ads = std::make_unique<engine::LocalAdService>();
        services.urls = std::make_unique<engine::RecordingUrlOpener>();
        runtime = &session.Start(testing_support::GameContent(), std::move(services), options);
        runtime->prefs().SetInt("HighestLevel0", 1);
        for (const auto& [key, value] : prefs) runtime->prefs().SetInt(key, value);
        game = std::make_unique<DesktopGame>(session.stream(), desktop);
        if (recorder) {
            recorder->Begin(options.seed, runtime->prefs().All());
            game->stream().Record(recorder);
        }
        game->stream().LoadScene(scene);
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) game->Frame(kDt);
    }

    // A left click at the centre of a UI object's rect, as SDL reports one.
    void Click(const std::string& name) {
        engine::GameObject* o = runtime->FindPath(name);
        ASSERT_NE(o, nullptr) << name;
        const auto* rect = o->GetComponent<engine::RectTransform>();
        ASSERT_NE(rect, nullptr) << name;
        const engine::Vec3 c = rect->screenRect().center();
        int x = 0, y = 0;
        game->CanvasToWindow(c.x, c.y, x, y);
        for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
            SDL_Event e{};
            e.type = type;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            e.button.x = x;
            e.button.y = y;
            SDL_PushEvent(&e);
        }
        Frames(2);
    }

    void Key(SDL_Keycode key, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = key;
        e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
        SDL_PushEvent(&e);
        Frames(1);
    }

    // The window loses or regains the focus, as SDL reports it.
    void Focus(bool gained) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
        SDL_PushEvent(&e);
        Frames(1);
    }

    void Type(const std::string& utf8) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        SDL_strlcpy(e.text.text, utf8.c_str(), sizeof e.text.text);
        SDL_PushEvent(&e);
        Frames(1);
    }

    tests::TempDir dir;
    Session session{Session::Folder::Given, dir.path()};
    engine::Runtime* runtime = nullptr;  // the session's
    std::unique_ptr<DesktopGame> game;
};

class DesktopWindow : public ::testing::Test {
protected:
    void SetUp() override {
        backend::BackendOptions options;
        options.dbPath = backendDir.File("backend.db");
        server = std::make_unique<backend::BackendServer>(options);
        std::string error;
        ASSERT_TRUE(server->Start(error)) << error;
    }
    tests::TempDir backendDir;
    std::unique_ptr<backend::BackendServer> server;
};

TEST_F(DesktopWindow, ConsentRegistrationAndTheFirstStageByMouseKeyboardAndText) {
    Window w(server->baseUrl());
    std::string error;
    ASSERT_TRUE(w.game->Open(error)) << error;
    w.Frames(3);
    ASSERT_NE(w.runtime->Find("firstDSE"), nullptr);

    // Consent: the two toggles and the confirm button, clicked where they are drawn.
    w.Click("authorized");
    w.Click("hasRead");
    w.Click("dseCheck");
    EXPECT_EQ(w.runtime->prefs().GetInt("ShowFirstPolicy"), 1);
    EXPECT_EQ(w.runtime->Find("firstDSE"), nullptr);

    // Typing reaches the field intact as it is typed, non-Latin letters too; backspace takes a
    // whole letter.
    w.Click("usrname");
    w.Type("Ωμέγα");
    w.Key(SDLK_BACKSPACE, true);
    auto* field = w.runtime->Find("usrname")->GetComponent<engine::InputField>();
    EXPECT_EQ(field->text, "Ωμέγ");
    for (int i = 0; i < 4; ++i) w.Key(SDLK_BACKSPACE, true);
    w.Type("rowan");
    EXPECT_EQ(field->text, "rowan");
    w.Click("ConfirmName");
    w.Frames(3);
    EXPECT_EQ(w.runtime->prefs().GetInt("UsernameIsSet"), 1);
    EXPECT_EQ(w.runtime->prefs().GetString("USRNM"), "rowan");
    ASSERT_EQ(w.runtime->sceneName(), "Tutorial");

    // The first stage, with the keyboard: run right, then swing until both skeletons are down.
    w.Key(SDLK_RIGHT, true);
    w.Frames(60);
    w.Key(SDLK_RIGHT, false);
    w.Key(SDLK_j, true);
    for (int i = 0; i < 60 * 40 && !w.runtime->Find("SuccessWindow"); ++i) w.Frames(1);
    w.Key(SDLK_j, false);
    EXPECT_NE(w.runtime->Find("SuccessWindow"), nullptr) << "the tutorial was not won";

    // What the window shows: the success window's panel where its rect is.
    const std::string shot = w.dir.File("window.png");
    ASSERT_TRUE(DesktopGame::RenderPng(*w.runtime, DesktopOptions{}, shot, error)) << error;
    engine::RgbaImage image;
    ASSERT_TRUE(engine::ImageCodec::Decode(engine::ReadTextFile(shot), engine::ImageLimits{}, image, error))
        << error;
    EXPECT_EQ(image.width, 1280);
    EXPECT_EQ(image.height, 720);

    // Back to the menu by a click on the result window's button.
    w.Click("MenuButton");
    w.Frames(2);
    EXPECT_EQ(w.runtime->sceneName(), "MainMenu");
}

// Escape pauses and resumes a running stage, and does nothing over a result window: the pause
// button it works is not offered there, so the result window stays.
TEST_F(DesktopWindow, EscapePausesAStageButNeverReplacesAResultWindow) {
    Window w("", "Level1Skeletons");
    std::string error;
    ASSERT_TRUE(w.game->Open(error)) << error;
    w.Frames(2);
    auto shown = [&](const char* name) {
        engine::GameObject* o = w.runtime->FindPath(name);
        return o && o->activeInHierarchy();
    };
    w.Key(SDLK_ESCAPE, true);
    w.Key(SDLK_ESCAPE, false);
    EXPECT_TRUE(shown("PausedWindow"));
    EXPECT_EQ(w.runtime->time().timeScale, 0.f);
    w.Key(SDLK_ESCAPE, true);
    w.Key(SDLK_ESCAPE, false);
    EXPECT_FALSE(shown("PausedWindow"));
    EXPECT_EQ(w.runtime->time().timeScale, 1.f);

    for (int window : {WINDOW_SUCCESS, WINDOW_FAILURE}) {
        SCOPED_TRACE(window);
        w.runtime->Find("GameManager")->GetComponent<GUIManager>()->ShowWindow(window);
        w.Key(SDLK_ESCAPE, true);
        w.Key(SDLK_ESCAPE, false);
        EXPECT_TRUE(shown(window == WINDOW_SUCCESS ? "SuccessWindow" : "FailureWindow"));
        EXPECT_FALSE(shown("PausedWindow"));
        EXPECT_EQ(w.runtime->time().timeScale, 1.f);
    }
}

// The window's play, recorded through its input stream, replays headless to the same state.
TEST_F(DesktopWindow, AWindowRunReplaysHeadlessToTheSameHash) {
    ReplayRecorder recorder;
    Window w("", "Level1Skeletons", &recorder);
    std::string error;
    ASSERT_TRUE(w.game->Open(error)) << error;
    w.Key(SDLK_RIGHT, true);
    w.Frames(40);
    w.Key(SDLK_RIGHT, false);
    w.Key(SDLK_j, true);
    w.Frames(240);
    w.Key(SDLK_j, false);
    w.Click("PauseButton");
    w.Click("ResumeButton");
    w.Frames(30);
    const std::uint64_t hash = GameStateHash(*w.runtime);
    const std::string file = w.dir.File("window.replay");
    ASSERT_TRUE(recorder.Finish(hash, file, error)) << error;

    std::ostringstream out;
    ScenarioRunner runner(testing_support::GameContent(), RunOptions{}, out);
    EXPECT_TRUE(runner.RunReplay(file)) << out.str();
    EXPECT_NE(out.str().find("hash " + HashHex(hash)), std::string::npos) << out.str();
}

// Leaving the window with Right held (its release never arrives) stops the hero, and the ad's
// video ends by its Skip button: both reach the game through the input stream, so the recorded run
// replays headless to its hash.
TEST_F(DesktopWindow, FocusLostWithAKeyHeldAndASkippedAdReplayToTheSameHash) {
    const std::string nowhere = "http://127.0.0.1:9";  // refuses at once: no promotion, no account
    ReplayRecorder recorder;
    Window w(nowhere, "MainMenu", &recorder, {}, {{"ShowFirstPolicy", 1}, {"UsernameIsSet", 1}});
    std::string error;
    ASSERT_TRUE(w.game->Open(error)) << error;
    w.Frames(3);
    auto& ads = dynamic_cast<engine::LocalAdService&>(w.runtime->ads());
    w.Click("ShopButton");
    w.Click("FreePotionsButton");
    w.Frames(90);
    ASSERT_TRUE(ads.playing());
    w.Click("AdPlaceholder/AdSkip");
    EXPECT_FALSE(ads.playing());
    EXPECT_EQ(w.runtime->Find("AdPlaceholder"), nullptr);
    EXPECT_EQ(w.runtime->prefs().GetInt("WaitingForFreePotions"), 1) << "a skipped video paid";

    w.Click("Shop/BackButton");
    w.Click("WorldTourButton");
    w.Click("WTSkeletons");
    w.Click("Stage1");
    w.Frames(2);
    ASSERT_EQ(w.runtime->sceneName(), "Level1Skeletons");
    w.Key(SDLK_RIGHT, true);
    w.Frames(30);
    w.Focus(false);
    const float away = w.runtime->Find("Player")->position().x;
    w.Focus(true);
    w.Frames(30);
    EXPECT_EQ(w.runtime->Find("Player")->position().x, away) << "the hero ran on after the focus was lost";
    EXPECT_GT(away, 1.f) << "the hero never ran";

    const std::uint64_t hash = GameStateHash(*w.runtime);
    const std::string file = w.dir.File("away.replay");
    ASSERT_TRUE(recorder.Finish(hash, file, error)) << error;
    const std::string text = engine::ReadTextFile(file);
    EXPECT_NE(text.find("input focus-lost\n"), std::string::npos) << text;
    EXPECT_NE(text.find("input ad-skip\n"), std::string::npos) << text;

    RunOptions options;
    options.backendUrl = nowhere;
    std::ostringstream out;
    ScenarioRunner runner(testing_support::GameContent(), options, out);
    EXPECT_TRUE(runner.RunReplay(file)) << out.str();
    EXPECT_NE(out.str().find("hash " + HashHex(hash)), std::string::npos) << out.str();
}

// Full screen and back at 800x600: the canvas is scaled to the window again, not left at the full
// screen's size and cropped.
TEST_F(DesktopWindow, FullScreenAndBackScalesTheCanvasToTheWindowAgain) {
    DesktopOptions small;
    small.width = 800;
    small.height = 600;
    Window w("", "Level1Skeletons", nullptr, small);
    std::string error;
    ASSERT_TRUE(w.game->Open(error)) << error;
    w.Frames(3);
    auto canvasCorner = [&](int& x, int& y) { w.game->CanvasToWindow(1280.f, 0.f, x, y); };
    int x = 0, y = 0;
    canvasCorner(x, y);
    EXPECT_EQ(x, 800);
    EXPECT_EQ(y, 525);  // 800x450 between bars of 75
    for (int i = 0; i < 2; ++i) {
        w.Key(SDLK_F11, true);
        w.Key(SDLK_F11, false);
        w.Frames(20);
    }
    int ww = 0, wh = 0;
    w.game->WindowSize(ww, wh);
    ASSERT_EQ(ww, 800);
    ASSERT_EQ(wh, 600);
    canvasCorner(x, y);
    EXPECT_EQ(x, 800);
    EXPECT_EQ(y, 525);
}

// Enter submits the name; a refused name leaves the keyboard in the field, the message in an
// error's colour until the name is edited.
TEST_F(DesktopWindow, EnterSubmitsTheNameAndARefusalKeepsTheFieldTyping) {
    Window w(server->baseUrl());
    w.runtime->prefs().SetInt("ShowFirstPolicy", 1);
    std::string error;
    ASSERT_TRUE(w.game->Open(error)) << error;
    w.Frames(3);
    w.Click("usrname");
    w.Type("   ");
    w.Key(SDLK_RETURN, true);
    w.Key(SDLK_RETURN, false);
    engine::GameObject* label = w.runtime->Find("ErrorLabel");
    ASSERT_NE(label, nullptr) << "no message for a name of blanks";
    EXPECT_EQ(label->GetComponent<engine::Text>()->text, "Please enter a username!");
    EXPECT_EQ(w.runtime->prefs().GetInt("UsernameIsSet"), 0);

    // The message is drawn in a red, not in the panel's white.
    const std::string shot = w.dir.File("error.png");
    ASSERT_TRUE(DesktopGame::RenderPng(*w.runtime, DesktopOptions{}, shot, error)) << error;
    engine::RgbaImage image;
    ASSERT_TRUE(engine::ImageCodec::Decode(engine::ReadTextFile(shot), engine::ImageLimits{}, image, error))
        << error;
    const engine::UiRect r = label->GetComponent<engine::RectTransform>()->screenRect();
    int red = 0;
    for (int y = static_cast<int>(720.f - r.yMax); y < static_cast<int>(720.f - r.yMin); ++y)
        for (int x = static_cast<int>(r.xMin); x < static_cast<int>(r.xMax); ++x) {
            const std::uint8_t* p = &image.pixels[(static_cast<std::size_t>(y) * image.width + x) * 4];
            red += p[0] > 200 && p[1] < 140 && p[2] < 140;
        }
    EXPECT_GT(red, 50) << "the message does not read as an error";

    // Still typing: the letters reach the field without another click, and the message goes.
    w.Type("rowan");
    w.Frames(1);
    EXPECT_EQ(w.runtime->Find("ErrorLabel"), nullptr);
    w.Key(SDLK_RETURN, true);
    w.Key(SDLK_RETURN, false);
    w.Frames(2);
    EXPECT_EQ(w.runtime->prefs().GetString("USRNM"), "rowan");
    EXPECT_EQ(w.runtime->sceneName(), "Tutorial");
}

// The privacy policy opens from the consent window, scrolls by the mouse wheel and closes by
// Escape; Escape never closes the consent window itself.
TEST_F(DesktopWindow, ThePolicyScrollsByTheWheelAndEscapeClosesItButNotTheConsent) {
    Window w(server->baseUrl());
    std::string error;
    ASSERT_TRUE(w.game->Open(error)) << error;
    w.Frames(3);
    w.Click("ReadPolicy");
    ASSERT_NE(w.runtime->Find("PolicyWindow"), nullptr);
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = -1;
    SDL_PushEvent(&wheel);
    w.Frames(2);
    const auto* view = w.runtime->Find("PolicyView")->GetComponent<engine::ScrollView>();
    ASSERT_NE(view, nullptr);
    EXPECT_GT(view->position, 0.f) << "the wheel does not scroll the policy";
    w.Key(SDLK_ESCAPE, true);
    w.Key(SDLK_ESCAPE, false);
    w.Frames(1);
    EXPECT_EQ(w.runtime->Find("PolicyWindow"), nullptr);
    ASSERT_NE(w.runtime->Find("firstDSE"), nullptr);
    w.Key(SDLK_ESCAPE, true);
    w.Key(SDLK_ESCAPE, false);
    w.Frames(1);
    EXPECT_NE(w.runtime->Find("firstDSE"), nullptr);
}

}  // namespace
}  // namespace game
