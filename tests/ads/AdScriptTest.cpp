#include <gtest/gtest.h>

#include <sstream>

#include "app/script/ScenarioRunner.h"
#include "support/PromoBackend.h"
#include "support/TempDir.h"
#include "support/TestImages.h"
#include "support/TestRuntime.h"

namespace game {
namespace {

struct ScriptRun {
    std::string output;
    int passed;
    int failed;
};

ScriptRun RunScript(const std::string& script, RunOptions options = {}) {
    std::ostringstream out;
    ScenarioRunner runner(testing_support::GameContent(), options, out);
    runner.RunText(script);
    return {out.str(), runner.passed(), runner.failed()};
}

TEST(AdScriptTest, TheAdServiceIsInitialisedLiveWithTheGameId) {
    RunOptions options;
    options.adGameId = "7654321";
    const ScriptRun run = RunScript(R"(
expect ad-initialised 7654321 live
scene empty
spawn AdManager
expect ad-initialised 7654321 live
expect ad-initialised 7654321 testmode
expect field AdManager UniAdNew gameId 7654321
)",
                                    options);
    EXPECT_EQ(run.passed, 2) << run.output;
    EXPECT_EQ(run.failed, 2) << run.output;
    EXPECT_NE(run.output.find("got not initialised"), std::string::npos);
    EXPECT_NE(run.output.find("got 7654321 live"), std::string::npos);
}

TEST(AdScriptTest, BadAdCommandsFailTheirLine) {
    const ScriptRun run = RunScript(R"(
ad finish rewardedVideo Maybe
ad ready rewardedVideo sometimes
ad fill-delay -1
ad rewind video
expect opened-count 0
)");
    // Refused when the script is read, each with its line, and then nothing runs.
    EXPECT_EQ(run.failed, 4) << run.output;
    EXPECT_EQ(run.passed, 0) << run.output;
    for (const char* line : {"script:2:", "script:3:", "script:4:", "script:5:"})
        EXPECT_NE(run.output.find(line), std::string::npos) << line << "\n" << run.output;
}

// A doubled-coins request made before the game ended is still paid after a restart, by the next
// finished rewarded video in a won stage.
TEST(AdScriptTest, APendingRewardSurvivesARestartOfTheGame) {
    tests::TempDir dir;
    RunOptions options;
    options.dataDir = dir.path();
    const ScriptRun first = RunScript(R"(
scene empty
spawn AdManager
ad ready rewardedVideo off
spawn Player
call Player Character CheckGetFreeCoins
expect prefs WaitingForFreeCoins 1
seconds 2
expect ad-shown rewardedVideo 0
)",
                                      options);
    ASSERT_EQ(first.failed, 0) << first.output;
    const ScriptRun second = RunScript(R"(
seed 5
expect prefs WaitingForFreeCoins 1
prefs set int HighestStage0 1
prefs set int HighestLevel0 1
scene empty
spawn AdManager
scene Level1Skeletons
key down Right
seconds 1
key up Right
key down A
seconds 25
key up A
expect active DoubleUp true
expect prefs Money 2
ad finish rewardedVideo Finished
expect prefs WaitingForFreeCoins 0
expect prefs Money 4
expect active DoubleUp false
)",
                                       options);
    EXPECT_EQ(second.failed, 0) << second.output;
}

TEST(AdScriptTest, WaitTransfersFailsWhenADownloadOutlastsItsTimeOut) {
    tests::PromoBackend backend;
    backend.SetCount("\"1\"");
    tests::PromoBackend::Reply slow = tests::PromoBackend::Content("{}", "text/plain");
    slow.delayMs = 1500;
    backend.Serve(tests::PromoBackend::DescriptorPath(1), slow);
    const ScriptRun run = RunScript("backend " + backend.base() + R"(
prefs set int ShowFirstPolicy 1
prefs set int UsernameIsSet 1
scene empty
spawn DBHandler
spawn CrossPromo
wait-transfers 0.2
wait-transfers
expect log "Promotion stopped: descriptor names no image"
)");
    EXPECT_EQ(run.failed, 1) << run.output;
    EXPECT_NE(run.output.find("transfers still running after 0.2 seconds"), std::string::npos) << run.output;
    EXPECT_EQ(run.passed, 1) << run.output;
}

// The frames a wait for transfers runs do not depend on how fast the network answers, and the
// popup keeps no path of the run's own folder, so a script with a promotion is the same run, and
// ends in the same hash, on every run and on a slow line too.
TEST(AdScriptTest, WaitTransfersRunsTheSameFramesWhateverTheNetworksSpeed) {
    tests::PromoBackend backend;
    backend.SetCount("\"1\"");
    backend.SetDescriptor(1, "Lantern Keep", "https://example.com/keep", {"/img/keep.png"});
    const std::string script = "backend " + backend.base() + R"(
prefs set int ShowFirstPolicy 1
prefs set int UsernameIsSet 1
scene empty
spawn SpinningCrystal
spawn DBHandler
spawn CrossPromo
wait-transfers
expect exists CrossPromoPopup true
hash
)";
    std::string hashes[2];
    for (int delayMs : {0, 400}) {
        tests::PromoBackend::Reply image = tests::PromoBackend::Content(tests::MakePng(8, 8), "image/png");
        image.delayMs = delayMs;
        backend.Serve("/img/keep.png", image);
        const ScriptRun run = RunScript(script);
        EXPECT_EQ(run.failed, 0) << run.output;
        const auto at = run.output.find("hash ");
        ASSERT_NE(at, std::string::npos) << run.output;
        hashes[delayMs == 0 ? 0 : 1] = run.output.substr(at, run.output.find('\n', at) - at);
    }
    EXPECT_EQ(hashes[0], hashes[1]);
}

}  // namespace
}  // namespace game
