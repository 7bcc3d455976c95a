/*
 * Runs the promotion from menu start to popup against a scripted backend and checks the requests
 * made, the saved keys, the log and the opened links. A test sets the count reply and any special
 * descriptors first, then calls Start, once for each run of the game. Saved keys carry over
 * between starts of one PromoRun, which is how rotation, the display limit and the clicked flag
 * are tested across runs, while opened links begin empty again. The last test needs no backend and
 * checks only the popup's layout.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "ads/CrossPromo.h"
#include "ads/LoadAndShowTest.h"
#include "ads/PromoRun.h"
#include "platform/core/Reflection.h"
#include "platform/ui/Button.h"
#include "platform/ui/RectTransform.h"
#include "support/PromoBackend.h"
#include "support/TestImages.h"
#include "support/TestRuntime.h"

namespace game {
namespace {

using tests::PromoBackend;

std::string Png() {
    return tests::MakePng(8, 6);
}

// Offers five promotions with distinct names and links that share one image. The count is left to
// the tests, since it decides which descriptor is fetched.
class CrossPromoTest : public ::testing::Test {
protected:
    CrossPromoTest() : run(server.base()) {
        server.Serve("/img/a.png", PromoBackend::Content(Png(), "image/png"));
        for (int n = 1; n <= 5; ++n)
            server.SetDescriptor(n, "Game" + std::to_string(n), "https://store.example/g" + std::to_string(n),
                                 {"/img/a.png"});
    }
    // The descriptor numbers the runs asked for, in order.
    std::vector<int> Fetched() const {
        std::vector<int> out;
        for (const auto& path : server.requested())
            for (int n = 0; n <= 9; ++n)
                if (path == PromoBackend::DescriptorPath(n)) out.push_back(n);
        return out;
    }
    // An absent key also reads as 0, so a 0 from here does not prove that the key was written.
    int Saved(const char* key) { return run.rt().prefs().GetInt(key); }

    // Must be declared before run: members are built in this order, and run takes its address from
    // server.base().
    PromoBackend server;
    PromoRun run;
};

// Each case plays three counted runs on one store and compares the descriptors fetched with the
// index saved for the next run. With saved 5 and count 3 the index is out of range, so the log
// shows 1, descriptors 1, 2, 3 follow, and 2, 3, 1 are saved.
TEST_F(CrossPromoTest, RotationThroughTheBackendsPromotions) {
    struct Case {
        const char* name;
        std::string count;  // ResponseData of the count reply
        int countProbe;
        int savedActAd;  // -1: absent
        const char* firstLog;
        std::vector<int> fetched;  // over three runs
        std::vector<int> savedAfter;
    };
    const std::vector<Case> cases = {
        {"count 3 from a fresh store", "\"3\"", 200, -1, "Ad: 0 / 3", {1, 2, 3}, {2, 3, 1}},
        {"saved 5 with count 3", "\"3\"", 200, 5, "Ad: 1 / 3", {1, 2, 3}, {2, 3, 1}},
        {"count 0", "\"0\"", 200, -1, "Ad: 0 / 0", {1, 1, 1}, {1, 1, 1}},
        {"backend unreachable: an empty slot counts 0", "\"3\"", 404, 2, "Ad: 1 / 0", {1, 1, 1}, {1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PromoBackend backend;
        backend.Serve("/img/a.png", PromoBackend::Content(Png(), "image/png"));
        for (int n = 1; n <= 3; ++n) backend.SetDescriptor(n, "G", "https://store.example/g", {"/img/a.png"});
        backend.SetCount(c.count, c.countProbe);
        PromoRun runs(backend.base());
        std::vector<int> fetched, saved;
        for (int i = 0; i < 3; ++i) {
            engine::Runtime& rt = runs.Start();
            if (i == 0 && c.savedActAd >= 0) {
                // The saved index is read as the counter starts: set it, then start again.
                rt.prefs().SetInt("ActAd", c.savedActAd);
                // This second start makes the counter read the index just set; the start before it
                // ran on an empty store.
                runs.Start();
            }
            if (i == 0) {
                EXPECT_TRUE(runs.rt().log().Contains(c.firstLog));
            }
            saved.push_back(runs.rt().prefs().GetInt("ActAd"));
        }
        for (const auto& path : backend.requested())
            for (int n = 0; n <= 9; ++n)
                if (path == PromoBackend::DescriptorPath(n)) fetched.push_back(n);
        // That extra run fetched a descriptor too, so without this the case would compare four
        // numbers with three.
        if (c.savedActAd >= 0) fetched.erase(fetched.begin());  // the run that only set the index
        EXPECT_EQ(fetched, c.fetched);
        EXPECT_EQ(saved, c.savedAfter);
    }
}

// The first start only makes a store to write to; the second must leave the 2 in it. Fetched
// covers both starts, so neither may have asked for a descriptor.
TEST_F(CrossPromoTest, ACountThatIsNoNumberStopsThePromotionAndKeepsTheIndex) {
    server.SetCount("\"three\"");
    run.Start();
    run.rt().prefs().SetInt("ActAd", 2);
    run.Start();
    EXPECT_EQ(Saved("ActAd"), 2);
    EXPECT_TRUE(Fetched().empty());
    EXPECT_FALSE(run.PopupOpen());
    EXPECT_TRUE(run.rt().log().Contains("Exception: Ad count is not a number: three"));
}

TEST_F(CrossPromoTest, NoCountRequestWithoutConsentOrRegistration) {
    server.SetCount("\"3\"");
    run.Start(false, true);
    run.Start(true, false);
    EXPECT_EQ(server.countPosts(), 0);
    EXPECT_FALSE(run.rt().prefs().HasKey("ActAd"));
    EXPECT_TRUE(Fetched().empty());
    // The counter did not stay: the next menu start may try again.
    EXPECT_FALSE(run.rt().Find("CrossPromo")->survivesSceneLoad());
}

// ASSERT_NE returns only from this helper, not from the calling test, which goes on after the
// failure is recorded.
void Click(engine::Runtime& rt, const char* name) {
    engine::GameObject* o = rt.Find(name);
    ASSERT_NE(o, nullptr) << name;
    EXPECT_TRUE(o->GetComponent<engine::Button>()->Click());
}

TEST_F(CrossPromoTest, TheTappedImageOpensTheStoreOnceAndThatGameIsNotShownAgain) {
    server.SetCount("\"1\"");
    engine::Runtime& rt = run.Start();
    ASSERT_TRUE(run.PopupOpen());
    EXPECT_TRUE(rt.log().Contains("Load Success"));
    EXPECT_FLOAT_EQ(rt.time().timeScale, 0.f);
    EXPECT_EQ(Saved("GameExtries"), 1);
    EXPECT_EQ(rt.prefs().GetString("PictureID"), "a.png");
    EXPECT_TRUE(std::filesystem::is_regular_file(run.dir().File("PromoImage.jpg")));
    // Game time stands still under the popup.
    const double before = rt.time().time;
    rt.Step(0.5f);
    EXPECT_DOUBLE_EQ(rt.time().time, before);

    Click(rt, "PopupImage");
    EXPECT_EQ(run.urls().opened(), std::vector<std::string>{"https://store.example/g1"});
    EXPECT_EQ(Saved("PromoClicked"), 1);
    EXPECT_FLOAT_EQ(rt.time().timeScale, 1.f);
    EXPECT_TRUE(rt.log().Contains("Popup closed"));
    EXPECT_TRUE(rt.log().Contains("Image name a.png was clicked"));
    rt.Step(1.f / 60.f);
    EXPECT_FALSE(run.PopupOpen());

    // Load Success still appears, so the promotion is fetched as before and it is the saved click
    // that holds the popup back.
    for (int i = 0; i < 2; ++i) {
        run.Start();
        EXPECT_TRUE(run.rt().log().Contains("Load Success"));
        EXPECT_FALSE(run.PopupOpen());
        EXPECT_TRUE(run.urls().opened().empty());
    }
    EXPECT_EQ(Saved("GameExtries"), 1);
}

TEST_F(CrossPromoTest, TheCloseControlClosesWithoutAClick) {
    server.SetCount("\"1\"");
    engine::Runtime& rt = run.Start();
    rt.time().timeScale = 0.5f;  // whatever scale the game ran at before the popup
    Click(rt, "PopupClose");
    EXPECT_TRUE(run.urls().opened().empty());
    EXPECT_EQ(Saved("PromoClicked"), 0);
    EXPECT_TRUE(rt.log().Contains("Popup closed"));
    EXPECT_FALSE(rt.log().Contains("Image name a.png was clicked"));
}

// Start 5 shows the popup and saves 5; start 6 shows none and the number stays at 5, so only real
// displays count. Nothing is clicked, as a click would end the displays earlier.
TEST_F(CrossPromoTest, AGameIsShownFiveTimesInAllThenNoMore) {
    server.SetCount("\"1\"");
    for (int i = 1; i <= 6; ++i) {
        SCOPED_TRACE(i);
        run.Start();
        EXPECT_EQ(run.PopupOpen(), i <= 5);
        EXPECT_EQ(Saved("GameExtries"), std::min(i, 5));
    }
}

// With count 1, descriptor 1 is fetched each time, so replacing it changes the game on offer. The
// new name clears the click and the old count, and its own first display brings GameExtries to 1.
TEST_F(CrossPromoTest, ANewGameNameStartsTheLimitsOver) {
    server.SetCount("\"1\"");
    run.Start();
    Click(run.rt(), "PopupImage");
    for (int i = 0; i < 5; ++i) run.Start();
    EXPECT_FALSE(run.PopupOpen());
    server.SetDescriptor(1, "Another Game", "https://store.example/other", {"/img/a.png"});
    run.Start();
    EXPECT_TRUE(run.PopupOpen());
    EXPECT_EQ(run.rt().prefs().GetString("GameName"), "Another Game");
    EXPECT_EQ(Saved("GameExtries"), 1);
    EXPECT_EQ(Saved("PromoClicked"), 0);
}

// A popup whose tap would open nothing is not shown.
TEST_F(CrossPromoTest, ADescriptorWithoutAStoreLinkShowsNoPopup) {
    server.SetCount("\"1\"");
    server.Serve(PromoBackend::DescriptorPath(1),
                 PromoBackend::Content(
                     R"({"gameName":"G","imageUrls":[")" + server.Url("/img/a.png") + "\"]}", "text/plain"));
    engine::Runtime& rt = run.Start();
    // The image did load, so the missing link alone keeps the popup away, and no display is used
    // up.
    EXPECT_TRUE(rt.log().Contains("Load Success"));
    EXPECT_EQ(rt.prefs().GetString("GameUrl"), "");
    EXPECT_FALSE(run.PopupOpen());
    EXPECT_EQ(Saved("GameExtries"), 0);
}

TEST_F(CrossPromoTest, OnlyOneDisplayPerRun) {
    server.SetCount("\"1\"");
    engine::Runtime& rt = run.Start();
    Click(rt, "PopupClose");
    rt.Step(1.f / 60.f);
    // A second menu start in the same run: the counter survived, so no new one is spawned, and
    // the controller refuses a second display.
    auto* counter = rt.Find("CrossPromo")->GetComponent<LoadAndShowTest>();
    ASSERT_NE(counter, nullptr);
    EXPECT_TRUE(counter->AdShown);
    counter->ShowPromo();
    EXPECT_FALSE(run.PopupOpen());
    counter->ForceShowPromo();  // the forced display ignores the limits
    EXPECT_TRUE(run.PopupOpen());
}

// The popup covers the whole canvas above every scene's canvas (their orders stay below 1000),
// its image centred and its close control at the image's top right corner.
TEST(CrossPromoContent, ThePopupIsCentredAboveEverythingWithItsCloseAtTheTopRight) {
    auto rt = testing_support::MakeRuntime(testing_support::GameContent());
    rt->LoadEmptyScene("MainMenu");
    rt->Instantiate(*rt->content().FindTemplate("CrossPromoPopup"));
    // The lambda returns a value, so it cannot use ASSERT_NE; a missing rectangle is recorded as a
    // failure and an empty one returned.
    auto rectOf = [&](const char* name) {
        const auto* rect = rt->FindAny(name)->GetComponent<engine::RectTransform>();
        EXPECT_NE(rect, nullptr) << name;
        return rect ? rect->screenRect() : engine::UiRect{};
    };
    const auto* root = rt->FindAny("CrossPromoPopup")->GetComponent<engine::RectTransform>();
    ASSERT_NE(root, nullptr);
    EXPECT_GE(root->order, 1000);
    const engine::UiRect canvas = engine::RectTransform::Canvas();
    EXPECT_TRUE(canvas.Inside(rectOf("CrossPromoPopup"), 0.f));
    const engine::UiRect image = rectOf("PopupImage");
    EXPECT_NEAR(image.center().x, 640.f, 0.5f);
    EXPECT_NEAR(image.center().y, 360.f, 0.5f);
    const engine::UiRect close = rectOf("PopupClose");
    // The close control must lie beyond the midpoint between the image's centre and its edge: for
    // an image 400 wide, more than 100 to the right. Greater y is higher up.
    EXPECT_GT(close.center().x, image.center().x + image.width() / 4.f);
    EXPECT_GT(close.center().y, image.center().y + image.height() / 4.f);
    // The close control must win the tap at its own centre, even if it overlaps the image.
    EXPECT_EQ(engine::RectTransform::TopTargetAt(*rt, close.center()), rt->FindAny("PopupClose"));
    EXPECT_EQ(engine::RectTransform::TopTargetAt(*rt, image.center()), rt->FindAny("PopupImage"));
}

}  // namespace
}  // namespace game
