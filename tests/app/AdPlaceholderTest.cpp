// The local ad service's video as the player sees it: a template over the whole screen whose skip
// button is the ad-skip input, the only way a tap ends the video.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/desktop/PointerInput.h"
#include "app/session/AdPlaceholder.h"
#include "app/session/InputStream.h"
#include "app/session/Replay.h"
#include "platform/ads/LocalAdService.h"
#include "platform/core/GameObject.h"
#include "platform/core/Runtime.h"
#include "platform/render/SceneDrawer.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "support/RecordingPainter.h"
#include "support/TestRuntime.h"

namespace game {
namespace {

constexpr float kDt = 1.f / 60.f;

struct Played {
    std::unique_ptr<engine::Runtime> rt = testing_support::MakeRuntime(testing_support::GameContent());
    InputStream stream{*rt};
    PointerInput pointer{*rt, stream};
    ReplayRecorder recorder;
    engine::LocalAdService& ads = dynamic_cast<engine::LocalAdService&>(rt->ads());

    explicit Played(const std::string& scene = {}) {
        ShowAdsAsPlaceholder(*rt);
        rt->prefs().SetInt("ShowFirstPolicy", 1);
        rt->prefs().SetInt("UsernameIsSet", 1);
        if (scene.empty())
            stream.LoadEmptyScene();
        else
            stream.LoadScene(scene);
        stream.Step(kDt);
        ads.Initialize("1", true);
        ads.ForceReady("rewardedVideo", true);
        ads.Show("rewardedVideo");
        stream.Record(&recorder);
    }
    void Seconds(float s) {
        for (int i = 0; i < static_cast<int>(s / kDt + 0.5f); ++i) stream.Step(kDt);
    }
    void TapAt(const engine::Vec3& at) {
        pointer.Down(at.x, at.y);
        pointer.Up(at.x, at.y);
        stream.Step(kDt);
    }
    engine::Vec3 Centre(const std::string& path) const {
        return rt->FindPath(path)->GetComponent<engine::RectTransform>()->screenRect().center();
    }
    std::string Countdown() const {
        return rt->FindPath("AdPlaceholder/AdCountdown")->GetComponent<engine::Text>()->text;
    }
    std::vector<InputEvent> Inputs() const {
        std::vector<InputEvent> out;
        for (const ReplayStep& s : recorder.replay().steps)
            if (s.kind == ReplayStep::Kind::Input) out.push_back(s.input);
        return out;
    }
};

// The placeholder speaks to the player, no placement id of the ad service on the screen; it
// counts down in game seconds, stays over a scene loaded meanwhile and goes when the video ends.
TEST(AdPlaceholder, ShowsThePlayersWordsOnlyCountsDownAndGoesWithTheVideo) {
    Played p;
    ASSERT_TRUE(p.ads.playing());
    testing_support::RecordingPainter painter;
    engine::SceneDrawer(painter).Draw(*p.rt, nullptr, "");
    const std::vector<std::string> expected = {"Advertisement", "Your reward in 5 s", "Skip"};
    EXPECT_EQ(painter.texts, expected);
    const engine::UiRect screen =
        p.rt->Find(AD_PLACEHOLDER)->GetComponent<engine::RectTransform>()->screenRect();
    EXPECT_EQ(screen.width(), 1280.f);
    EXPECT_EQ(screen.height(), 720.f);

    p.Seconds(1.5f);
    EXPECT_EQ(p.Countdown(), "Your reward in 4 s");
    p.stream.LoadEmptyScene();
    ASSERT_NE(p.rt->Find(AD_PLACEHOLDER), nullptr) << "a scene load took the video away";
    p.Seconds(3.6f);
    EXPECT_FALSE(p.ads.playing());
    EXPECT_EQ(p.rt->Find(AD_PLACEHOLDER), nullptr);
}

// While the video plays a tap on the menu below reaches nothing; a tap on Skip is recorded as the
// ad skip, not as a click, and ends the video as skipped.
TEST(AdPlaceholder, ATapOnSkipIsTheAdSkipAndTapsBesideItReachNothingBelow) {
    Played p("MainMenu");
    p.TapAt(p.Centre("ShopButton"));
    EXPECT_TRUE(p.ads.playing());
    EXPECT_FALSE(p.rt->Find("Shop") && p.rt->Find("Shop")->activeInHierarchy()) << "the tap went through";
    EXPECT_TRUE(p.Inputs().empty());

    p.TapAt(p.Centre(AD_SKIP_BUTTON));
    EXPECT_FALSE(p.ads.playing());
    EXPECT_EQ(p.rt->Find(AD_PLACEHOLDER), nullptr);
    const std::vector<InputEvent> expected = {{InputEvent::Kind::Press, AD_SKIP_BUTTON, {}},
                                              {InputEvent::Kind::Release, AD_SKIP_BUTTON, {}},
                                              {InputEvent::Kind::AdSkip, {}, {}}};
    EXPECT_EQ(p.Inputs(), expected);
}

}  // namespace
}  // namespace game
