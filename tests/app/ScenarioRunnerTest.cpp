#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "app/ScenarioRunner.h"
#include "platform/base/DataDir.h"
#include "platform/core/Runtime.h"
#include "support/TempDir.h"
#include "support/TestRuntime.h"

namespace game {

namespace {

std::string RunScript(const std::string& script, std::uint64_t seed = 1) {
    std::ostringstream out;
    RunnerOptions options;
    options.seed = seed;
    ScenarioRunner runner(testing_support::GameContent(), options, out);
    runner.RunText(script);
    return out.str();
}

std::string HashLine(const std::string& output) {
    std::istringstream in(output);
    std::string line, last;
    while (std::getline(in, line))
        if (line.rfind("hash ", 0) == 0) last = line;
    return last;
}

// An endless fight: spawners, AI, drops and hit effects all draw from the random source.
const char* kFight = R"(
scene ArcEndlessSkeletons
key down Right
seconds 3
key up Right
key down Space
seconds 4
key up Space
frames 120
hash
)";

}  // namespace

TEST(ScenarioRunner, TokenizesQuotesAndEscapes) {
    std::string error;
    EXPECT_EQ(ScenarioRunner::Tokenize(R"(type usrname "a \"b\" c\\d\n" # note)", error),
              (std::vector<std::string>{"type", "usrname", "a \"b\" c\\d\n"}));
    EXPECT_TRUE(error.empty());
    ScenarioRunner::Tokenize(R"(type x "open)", error);
    EXPECT_EQ(error, "unterminated quote");
}

TEST(ScenarioRunner, CountsChecksAndReportsFailuresByLine) {
    const std::string out =
        RunScript("prefs set int Money 5\nexpect prefs Money 5\nexpect prefs Money 6\nbogus\n");
    EXPECT_NE(out.find("FAIL script:3: expected prefs Money = \"6\", got \"5\""), std::string::npos) << out;
    EXPECT_NE(out.find("FAIL script:4: bogus: unknown command"), std::string::npos) << out;
    EXPECT_NE(out.find("1 passed, 2 failed"), std::string::npos) << out;
}

TEST(ScenarioRunner, SameScriptSameHashOtherSeedOtherHash) {
    const std::string a = HashLine(RunScript(kFight, 7));
    const std::string b = HashLine(RunScript(kFight, 7));
    const std::string c = HashLine(RunScript(kFight, 8));
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
}

TEST(ScenarioRunner, SecondCopyOnTheSameDataFolderIsRefusedAtOnce) {
    tests::TempDir dir;
    const std::string data = dir.File("saves/run");
    RunnerOptions options;
    options.dataDir = data;
    std::ostringstream firstOut, secondOut;
    ScenarioRunner first(testing_support::GameContent(), options, firstOut);
    const mode_t umask = ::umask(022);
    EXPECT_TRUE(first.RunText("prefs set int Money 1\n")) << firstOut.str();
    ::umask(umask);
    // Made owner-only like the default folder, whatever the umask.
    for (const std::string& folder : {dir.File("saves"), data}) {
        struct stat st {};
        ASSERT_EQ(::stat(folder.c_str(), &st), 0) << folder;
        EXPECT_EQ(st.st_mode & 0777, 0700u) << folder;
    }

    ScenarioRunner second(testing_support::GameContent(), options, secondOut);
    EXPECT_FALSE(second.RunText("prefs set int Money 2\nexpect prefs Money 2\n"));
    EXPECT_EQ(secondOut.str(), "FAIL script:1: the data folder " + data +
                                   " is in use by another copy of the game (process " +
                                   std::to_string(::getpid()) + ")\n0 passed, 1 failed\n");
    EXPECT_TRUE(first.RunText("expect prefs Money 1\n")) << firstOut.str();
}

TEST(ScenarioRunner, FreshTemporaryFolderIsLockedToo) {
    std::ostringstream out;
    ScenarioRunner runner(testing_support::GameContent(), RunnerOptions{}, out);
    const std::string data = runner.runtime().Setting("dataDir");
    ASSERT_FALSE(data.empty());
    std::string reason;
    EXPECT_EQ(engine::DataDirLock::Acquire(data, reason), nullptr);
    EXPECT_NE(reason.find("in use by another copy of the game"), std::string::npos) << reason;
}

}  // namespace game
