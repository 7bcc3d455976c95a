/*
 * Checks which links an opener accepts and how an accepted one reaches the program that opens it.
 * The first test runs a table of links through the static filter, then sends one good and one bad
 * link through a recording opener, which sorts them into opened and refused. The second uses a
 * real shell script as the opener program and reads back the arguments that script was given.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/urls/RecordingUrlOpener.h"
#include "platform/urls/SystemUrlOpener.h"
#include "support/TempDir.h"

namespace engine {
namespace {

TEST(UrlOpenerTest, OnlyHttpAndHttpsLinksWithAHost) {
    const struct {
        const char* url;
        bool allowed;
    } cases[] = {
        {"https://play.example.com/store/apps/details?id=a.b", true},
        {"HTTP://example.com", true},
        {"https://user@example.com:8443/x#y", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"intent://x", false},
        {"-https://example.com", false},
        {"https://", false},
        {"https:///path", false},
        {"https://:80/", false},
        {"https://example.com/a b", false},
        {"https://example.com/\n--help", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(UrlOpener::Allowed(c.url), c.allowed) << c.url;
    RecordingUrlOpener recorder;
    EXPECT_TRUE(recorder.Open("https://example.com"));
    EXPECT_FALSE(recorder.Open("file:///etc/passwd"));
    EXPECT_EQ(recorder.opened(), std::vector<std::string>{"https://example.com"});
    EXPECT_EQ(recorder.refused(), std::vector<std::string>{"file:///etc/passwd"});
}

// The opener gets the URL as one argument, untouched by any shell.
TEST(UrlOpenerTest, TheSystemOpenerStartsTheProgramWithTheUrlAsItsArgument) {
    tests::TempDir dir;
    const std::string script = dir.File("opener.sh");
    const std::string out = dir.File("argv.txt");
    {
        std::ofstream s(script);
        // The script writes under a .part name and renames it when done, so the wait below, which
        // only looks for the final name, can't read a half-written file.
        s << "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '" << out << ".part' && mv '" << out << ".part' '"
          << out << "'\n";
    }
    chmod(script.c_str(), 0700);
    SystemUrlOpener opener(script);
    // A shell would run the $(...) and the backquotes and would split the text at & and ;, so the
    // count of 1 and the unchanged URL show that none parsed it.
    const std::string url = "https://example.com/?q=$(touch%20pwned)&x=`id`;echo";
    ASSERT_TRUE(opener.Open(url));
    // The file may not exist yet when Open returns, so this polls up to 500 times 10 ms, about
    // five seconds.
    for (int i = 0; i < 500 && !std::filesystem::exists(out); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(out);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "1|" + url);
    EXPECT_FALSE(opener.Open("file:///etc/passwd"));
    EXPECT_FALSE(SystemUrlOpener(dir.File("no-such-program")).Open("https://example.com"));
}

}  // namespace
}  // namespace engine
