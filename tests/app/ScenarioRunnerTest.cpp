/*
 * Runs small text scripts through ScenarioRunner and judges them by the report they write to a
 * string stream: the FAIL lines, the passed and failed totals, and the hash line. Scripts go in as
 * text or as a file path, and some tests then look past the report at the runner's runtime, its
 * stored prefs or its data folder. Tests that need a data folder of their own take a temporary
 * one, while those using a runner without one rely on the private folder it makes for itself.
 * Expected FAIL lines name a script line counted from 1, so adding or removing a line in a test
 * script shifts the numbers expected after it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/script/ScenarioRunner.h"
#include "app/session/GameTypes.h"
#include "platform/base/DataDir.h"
#include "platform/core/Content.h"
#include "platform/core/Runtime.h"
#include "platform/ui/Text.h"
#include "state/Keys.h"
#include "support/TempDir.h"
#include "support/TestRuntime.h"

namespace game {

namespace {

// Each call builds a new runner, so nothing carries over from one script to the next. The result
// of RunText is dropped: callers read success from the totals in the report. The seed given here
// is only a start value, which a `seed` command in the script replaces.
std::string RunScript(const std::string& script, std::uint64_t seed = 1) {
    std::ostringstream out;
    RunOptions options;
    options.seed = seed;
    ScenarioRunner runner(testing_support::GameContent(), options, out);
    runner.RunText(script);
    return out.str();
}

// Keeps the last line that begins with "hash ", so a script may print several and the final state
// counts. A failed `expect hash` does not match, as its line begins with FAIL. Without such a line
// the result is empty, and two empty results compare equal, so a caller must check for that before
// comparing.
std::string HashLine(const std::string& output) {
    std::istringstream in(output);
    std::string line, last;
    while (std::getline(in, line))
        if (line.rfind("hash ", 0) == 0) last = line;
    return last;
}

// A plain substring search: an expected text may be just the start of a message, but a total such
// as "1 passed, 0 failed" is also found inside "11 passed, 0 failed".
bool Has(const std::string& out, const std::string& part) {
    return out.find(part) != std::string::npos;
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

// The consent and registration of a new player with a local backend, as the demo plays it.
const char* kRegister = R"(
backend local
scene MainMenu
call MenuManager DSGVO ShowFirstPolicy
toggle authorized on
toggle hasRead on
click dseCheck
type usrname "Secret Keeper"
click ConfirmName
expect prefs UsernameIsSet 1
)";

// The path of the backend program comes from the build as a macro. The option alone is paired with
// `backend local` in the scripts that use it, and that command has to stand before the first one
// that runs the game.
RunOptions WithBackend() {
    RunOptions options;
    options.backendBinary = TOLLIVAR_BACKEND_BIN;
    return options;
}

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
    const std::string out = RunScript(
        "prefs set int Money 5\nexpect prefs Money 5\nexpect prefs Money 6\n"
        "expect active NoSuchObject true\n");
    EXPECT_TRUE(Has(out, "FAIL script:3: expected prefs Money = \"6\", got \"5\"")) << out;
    EXPECT_TRUE(Has(out, "FAIL script:4: expected NoSuchObject active true, got no object")) << out;
    EXPECT_TRUE(Has(out, "1 passed, 2 failed")) << out;
}

TEST(ScenarioRunner, SameScriptSameHashOtherSeedOtherHash) {
    const std::string a = HashLine(RunScript(kFight, 7));
    const std::string b = HashLine(RunScript(kFight, 7));
    const std::string c = HashLine(RunScript(kFight, 8));
    // If the script printed no hash, a and b would both be empty and the equality below would hold
    // without comparing anything.
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
}

// A line the runner does not understand is refused with its file and line, and nothing runs: the
// good first line below would count as passed if it did.
TEST(ScenarioRunner, RefusesWhatItDoesNotUnderstand) {
    // The message is matched from its start, right after "FAIL script:3: ", so a row may leave off
    // the end of a long one, as "seconds: seconds 1e+30" does.
    struct Case {
        const char* line;
        const char* message;
    };
    // Large times are refused at two stages. 1e12 seconds is a readable number, but at 1/60 s per
    // frame it means 6e13 frames, far above the limit of 1000000. 1e40 is beyond the largest
    // float, about 3.4e38, and is refused while the number is read.
    const Case cases[] = {
        {"bogus", "unknown command \"bogus\""},
        {"expect active GameManager yes", "expect active: expected true|false, got \"yes\""},
        {"toggle authorized 1", "toggle: expected on|off, got \"1\""},
        {"key press A", "key: expected down|up, got \"press\""},
        {"key down Up", "key: unknown key \"Up\""},
        {"key down a", "key: unknown key \"a\""},
        {"frames -5", "frames: a count cannot be negative, got -5"},
        {"frames 2x", "frames: expected a whole number, got \"2x\""},
        {"frames 99999999999", "frames: at most 1000000, got 99999999999"},
        {"frames 5 6", "frames: too many words (usage: frames N)"},
        {"seconds 1e12", "seconds: seconds 1e+12 at a frame time of 0.0166667 are more than 1000000 frames"},
        {"seconds 1e30", "seconds: seconds 1e+30"},
        {"seconds 1e40", "seconds: number out of range: 1e40"},
        {"seconds nan", "seconds: expected a number, got \"nan\""},
        {"seconds inf", "seconds: expected a number, got \"inf\""},
        {"seconds -1", "seconds: T cannot be negative, got -1"},
        {"frame-time -1", "frame-time: frame time must be above 0 and at most 1 seconds, got -1"},
        {"frame-time nan", "frame-time: expected a number, got \"nan\""},
        {"frame-time 0", "frame-time: frame time must be above 0"},
        {"log flush", "unknown log command \"flush\" (log clear)"},
        {"expect colour x", "unknown expect command \"colour\""},
        {"expect count-tag Coin -1", "expect count-tag: a count cannot be negative, got -1"},
        {"expect hash 12ab", "expect hash: expected 16 hex digits, got \"12ab\""},
        {"place Player 1", "place: usage: place OBJECT X Y [Z]"},
        {"dump", "usage: dump prefs|object"},
        {"seed -1", "seed: a count cannot be negative"},
        {"type usrname \"open", "unterminated quote"},
        {"expect log a\rb", "stray carriage return"},
    };
    for (const Case& c : cases) {
        // The line under test comes third and has no line break after it, so the last line of a
        // text must be read without one too.
        const std::string out =
            RunScript(std::string("prefs set int Money 5\nexpect prefs Money 5\n") + c.line);
        EXPECT_TRUE(Has(out, std::string("FAIL script:3: ") + c.message)) << c.line << "\n" << out;
        EXPECT_TRUE(Has(out, "0 passed, 1 failed")) << c.line << "\n" << out;
    }
}

// The runtime starts at the first command after seed, data-dir and backend: later ones could no
// longer take effect (the random source is drawn from, the store and the backend client are open).
TEST(ScenarioRunner, SetUpCommandsComeBeforeTheRun) {
    for (const char* late : {"seed 3", "data-dir /tmp/somewhere", "backend local"}) {
        const std::string out = RunScript(std::string("prefs set int Money 5\n") + late);
        EXPECT_TRUE(Has(out, std::string("FAIL script:2: ") +
                                 std::string(late).substr(0, std::string(late).find(' ')) +
                                 " must come before the first command that runs the game (line 1)"))
            << out;
    }
    EXPECT_TRUE(Has(RunScript("backend local\ndata-dir /tmp/somewhere"),
                    "FAIL script:2: data-dir must come before backend local"));
    // The frame time may change at any point.
    EXPECT_TRUE(Has(RunScript("scene empty\nframe-time 0.5\nseconds 1\n"), "0 passed, 0 failed"));
}

// The two scripts differ only in the data folder, so equal hashes show that its location does not
// enter the state hash. The `seed 7` line overrides the default seed of RunScript in both. The
// save file is looked for after the runner is gone: a folder named by the script is kept, unlike
// the one a runner makes for itself.
TEST(ScenarioRunner, SeedAndDataDirMeanTheSameBeforeAnyScene) {
    tests::TempDir dir;
    const std::string out =
        RunScript("seed 7\ndata-dir " + dir.path() + "\nprefs set int Money 5\n" + kFight);
    EXPECT_TRUE(std::filesystem::exists(dir.File("save.db"))) << out;
    EXPECT_EQ(HashLine(out), HashLine(RunScript(std::string("seed 7\nprefs set int Money 5\n") + kFight)));
}

TEST(ScenarioRunner, ARefusedFrameTimeIsNotApplied) {
    std::ostringstream out;
    ScenarioRunner runner(testing_support::GameContent(), {}, out);
    // All three texts go to the same runner, so a bad frame time that had been stored in spite of
    // the refusal would still be in force for the last one and change its frame count.
    EXPECT_FALSE(runner.RunText("frame-time -1"));
    EXPECT_FALSE(runner.RunText("frame-time nan"));
    runner.RunText("scene empty\nseconds 1");
    // The scene's first frame and one second of 1/60 s frames.
    EXPECT_EQ(runner.runtime().time().frameCount, 61u) << out.str();
}

// An array index is bounded like a count: a typo must not allocate gigabytes.
TEST(ScenarioRunner, AnArrayIndexHasAMaximum) {
    // 10000 is the first index above the limit and 9999 the last one allowed. A negative index is
    // refused differently, as a malformed field name and not as a number out of range. Each of the
    // three lines is reported, so a refused `set` does not stop the script.
    const std::string out = RunScript(
        "scene MainMenu\nset MenuManager DSGVO illegalChars[20000000] x\n"
        "set MenuManager DSGVO illegalChars[10000] x\nset MenuManager DSGVO illegalChars[-1] x\n");
    EXPECT_TRUE(Has(out, "FAIL script:2: set: DSGVO.illegalChars: index 20000000 above the largest, 9999"))
        << out;
    EXPECT_TRUE(Has(out, "FAIL script:3: set: DSGVO.illegalChars: index 10000 above the largest, 9999"))
        << out;
    EXPECT_TRUE(Has(out, "FAIL script:4: set: bad field illegalChars[-1]")) << out;
}

// A script's "set" reads a field as content does: what a content file would refuse, a script
// refuses with the same message; what content takes, a script takes.
TEST(ScenarioRunner, SetReadsAFieldAsContentDoes) {
    // In each row exactly one of refusal and shown is set: a refused value has nothing to read
    // back, and an accepted one must be read back.
    struct Case {
        const char* field;
        const char* value;
        const char* refusal;  // nullptr: accepted, and "expect field" reads it back as shown
        const char* shown;
    };
    // Each string holds the object, component and field words that `set` and `expect field` share,
    // so both commands are built from the same text.
    const char* sprite = "CategoriesSky Image sprite";
    const char* fill = "CategoriesSky Image fillAmount";
    const char* color = "CategoriesSky Image color";
    const char* tmpl = "MenuManager GUIManagerMenu adManagerTemplate";
    // The shown text can differ from the value given: a colour of three numbers gets an alpha of
    // 1, so "1 0 0.5" is read back as "1 0 0.5 1".
    const Case cases[] = {
        {sprite, "Nope/Sky", "Image.sprite: unknown sprite \"Nope/Sky\"", nullptr},
        {sprite, "World/Wolves/Far", nullptr, "World/Wolves/Far"},
        {sprite, "\"\"", nullptr, "\"\""},
        {tmpl, "NoSuch", "GUIManagerMenu.adManagerTemplate: unknown template \"NoSuch\"", nullptr},
        {tmpl, "CrossPromo", nullptr, "CrossPromo"},
        {fill, "inf", "Image.fillAmount: expected a number", nullptr},
        {fill, "+0.5", "Image.fillAmount: expected a number", nullptr},
        {fill, "0x1p-1", "Image.fillAmount: expected a number", nullptr},
        {fill, "0.5", nullptr, "0.5"},
        {color, "\"1 0 0x1\"", "Image.color: expected 3 or 4 numbers", nullptr},
        {color, "\"1 0 0.5\"", nullptr, "\"1 0 0.5 1\""},
    };
    std::string script = "scene MainMenu\n";
    for (const Case& c : cases) {
        script += std::string("set ") + c.field + " " + c.value + "\n";
        if (c.shown) script += std::string("expect field ") + c.field + " " + c.shown + "\n";
    }
    const std::string out = RunScript(script);
    int line = 1;
    for (const Case& c : cases) {
        const std::string at = "FAIL script:" + std::to_string(++line) + ": ";
        if (c.refusal) {
            EXPECT_TRUE(Has(out, at + "set: " + c.refusal)) << c.value << "\n" << out;
        } else {
            EXPECT_FALSE(Has(out, at)) << c.value << "\n" << out;
        }
        if (c.shown) {
            EXPECT_FALSE(Has(out, "FAIL script:" + std::to_string(++line) + ": ")) << c.value << "\n" << out;
        }
    }
    // The five passes are the read-backs of the accepted rows and the six failures the refused
    // ones. An accepted `set` adds to neither number.
    EXPECT_TRUE(Has(out, "5 passed, 6 failed")) << out;
}

TEST(ScenarioRunner, WindowsLineEndsAreLineEnds) {
    // The carriage return must go before the line is split into words, or the value would be "5\r"
    // instead of 5. Only one right before the line break is accepted: in the middle of a line it
    // is refused as stray.
    EXPECT_TRUE(Has(RunScript("prefs set int Money 5\r\nexpect prefs Money 5\r\n"), "1 passed, 0 failed"));
}

TEST(ScenarioRunner, AnEmptyScriptOrAFolderIsAnError) {
    tests::TempDir dir;
    // Both streams are temporaries, closed at the end of their statements, so the files are
    // complete on disk before a runner opens them. The second statement just creates a file of no
    // length.
    std::ofstream(dir.File("empty.scn")) << "# only a comment\n\n";
    std::ofstream(dir.File("nothing.scn"));
    for (const std::string& path :
         {dir.File("empty.scn"), dir.File("nothing.scn"), dir.path(), dir.File("absent.scn")}) {
        std::ostringstream out;
        ScenarioRunner runner(testing_support::GameContent(), {}, out);
        EXPECT_FALSE(runner.RunFile(path)) << path;
        // Only the path is checked here, since the reason that follows it may differ between an
        // empty script, a folder and a file that does not exist.
        EXPECT_TRUE(Has(out.str(), "FAIL " + path + ": ")) << out.str();
        EXPECT_TRUE(Has(out.str(), "0 passed, 1 failed")) << out.str();
    }
}

TEST(ScenarioRunner, AFreshDataFolderIsPrivateAndRemovedAtTheEnd) {
    // Declared outside the block so that the path outlives the runner, whose destruction at the
    // end of the block must remove the folder.
    std::string folder;
    {
        std::ostringstream out;
        ScenarioRunner runner(testing_support::GameContent(), {}, out);
        // A command that runs the game is needed first: it starts the runtime, which opens the
        // store and so creates save.db.
        runner.RunText("prefs set int Money 5");
        folder = runner.dataDir();
        ASSERT_TRUE(std::filesystem::exists(folder + "/save.db"));
        // The mask leaves the nine permission bits, which must be exactly 0700: full access for
        // the owner and none for group or others.
        EXPECT_EQ(std::filesystem::status(folder).permissions() & std::filesystem::perms::all,
                  std::filesystem::perms::owner_all);
    }
    EXPECT_FALSE(std::filesystem::exists(folder));
}

// The determinism check: an endless fight on the test fixtures' content (so that tuning the game's
// content does not move it) ends in this state hash in the dev, release and asan builds alike.
// When an intended change moves it, the new value goes here and the old one joins the list below
// with the change that moved it, so a later reader can tell an intended move from a drift.
constexpr const char* kPinnedFightHash = "ca29c32a5b476f2f";
// Earlier values, newest first:
//   60c629368a64f95f  before the menu, shop and ads work added reflected fields (Image.raycastTarget, the rig
//   slots)

TEST(ScenarioRunner, PinnedStateHashOfAFixtureFight) {
    std::vector<engine::ContentError> errors;
    std::shared_ptr<const engine::Content> content = engine::Content::Load(
        std::string(TOLLIVAR_SOURCE_DIR) + "/tests/fixtures/level", MakeTypeRegistry(), errors);
    // The first error is read only when the assertion fails, and then the list is not empty.
    ASSERT_TRUE(errors.empty()) << errors.front().ToString();
    const std::string fight = "seed 2026\nscene ArcEndlessSkeletons\nseconds 30\nexpect count-tag Coin 0\n";
    {
        std::ostringstream out;
        ScenarioRunner runner(content, {}, out);
        EXPECT_TRUE(runner.RunText(fight + "expect hash " + kPinnedFightHash)) << out.str();
        EXPECT_TRUE(Has(out.str(), "2 passed, 0 failed")) << out.str();
    }
    std::ostringstream out;
    ScenarioRunner runner(content, {}, out);
    // The wrong hash is given in capitals and comes back in small letters in the report: hex
    // digits are accepted in either case. The new runner shares the loaded content but must reach
    // the pinned hash again by itself.
    EXPECT_FALSE(runner.RunText(fight + "expect hash 0123456789ABCDEF"));
    EXPECT_TRUE(
        Has(out.str(), std::string("FAIL script:5: expected hash 0123456789abcdef, got ") + kPinnedFightHash))
        << out.str();
}

// The private code the backend issues is a secret: a report (a dump, a failed check) shows its
// length only, while the player's own label keeps showing it.
TEST(ScenarioRunner, DumpsAndFailuresHideThePrivateCode) {
    std::ostringstream out;
    ScenarioRunner runner(testing_support::GameContent(), WithBackend(), out);
    runner.RunText(std::string(kRegister) + R"(
dump object DBHandler
dump object privateCode
dump prefs
expect field DBHandler connPHP sqlData wrong
expect text privateCode wrong
expect prefs PrivateCode wrong
)");
    const std::string code = runner.runtime().prefs().GetString(KEY_PRIVATE_CODE);
    // The search below means something only for a code of some length: an empty string is found in
    // any text, and a very short one could turn up by chance.
    ASSERT_GE(code.size(), 8u) << out.str();
    const std::string report = out.str();
    EXPECT_FALSE(Has(report, code)) << report;
    EXPECT_TRUE(Has(report, "connPHP.sqlData = (hidden, " + std::to_string(code.size()) + " characters)"))
        << report;
    // In a label only the code itself is replaced and the words before it stay readable. A field
    // or pref that holds nothing but the code is replaced whole and shows its length.
    EXPECT_TRUE(Has(report, "Text.text = Private Code: (hidden)")) << report;
    EXPECT_TRUE(Has(report, "pref PrivateCode = text (hidden, ")) << report;
    EXPECT_TRUE(Has(report, "connPHP.sqlData = \"wrong\", got (hidden, ")) << report;
    EXPECT_TRUE(Has(report, "got \"Private Code: (hidden)\"")) << report;
    EXPECT_TRUE(Has(report, "expected prefs PrivateCode = \"wrong\", got (hidden, ")) << report;
    // The one pass is the `expect prefs UsernameIsSet 1` that ends the registration script. The
    // three failures are the comparisons with "wrong", made to bring the real value into the
    // report.
    EXPECT_TRUE(Has(report, "1 passed, 3 failed")) << report;
    // What the player sees is left as it is.
    EXPECT_EQ(runner.runtime().FindPath("privateCode")->GetComponent<engine::Text>()->text,
              "Private Code: " + code);
}

// Every registration gets another private code; the play, and so the hash, is the same.
TEST(ScenarioRunner, TheDemoEndsInTheSameHashOnEveryRun) {
    std::ifstream in(std::string(TOLLIVAR_SOURCE_DIR) + "/content/demo/demo.scn");
    std::stringstream demo;
    demo << in.rdbuf();
    std::string hashes[2];
    // Each round has its own runner and registers a new player, so the private code differs while
    // the hash has to stay the same.
    for (auto& hash : hashes) {
        std::ostringstream out;
        ScenarioRunner runner(testing_support::GameContent(), WithBackend(), out);
        EXPECT_TRUE(runner.RunText(demo.str(), "demo.scn")) << out.str();
        hash = HashLine(out.str());
    }
    // Two runs that printed no hash would otherwise count as equal.
    ASSERT_FALSE(hashes[0].empty());
    EXPECT_EQ(hashes[0], hashes[1]);
}

TEST(ScenarioRunner, SecondCopyOnTheSameDataFolderIsRefusedAtOnce) {
    tests::TempDir dir;
    // Neither saves nor run exists yet, so the runner has to create both levels.
    const std::string data = dir.File("saves/run");
    RunOptions options;
    options.dataDir = data;
    std::ostringstream firstOut, secondOut;
    ScenarioRunner first(testing_support::GameContent(), options, firstOut);
    // With this umask a folder made with the usual mode 0777 would end up as 0755, so finding 0700
    // below shows that the runner sets the mode itself. The umask belongs to the whole process and
    // must be put back. That is why the check in between is an EXPECT, which goes on after a
    // failure where an ASSERT would leave the test.
    const mode_t umask = ::umask(022);
    EXPECT_TRUE(first.RunText("prefs set int Money 1\n")) << firstOut.str();
    ::umask(umask);
    // Made owner-only like the default folder, whatever the umask.
    for (const std::string& folder : {dir.File("saves"), data}) {
        struct stat st {};
        ASSERT_EQ(::stat(folder.c_str(), &st), 0) << folder;
        EXPECT_EQ(st.st_mode & 0777, 0700u) << folder;
    }

    // The first runner must stay alive here, as it holds the lock. Both runners live in this
    // process, so the lock has to work within one process too, and the process named in the
    // message is this one.
    ScenarioRunner second(testing_support::GameContent(), options, secondOut);
    EXPECT_FALSE(second.RunText("prefs set int Money 2\nexpect prefs Money 2\n"));
    EXPECT_EQ(secondOut.str(), "FAIL script:1: the data folder " + data +
                                   " is in use by another copy of the game (process " +
                                   std::to_string(::getpid()) + ")\n0 passed, 1 failed\n");
    // The first copy still works and reads its own 1, so the refused script's 2 did not reach the
    // shared store.
    EXPECT_TRUE(first.RunText("expect prefs Money 1\n")) << firstOut.str();
}

TEST(ScenarioRunner, FreshTemporaryFolderIsLockedToo) {
    std::ostringstream out;
    ScenarioRunner runner(testing_support::GameContent(), RunOptions{}, out);
    // No script has run yet: asking for the runtime is enough to have a data folder, already
    // locked.
    const std::string data = runner.runtime().Setting("dataDir");
    ASSERT_FALSE(data.empty());
    std::string reason;
    // Acquire gives null when the folder is taken and puts the explanation in reason.
    EXPECT_EQ(engine::DataDirLock::Acquire(data, reason), nullptr);
    EXPECT_NE(reason.find("in use by another copy of the game"), std::string::npos) << reason;
}

// Values a script cannot hold are refused with file and line, and nothing is changed: they were
// once wrapped (lvl 4294967298 stored 2, 99999999999 became 1215752191), read as false (`yes`), or
// allocated 20 million strings.
TEST(ScenarioRunner, ValuesOutOfRangeOrMalformedAreRefusedAndChangeNothing) {
    const std::string out = RunScript(R"(scene MainMenu
set MenuManager DSGVO illegalChars[20000000] x
set MenuManager DSGVO illegalChars[9999] x
expect field MenuManager DSGVO illegalChars[9999] x
prefs set int k 99999999999
prefs set float f 1e300
prefs set float g nan
scene Level1Skeletons
set Player Character lvl 7
set Player Character tutorial true
set Player Character lvl 4294967298
set Player Character tutorial yes
call Player Character setTutorialMode yes
call Player Character getHitted 99999999999
expect field Player Character lvl 7
expect field Player Character tutorial true
expect prefs k absent
expect prefs f absent
)");
    // Each expected text ends with a line break, so the message must match to its end and nothing
    // may follow the refused value.
    for (const char* line : {
             "FAIL script:2: set: DSGVO.illegalChars: index 20000000 above the largest, 9999\n",
             "FAIL script:5: prefs set: k: expected an integer from -2147483648 to 2147483647, got "
             "99999999999\n",
             "FAIL script:6: prefs set: f: expected a number from -3.4e38 to 3.4e38, got 1e300\n",
             "FAIL script:7: prefs set: g: expected a number from -3.4e38 to 3.4e38, got nan\n",
             "FAIL script:11: set: Character.lvl: expected an integer from -2147483648 to 2147483647, "
             "got "
             "4294967298\n",
             "FAIL script:12: set: Character.tutorial: expected true or false, got yes\n",
             "FAIL script:13: call: argument of Character.setTutorialMode: expected true or false, got "
             "yes\n",
             "FAIL script:14: call: argument of Character.getHitted: expected an integer from "
             "-2147483648 to "
             "2147483647, got 99999999999\n",
         })
        EXPECT_NE(out.find(line), std::string::npos) << line << "\nin:\n" << out;
    // The passes are index 9999 read back, the two Character fields and the two absent prefs. The
    // failures are the eight lines listed above.
    EXPECT_NE(out.find("5 passed, 8 failed"), std::string::npos) << out;
}

// Content and scripts refuse the same value with the same words.
TEST(ScenarioRunner, ContentAndScriptsRefuseAValueAlike) {
    tests::TempDir dir;
    std::filesystem::create_directories(dir.File("scenes"));
    std::filesystem::create_directories(dir.File("templates"));
    // The button's target is the object itself, which does carry a Character, so the operation can
    // be resolved and just the two numbers are left to refuse: one in a field, one as the argument
    // of an operation.
    std::ofstream(dir.File("scenes/S.json")) << R"({"objects":[{"name":"P","components":[
        {"type":"Character","lvl":4294967298},
        {"type":"Button","onClick":[{"target":{"ref":"P"},"component":"Character","operation":"getHitted","arg":4294967298}]}]}]})";
    std::vector<engine::ContentError> errors;
    // The loaded content is not kept, since only the errors matter. They are joined below as
    // "field: message", the form a script's report uses after the command name.
    engine::Content::Load(dir.path(), MakeTypeRegistry(), errors);
    std::vector<std::string> content;
    for (const auto& e : errors) content.push_back(e.field + ": " + e.message);

    const std::string script = RunScript(
        "scene Level1Skeletons\nset Player Character lvl 4294967298\ncall Player Character getHitted "
        "4294967298\n");
    const std::string number = "expected an integer from -2147483648 to 2147483647, got 4294967298";
    // A content error must equal the expected text as a whole. In the script's report it is
    // searched for, because file, line and command name stand in front of it.
    EXPECT_NE(std::find(content.begin(), content.end(), "Character.lvl: " + number), content.end());
    EXPECT_NE(script.find("set: Character.lvl: " + number), std::string::npos) << script;
    EXPECT_NE(std::find(content.begin(), content.end(),
                        "Button.onClick: argument of Character.getHitted: " + number),
              content.end());
    EXPECT_NE(script.find("call: argument of Character.getHitted: " + number), std::string::npos) << script;
}

}  // namespace game
