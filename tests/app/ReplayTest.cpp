#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/Replay.h"
#include "app/ScenarioRunner.h"
#include "app/bot/Autoplay.h"
#include "support/TestRuntime.h"

namespace game {

namespace {

namespace fs = std::filesystem;

// A replay file in a temp folder of its own, removed with the test.
struct TempFile {
    fs::path dir;
    fs::path path;
    TempFile() {
        std::string tmpl = (fs::temp_directory_path() / "tollivar-replay-XXXXXX").string();
        dir = mkdtemp(tmpl.data());
        path = dir / "run.rpl";
    }
    ~TempFile() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::string Read() const {
        std::ifstream in(path);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    void Write(const std::string& text) const { std::ofstream(path) << text; }
};

std::string LastHash(const std::string& output) {
    std::istringstream in(output);
    std::string line, last;
    while (std::getline(in, line))
        if (line.rfind("hash ", 0) == 0) last = line;
    return last;
}

bool PlayBack(const fs::path& file, std::string& output) {
    std::ostringstream out;
    ScenarioRunner runner(testing_support::GameContent(), {}, out);
    const bool ok = runner.RunReplay(file.string());
    output = out.str();
    return ok;
}

const char* kReplay =
    "tollivar-replay 1\n"
    "seed 7\n"
    "store int HighestStage0 2\n"
    "store float SwordLength 2.5\n"
    "store text USRNM \"a b\\\"c\"\n"
    "scene Level1Skeletons\n"
    "input key-down Right\n"
    "frame 0.0166666675 x30\n"
    "input type usrname \"x y\"\n"
    "input toggle authorized on\n"
    "script set Player Character health 5\n"
    "frame 0.0166666675\n"
    "end 00000000000000ff\n";

}  // namespace

TEST(Replay, FileReadsBackAsItWasWritten) {
    std::string error;
    const auto replay = ParseReplay(kReplay, "r", error);
    ASSERT_TRUE(replay) << error;
    EXPECT_EQ(replay->seed, 7u);
    ASSERT_EQ(replay->store.size(), 3u);
    EXPECT_EQ(replay->store[2].text, "a b\"c");
    ASSERT_EQ(replay->steps.size(), 7u);
    EXPECT_EQ(replay->steps[2].count, 30);
    EXPECT_EQ(replay->steps[3].input.text, "x y");
    EXPECT_EQ(replay->steps[5].words,
              (std::vector<std::string>{"set", "Player", "Character", "health", "5"}));
    EXPECT_EQ(*replay->endHash, 0xffu);
    EXPECT_EQ(WriteReplay(*replay), kReplay);
}

TEST(Replay, DamagedFilesAreRefusedNamingTheLine) {
    const std::string head = "tollivar-replay 1\nseed 1\n";
    const struct {
        std::string text;
        std::string error;
    } cases[] = {
        {"", "r:0: empty file: not a replay"},
        {"seed 1\n", "r:1: not a replay file"},
        {"tollivar-replay 2\n", "r:1: replay version 2, this game reads version 1"},
        {head + "frame 0.016 x0\nend 0000000000000000\n", "r:3: expected a frame count"},
        {head + "frame -1\nend 0000000000000000\n", "r:3: expected \"frame SECONDS [xN]\""},
        {head + "input wiggle Left\nend 0000000000000000\n", "r:3: expected \"input KIND TARGET\""},
        {head + "input click\nend 0000000000000000\n", "r:3: expected \"input KIND TARGET\""},
        {head + "input toggle authorized\nend 0000000000000000\n", "r:3: wrong number of words"},
        {head + "store int Money lots\nend 0000000000000000\n", "r:3: expected an integer"},
        {head + "store int Money 99999999999\nend 0000000000000000\n", "r:3: expected an integer"},
        {head + "scene \"Level1\n", "r:3: unterminated quote"},
        {head + "jump\nend 0000000000000000\n", "r:3: unknown line \"jump\""},
        {head + "end 12\n", "r:3: expected \"end HASH\""},
        {head + "end 0000000000000000\nframe 0.1\n", "r:4: nothing may follow the end line"},
        {head + "frame 0.016 x10\n", "r:3: the file ends before its \"end HASH\" line"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(ParseReplay(c.text, "r", error)) << c.text;
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << "got: " << error << "\nfor: " << c.text;
    }
}

TEST(Replay, RecordedAutoplayReplaysToTheSameHash) {
    TempFile file;
    AutoplayOptions options;
    options.scene = "Level1Skeletons";
    options.seed = 3;
    options.record = file.path.string();
    std::ostringstream played;
    ASSERT_EQ(RunAutoplay(testing_support::GameContent(), options, {}, played), 0);
    std::string replayed;
    EXPECT_TRUE(PlayBack(file.path, replayed)) << replayed;
    EXPECT_EQ(LastHash(replayed), LastHash(played.str()));
    EXPECT_FALSE(LastHash(replayed).empty());

    // One frame more in the middle: the replay runs but ends elsewhere, and says so.
    std::string text = file.Read();
    const auto at = text.find(" x");
    ASSERT_NE(at, std::string::npos);
    text.insert(at, "\nframe 0.0166666675");
    file.Write(text);
    EXPECT_FALSE(PlayBack(file.path, replayed));
    EXPECT_NE(replayed.find("replay ends in another state than the recording"), std::string::npos)
        << replayed;
    EXPECT_EQ(replayed.rfind("hash "), replayed.size() - 22) << "the hash line comes last";
}

TEST(Replay, RecordedScriptReplaysToTheSameHash) {
    TempFile file;
    std::ostringstream played;
    RunnerOptions options;
    options.seed = 9;
    options.record = file.path.string();
    {
        ScenarioRunner runner(testing_support::GameContent(), options, played);
        // Inputs, script commands that change the game, and checks that are not recorded.
        ASSERT_TRUE(
            runner.RunText("prefs set int HighestLevel0 2\nscene Level1Skeletons\nkey down Right\n"
                           "seconds 1\nkey up Right\nspawn Coin\nplace Coin 3 0\nkey down A\n"
                           "frames 200\nclick HPotion\nexpect scene Level1Skeletons\n"));
    }
    const std::string text = file.Read();
    EXPECT_NE(text.find("script prefs set int HighestLevel0 2\n"), std::string::npos) << text;
    EXPECT_NE(text.find("input click HPotion\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("expect"), std::string::npos) << text;
    std::string replayed;
    EXPECT_TRUE(PlayBack(file.path, replayed)) << replayed;
    EXPECT_EQ(LastHash(replayed), LastHash(played.str()));
}

TEST(Replay, AStepThatCannotBePlayedIsNamedByItsLine) {
    TempFile file;
    file.Write(
        "tollivar-replay 1\nseed 1\nscene Level1Skeletons\nframe 0.02\ninput click NoSuchButton\n"
        "end 0000000000000000\n");
    std::string out;
    EXPECT_FALSE(PlayBack(file.path, out));
    EXPECT_NE(out.find("replay stopped: " + file.path.string() + ":5: no object \"NoSuchButton\""),
              std::string::npos)
        << out;
}

}  // namespace game
