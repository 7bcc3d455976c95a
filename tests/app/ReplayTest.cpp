/*
 * Records runs of the game as replay text and plays them back, taking equal final hashes as the
 * sign that both went the same way. Two tests work on text alone: ParseReplay gives the seed,
 * store values, steps and end hash, or an error that names the line, and WriteReplay turns the
 * result back into text. The others go through a file: a run with options.record set, or the test
 * itself, writes the TempFile, and PlayBack plays it in a new ScenarioRunner and hands back what
 * was printed. LastHash picks the final state out of that output.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/bot/Autoplay.h"
#include "app/script/ScenarioRunner.h"
#include "app/session/Replay.h"
#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/store/SqliteSaveStore.h"
#include "support/TempDir.h"
#include "support/TestRuntime.h"

namespace game {

namespace {

namespace fs = std::filesystem;

// A replay file in a temp folder of its own, removed with the test.
struct TempFile {
    fs::path dir;
    fs::path path;
    // mkdtemp writes the folder's real name over the six X's, so it needs a writable buffer and
    // gets the string's own, not a literal.
    TempFile() {
        std::string tmpl = (fs::temp_directory_path() / "tollivar-replay-XXXXXX").string();
        dir = mkdtemp(tmpl.data());
        path = dir / "run.rpl";
    }
    ~TempFile() {
        // With an error code remove_all reports a failure instead of throwing, which would end the
        // process from inside a destructor.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::string Read() const {
        std::ifstream in(path);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before the caller plays the file. Older content is replaced.
    void Write(const std::string& text) const { std::ofstream(path) << text; }
};

// Returns the last line that starts with "hash ", or an empty string when there is none. Two runs
// without a hash would therefore compare equal, which is why callers also check that the result is
// not empty.
std::string LastHash(const std::string& output) {
    std::istringstream in(output);
    std::string line, last;
    while (std::getline(in, line))
        if (line.rfind("hash ", 0) == 0) last = line;
    return last;
}

// The output is handed back for refused and failed replays too, since the tests look for the
// reason in it. Without options the run has no data folder, which a replay would be refused for.
bool PlayBack(const fs::path& file, std::string& output, RunOptions options = {}) {
    std::ostringstream out;
    ScenarioRunner runner(testing_support::GameContent(), options, out);
    const bool ok = runner.RunReplay(file.string());
    output = out.str();
    return ok;
}

// Must stay exactly as WriteReplay prints it, because the test compares the two byte for byte: the
// quoting, the nine digits of the frame time, and no count on a single frame.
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
    "input focus-lost\n"
    "input ad-skip\n"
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
    // Steps count from the scene line: 0 is the scene, 1 the key, 2 the repeated frame, 3 to 6 the
    // other inputs, 7 the script line and 8 the last frame. The seed, store and end lines are kept
    // apart from them.
    ASSERT_EQ(replay->steps.size(), 9u);
    EXPECT_EQ(replay->steps[2].count, 30);
    EXPECT_EQ(replay->steps[3].input.text, "x y");
    EXPECT_EQ(replay->steps[5].input, (InputEvent{InputEvent::Kind::FocusLost, {}, {}}));
    EXPECT_EQ(replay->steps[6].input, (InputEvent{InputEvent::Kind::AdSkip, {}, {}}));
    EXPECT_EQ(replay->steps[7].words,
              (std::vector<std::string>{"set", "Player", "Character", "health", "5"}));
    EXPECT_EQ(*replay->endHash, 0xffu);
    EXPECT_EQ(WriteReplay(*replay), kReplay);

    // Windows line ends read as line ends, as in scripts.
    std::string crlf;
    for (char c : std::string(kReplay)) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    const auto same = ParseReplay(crlf, "r", error);
    ASSERT_TRUE(same) << error;
    EXPECT_EQ(WriteReplay(*same), kReplay);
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
        {head + "frame -1\nend 0000000000000000\n", "r:3: frame time must be above 0 and at most 1 seconds"},
        {head + "input wiggle Left\nend 0000000000000000\n", "r:3: expected \"input KIND TARGET\""},
        {head + "input click\nend 0000000000000000\n", "r:3: expected \"input KIND TARGET\""},
        {head + "input toggle authorized\nend 0000000000000000\n", "r:3: wrong number of words"},
        {head + "input ad-skip rewardedVideo\nend 0000000000000000\n", "r:3: wrong number of words"},
        {head + "store int Money lots\nend 0000000000000000\n", "r:3: Money: expected an integer"},
        {head + "store int Money 99999999999\nend 0000000000000000\n", "r:3: Money: expected an integer"},
        {head + "scene \"Level1\n", "r:3: unterminated quote"},
        {head + "jump\nend 0000000000000000\n", "r:3: unknown line \"jump\""},
        {head + "end 12\n", "r:3: expected \"end HASH\""},
        {head + "end 0000000000000000\nframe 0.1\n", "r:4: nothing may follow the end line"},
        {head + "frame 0.016 x10\n", "r:3: the file ends before its \"end HASH\" line"},
        // The limits and number rules of scripts.
        {head + "frame 0.0166666675 x100000000\nend 0000000000000000\n", "r:3: frame count: at most 1000000"},
        {head + "frame 5\nend 0000000000000000\n", "r:3: frame time must be above 0 and at most 1 seconds"},
        {head + "frame nan\nend 0000000000000000\n",
         "r:3: expected \"frame SECONDS [xN]\": expected a number"},
        {head + "frame inf\nend 0000000000000000\n",
         "r:3: expected \"frame SECONDS [xN]\": expected a number"},
        {head + "frame 0x1p-6\nend 0000000000000000\n",
         "r:3: expected \"frame SECONDS [xN]\": expected a number"},
        {head + "store float SwordLength nan\nend 0000000000000000\n", "r:3: SwordLength: expected a number"},
        {head + "store float SwordLength 1e39\nend 0000000000000000\n",
         "r:3: SwordLength: expected a number"},
        {head + "store text USRNM " + std::string(16 * 1024 + 1, 'x') + "\nend 0000000000000000\n",
         "r:3: USRNM: text longer than 16384 bytes"},
        {head + "input key-down Escape\nend 0000000000000000\n", "r:3: unknown key \"Escape\""},
        {head + "input toggle authorized maybe\nend 0000000000000000\n", "r:3: expected on|off"},
        {head + "frame 0.02\r\r\nend 0000000000000000\n", "r:3: stray carriage return"},
        // What reaches outside the run cannot be said in a replay.
        {head + "script data-dir /tmp\nend 0000000000000000\n",
         "r:3: script data-dir: a replay changes only"},
        {head + "script backend local\nend 0000000000000000\n", "r:3: script backend: a replay changes only"},
        {head + "script screenshot f.png\nend 0000000000000000\n",
         "r:3: script screenshot: a replay changes"},
        {head + "script frames 1000000\nend 0000000000000000\n", "r:3: script frames: a replay changes only"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(ParseReplay(c.text, "r", error)) << c.text;
        // Searching backwards from position 0 matches only at the start, so a row may give just
        // the beginning of a message, but its file name and line number must be right.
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
    // Two empty strings would pass this check, so the next one makes sure a hash was printed at
    // all.
    EXPECT_EQ(LastHash(replayed), LastHash(played.str()));
    EXPECT_FALSE(LastHash(replayed).empty());

    // One frame more in the middle: the replay runs but ends elsewhere, and says so.
    std::string text = file.Read();
    // Finds the first repeat count and puts a second frame line before it: "frame 0.0166666675
    // x30" becomes a single frame followed by the same 30, 31 in all. The file still parses, and
    // only its end hash no longer fits.
    const auto at = text.find(" x");
    ASSERT_NE(at, std::string::npos);
    text.insert(at, "\nframe 0.0166666675");
    file.Write(text);
    EXPECT_FALSE(PlayBack(file.path, replayed));
    EXPECT_NE(replayed.find("replay ends in another state than the recording"), std::string::npos)
        << replayed;
    // The last line is "hash " (5), 16 hex digits and a line break, 22 characters, so the last
    // "hash " must start exactly that far from the end.
    EXPECT_EQ(replayed.rfind("hash "), replayed.size() - 22) << "the hash line comes last";
}

TEST(Replay, RecordedScriptReplaysToTheSameHash) {
    TempFile file;
    std::ostringstream played;
    RunOptions options;
    options.seed = 9;
    options.record = file.path.string();
    {
        // The block ends the runner's life before its recording is read below.
        ScenarioRunner runner(testing_support::GameContent(), options, played);
        // Inputs, script commands that change the game, and checks that are not recorded.
        ASSERT_TRUE(
            runner.RunText("prefs set int HighestLevel0 2\nscene Level1Skeletons\nkey down Right\n"
                           "seconds 1\nkey up Right\nspawn Coin\nplace Coin 3 0\nkey down A\n"
                           "frames 200\nclick HPotion\nexpect scene Level1Skeletons\n"));
    }
    const std::string text = file.Read();
    // A command that changes the game is kept as a script line and a click as an input line, while
    // expect only looks at the game and leaves no trace.
    EXPECT_NE(text.find("script prefs set int HighestLevel0 2\n"), std::string::npos) << text;
    EXPECT_NE(text.find("input click HPotion\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("expect"), std::string::npos) << text;
    std::string replayed;
    EXPECT_TRUE(PlayBack(file.path, replayed)) << replayed;
    EXPECT_EQ(LastHash(replayed), LastHash(played.str()));
}

TEST(Replay, AStepThatCannotBePlayedIsNamedByItsLine) {
    TempFile file;
    const struct {
        const char* step;
        const char* said;
    } cases[] = {
        {"input click NoSuchButton", "replay stopped: FILE:5: no object \"NoSuchButton\""},
        {"script set NoSuchThing Character health 5",
         "replay stopped: FILE:5: set: no object \"NoSuchThing\""},
        // Read as a script's line is, before anything runs.
        {"script set Player Character", "replay refused: FILE:5: script set: usage: set OBJECT"},
        {"script place Player 1 nan", "replay refused: FILE:5: script place: expected a number"},
    };
    for (const auto& c : cases) {
        file.Write(std::string("tollivar-replay 1\nseed 1\nscene Level1Skeletons\nframe 0.02\n") + c.step +
                   "\nend 0000000000000000\n");
        std::string out;
        EXPECT_FALSE(PlayBack(file.path, out));
        std::string said = c.said;
        // The temp folder's name differs from run to run, so the rows say FILE and the real path
        // is put in here. A row without that word would make replace throw.
        said.replace(said.find("FILE"), 4, file.path.string());
        EXPECT_NE(out.find(said), std::string::npos) << out;
    }
}

// A replay is a bug report from somebody else: it changes the run it plays and nothing else.
TEST(Replay, ChangesOnlyTheRunItPlays) {
    TempFile file;
    tests::TempDir dir;
    // Only a path so far: nothing creates the folder before the loop below has checked that it is
    // still missing.
    const std::string folder = dir.File("somebody-elses-save");
    const std::string picture = dir.File("precious.txt");
    const std::string started = dir.File("backend-started");
    std::ofstream(picture) << "keep me";
    // If the backend were ever started, this script would leave a file behind, and the test looks
    // for that file. It needs the execute permission set below, or a start would fail unnoticed.
    std::ofstream(dir.File("backend.sh")) << "#!/bin/sh\ntouch '" << started << "'\n";
    fs::permissions(dir.File("backend.sh"), fs::perms(0755));
    RunOptions options;
    options.backendBinary = dir.File("backend.sh");
    // Overwrites whatever path it is given, so an unchanged picture shows that the replay's
    // screenshot line did not get this far.
    options.screenshot = [](engine::Runtime&, const std::string& f, std::string&) {
        std::ofstream(f) << "overwritten";
        return true;
    };
    for (const std::string& step :
         {"script data-dir " + folder, std::string("script backend local"), "script screenshot " + picture}) {
        SCOPED_TRACE(step);
        file.Write("tollivar-replay 1\nseed 1\n" + step + "\nscript prefs set int Money 5\nscene MainMenu\n" +
                   "frame 0.02\nend 0000000000000000\n");
        std::string out;
        EXPECT_FALSE(PlayBack(file.path, out, options));
        EXPECT_NE(out.find("replay refused: " + file.path.string() + ":3: script "), std::string::npos)
            << out;
        EXPECT_FALSE(fs::exists(folder));
        EXPECT_EQ(engine::ReadTextFile(picture), "keep me");
        EXPECT_FALSE(fs::exists(started));
    }

    // Nor on a data folder the command line names: that save stays as it is.
    {
        engine::Log log;
        log.SetEcho(false);
        fs::create_directories(folder);
        auto store = engine::SqliteSaveStore::Open(folder + "/save.db", log);
        ASSERT_NE(store, nullptr);
        store->SetInt("Money", 7);
    }
    // Nothing in this file is refused for itself; the data folder in the options is what stops it.
    // Had it run on that save, Money would read 99 below instead of 7.
    file.Write(
        "tollivar-replay 1\nseed 1\nstore int Money 99\nscene MainMenu\nframe 0.02\nend 0000000000000000\n");
    options.dataDir = folder;
    std::string out;
    EXPECT_FALSE(PlayBack(file.path, out, options));
    EXPECT_NE(out.find("replay refused: a replay plays on a temporary save store of its own"),
              std::string::npos)
        << out;
    engine::Log log;
    log.SetEcho(false);
    auto store = engine::SqliteSaveStore::Open(folder + "/save.db", log);
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->GetInt("Money"), 7);
}

// The private code of a registered save, one a script sets and a field marked secret: a replay
// holds stand-ins for all of them, is its owner's only, and still ends in the recorded hash.
TEST(Replay, SecretsEnterAReplayAsStandIns) {
    // Takes three runs: the first leaves a code in the data folder, the second starts from that
    // save and records, and the third plays the recording without the folder.
    TempFile file;
    tests::TempDir data;
    {
        RunOptions options;
        options.dataDir = data.path();
        std::ostringstream out;
        ScenarioRunner runner(testing_support::GameContent(), options, out);
        ASSERT_TRUE(
            runner.RunText("prefs set text PrivateCode code-at-start-1234\nprefs set int UsernameIsSet 1\n"))
            << out.str();
    }
    std::ostringstream played;
    {
        RunOptions options;
        options.dataDir = data.path();
        options.record = file.path.string();
        ScenarioRunner runner(testing_support::GameContent(), options, played);
        // Brings in a second code through prefs and a third text through a field, then types the
        // second one inside a longer text, where it must be replaced as well. The expect at the
        // end shows that the recorded run itself still works with the real code.
        ASSERT_TRUE(runner.RunText(
            "scene MainMenu\nframes 3\nprefs set text PrivateCode code-set-later-5678\n"
            "set DBHandler connPHP sqlData field-secret-9012\ntype usrname \"my code-set-later-5678\"\n"
            "frames 3\nexpect text privateCode \"Private Code: code-at-start-1234\"\n"))
            << played.str();
    }
    const std::string text = file.Read();
    for (const char* secret : {"code-at-start-1234", "code-set-later-5678", "field-secret-9012"})
        EXPECT_EQ(text.find(secret), std::string::npos) << secret << " in\n" << text;
    EXPECT_NE(text.find("store text PrivateCode stand-in-"), std::string::npos) << text;
    struct stat st {};
    ASSERT_EQ(::stat(file.path.c_str(), &st), 0);
    // The mask drops the file type bits; 0600 lets the owner read and write and gives nobody else
    // access.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::string replayed;
    EXPECT_TRUE(PlayBack(file.path, replayed)) << replayed;
    EXPECT_EQ(LastHash(replayed), LastHash(played.str()));
    EXPECT_FALSE(LastHash(replayed).empty());
}

}  // namespace game
