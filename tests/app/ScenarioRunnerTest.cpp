#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/ScenarioRunner.h"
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
    for (const char* line : {
             "FAIL script:2: set: DSGVO.illegalChars: index 20000000 above the largest, 9999\n",
             "FAIL script:5: prefs: k: expected an integer from -2147483648 to 2147483647, got 99999999999\n",
             "FAIL script:6: prefs: f: expected a number from -3.4e38 to 3.4e38, got 1e300\n",
             "FAIL script:7: prefs: g: expected a number from -3.4e38 to 3.4e38, got nan\n",
             "FAIL script:11: set: Character.lvl: expected an integer from -2147483648 to 2147483647, got "
             "4294967298\n",
             "FAIL script:12: set: Character.tutorial: expected true or false, got yes\n",
             "FAIL script:13: call: argument of Character.setTutorialMode: expected true or false, got yes\n",
             "FAIL script:14: call: argument of Character.getHitted: expected an integer from -2147483648 to "
             "2147483647, got 99999999999\n",
         })
        EXPECT_NE(out.find(line), std::string::npos) << line << "\nin:\n" << out;
    EXPECT_NE(out.find("5 passed, 8 failed"), std::string::npos) << out;
}

// Content and scripts refuse the same value with the same words.
TEST(ScenarioRunner, ContentAndScriptsRefuseAValueAlike) {
    tests::TempDir dir;
    std::filesystem::create_directories(dir.File("scenes"));
    std::filesystem::create_directories(dir.File("templates"));
    std::ofstream(dir.File("scenes/S.json")) << R"({"objects":[{"name":"P","components":[
        {"type":"Character","lvl":4294967298},
        {"type":"Button","onClick":[{"target":{"ref":"P"},"component":"Character","operation":"getHitted","arg":4294967298}]}]}]})";
    std::vector<engine::ContentError> errors;
    engine::Content::Load(dir.path(), MakeTypeRegistry(), errors);
    std::vector<std::string> content;
    for (const auto& e : errors) content.push_back(e.field + ": " + e.message);

    const std::string script = RunScript(
        "scene Level1Skeletons\nset Player Character lvl 4294967298\ncall Player Character getHitted "
        "4294967298\n");
    const std::string number = "expected an integer from -2147483648 to 2147483647, got 4294967298";
    EXPECT_NE(std::find(content.begin(), content.end(), "Character.lvl: " + number), content.end());
    EXPECT_NE(script.find("set: Character.lvl: " + number), std::string::npos) << script;
    EXPECT_NE(std::find(content.begin(), content.end(),
                        "Button.onClick: argument of Character.getHitted: " + number),
              content.end());
    EXPECT_NE(script.find("call: argument of Character.getHitted: " + number), std::string::npos) << script;
}

}  // namespace game
