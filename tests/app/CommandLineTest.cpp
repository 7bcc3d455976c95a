#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/CommandLine.h"
#include "support/TempDir.h"

extern char** environ;

namespace game {

namespace {

CommandLine Parse(std::vector<std::string> args) {
    return ParseCommandLine(args, {});
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A process of the built binary, its output in files of a temp folder.
class Process {
public:
    Process(const std::vector<std::string>& args, const tests::TempDir& dir,
            const std::vector<std::string>& env = {})
        : _out(dir.File("stdout")), _err(dir.File("stderr")) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, _out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, _err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        std::vector<std::string> all = {TOLLIVAR_BIN};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> environment = env;
        for (char** e = environ; *e; ++e) environment.push_back(*e);
        std::vector<char*> envp;
        for (auto& e : environment) envp.push_back(e.data());
        envp.push_back(nullptr);
        EXPECT_EQ(posix_spawn(&_pid, TOLLIVAR_BIN, &actions, nullptr, argv.data(), envp.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Process() {
        if (_pid > 0) {
            kill(_pid, SIGKILL);
            Wait();
        }
    }
    pid_t pid() const { return _pid; }
    int Wait() {
        waitpid(_pid, &_status, 0);
        _pid = -1;
        return _status;
    }
    std::string out() const { return ReadAll(_out); }
    std::string err() const { return ReadAll(_err); }

private:
    pid_t _pid = -1;
    int _status = 0;
    std::string _out, _err;
};

struct Result {
    int code;
    std::string out, err;
};

Result RunBinary(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
    tests::TempDir dir;
    Process p(args, dir, env);
    const int status = p.Wait();
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), p.out(), p.err()};
}

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

}  // namespace

TEST(CommandLine, ReadsEveryOptionAndRefusesWhatItDoesNotKnow) {
    const CommandLine cl =
        Parse({"--headless", "--script", "a.scn", "--content=c", "--data-dir", "d", "--seed",
               "18446744073709551615", "--backend", "http://h", "--backend-bin", "b", "--ad-game-id", "g"});
    ASSERT_EQ(cl.error, "");
    EXPECT_EQ(cl.action, CommandLine::Action::Headless);
    EXPECT_EQ(cl.script, "a.scn");
    EXPECT_EQ(cl.contentDir, "c");
    EXPECT_EQ(cl.runner.dataDir, "d");
    EXPECT_EQ(cl.runner.seed, 18446744073709551615ull);
    EXPECT_EQ(cl.runner.backendUrl, "http://h");
    EXPECT_EQ(cl.runner.backendBinary, "b");
    EXPECT_EQ(cl.runner.adGameId, "g");

    const CommandLine bot = Parse({"--headless", "--autoplay", "Level5Skeletons", "--runs=7", "--seed", "3"});
    ASSERT_EQ(bot.error, "");
    EXPECT_EQ(bot.action, CommandLine::Action::Autoplay);
    EXPECT_EQ(bot.autoplay, "Level5Skeletons");
    EXPECT_EQ(bot.runs, 7u);
    EXPECT_EQ(bot.skill, "");
    EXPECT_EQ(Parse({"--headless", "--autoplay", "L", "--skill", "novice"}).skill, "novice");
    const CommandLine career = Parse({"--headless", "--career", "Wolves", "--stages", "3"});
    EXPECT_EQ(career.action, CommandLine::Action::Career);
    EXPECT_EQ(career.stages, 3u);
    EXPECT_EQ(Parse({"--replay", "r.rpl"}).action, CommandLine::Action::Replay);
    EXPECT_EQ(Parse({"--headless", "--script", "a", "--record", "r"}).runner.record, "r");

    struct Case {
        std::vector<std::string> args;
        const char* error;
    };
    const Case cases[] = {
        {{"--x"}, "unknown option --x"},
        {{"stray"}, "unexpected argument stray"},
        {{"--seed", "abc"}, "--seed: expected a whole number, got \"abc\""},
        {{"--seed", "-1"}, "--seed: a count cannot be negative, got -1"},
        {{"--seed", "18446744073709551616"},
         "--seed: at most 18446744073709551615, got 18446744073709551616"},
        {{"--seed=5x"}, "--seed: expected a whole number, got \"5x\""},
        {{"--seed"}, "option --seed needs a value"},
        {{"--content="}, "option --content needs a value"},
        {{"--headless=yes"}, "option --headless takes no value"},
        {{"--headless"}, "--headless needs --script FILE"},
        {{"--headless", "--script", "a", "--check-content"}, "choose one of"},
        {{"--headless", "--script", "a", "--autoplay", "Level1Skeletons"},
         "choose one of --script, --autoplay"},
        {{"--autoplay", "Level1Skeletons"}, "--autoplay runs with --headless"},
        {{"--headless", "--autoplay", "L", "--runs", "0"}, "--runs: expected at least 1"},
        {{"--headless", "--script", "a", "--runs", "2"}, "--runs goes with --autoplay"},
        {{"--headless", "--autoplay", "L", "--stages", "3"}, "--stages goes with --career"},
        {{"--headless", "--career", "Skeletons", "--record", "r"},
         "--record goes with the window, --script or --autoplay"},
        {{"--headless", "--autoplay", "L", "--runs", "2", "--record", "r"}, "--record holds one run"},
        {{"--replay", "r", "--record", "s"}, "--record goes with"},
        {{"--script", "a", "--screenshot", "s.png"}, "choose one of"},
        {{"--headless", "--career", "Skeletons", "--skill", "pro"},
         "--skill: expected novice, casual or expert, got \"pro\""},
        {{"--headless", "--script", "a", "--skill", "casual"}, "--skill goes with --autoplay or --career"},
        {{"--window", "800"}, "--window: expected WIDTHxHEIGHT"},
        {{"--window", "100x50"}, "at least 160x90"},
        {{"--frames", "0"}, "--frames: at least 1"},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(Has(Parse(c.args).error, c.error)) << c.args[0] << ": " << Parse(c.args).error;

    // A script without --headless runs the same way, shown in the window; the desktop options.
    const CommandLine windowed = Parse({"--script", "a.scn"});
    EXPECT_EQ(windowed.error, "");
    EXPECT_EQ(windowed.action, CommandLine::Action::Headless);
    EXPECT_FALSE(windowed.headless);
    const CommandLine shot = Parse({"--screenshot", "s.png", "--scene", "Level1Wolves", "--frames", "30",
                                    "--window", "1920x1080", "--fullscreen"});
    ASSERT_EQ(shot.error, "");
    EXPECT_EQ(shot.action, CommandLine::Action::Screenshot);
    EXPECT_EQ(shot.scene, "Level1Wolves");
    EXPECT_EQ(shot.frames, 30);
    EXPECT_EQ(shot.windowWidth, 1920);
    EXPECT_EQ(shot.windowHeight, 1080);
    EXPECT_TRUE(shot.fullscreen);
    EXPECT_EQ(Parse({}).action, CommandLine::Action::Game);
    EXPECT_EQ(Parse({"--record", "r.replay"}).error, "") << "the window's play can be recorded";
}

// Every option is documented where a user looks: --help and the README.
TEST(CommandLine, EveryOptionIsInTheHelpAndTheReadme) {
    const std::string readme = ReadAll(std::string(TOLLIVAR_SOURCE_DIR) + "/README.md");
    for (const std::string& option : OptionNames()) {
        EXPECT_TRUE(Has(Usage(), option + " ") || Has(Usage(), option + ",")) << option;
        EXPECT_TRUE(Has(readme, "`" + option)) << option;
    }
}

TEST(CommandLine, TheBinaryAnswersAsUsersExpect) {
    const Result help = RunBinary({"--help"});
    EXPECT_EQ(help.code, 0);
    EXPECT_TRUE(Has(help.out, "--ad-game-id")) << help.out;
    EXPECT_EQ(help.err, "");
    const Result version = RunBinary({"--version"});
    EXPECT_EQ(version.code, 0);
    EXPECT_TRUE(Has(version.out, "tollivar ")) << version.out;
    const Result unknown = RunBinary({"--x"});
    EXPECT_EQ(unknown.code, 2);
    EXPECT_TRUE(Has(unknown.err, "unknown option --x")) << unknown.err;
    const Result seed = RunBinary({"--seed", "abc", "--check-content"});
    EXPECT_EQ(seed.code, 2);
    EXPECT_TRUE(Has(seed.err, "--seed: expected a whole number")) << seed.err;
    const Result dataDir = RunBinary({"--print-data-dir"}, {"XDG_DATA_HOME=/xdg"});
    EXPECT_EQ(dataDir.code, 0);
    EXPECT_EQ(dataDir.out, "/xdg/tollivar\n");
}

TEST(CommandLine, AMissingContentFolderIsOneError) {
    const Result r = RunBinary({"--check-content", "--content", "/nonexistent/content"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "/nonexistent/content: no content folder\n0 scenes, 0 templates, 1 error\n");
}

// A stopped run still cleans up: its temporary folder goes, and so does the backend it started.
TEST(CommandLine, SigtermStopsAHeadlessRunAndItsBackendAndRemovesItsFolder) {
    tests::TempDir dir, tmp;
    std::ofstream(dir.File("long.scn")) << "backend local\nscene empty\nhash\n";
    for (int i = 0; i < 100; ++i) std::ofstream(dir.File("long.scn"), std::ios::app) << "frames 1000000\n";
    Process p({"--headless", "--script", dir.File("long.scn"), "--content", TOLLIVAR_CONTENT_DIR,
               "--backend-bin", TOLLIVAR_BACKEND_BIN},
              dir, {"TMPDIR=" + tmp.path()});
    // The run is under way once it has printed its hash.
    for (int i = 0; i < 500 && !Has(p.out(), "hash "); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(Has(p.out(), "hash ")) << p.err();
    // The backend is the runner's child.
    pid_t backend = -1;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string pid, name, state;
        pid_t parent = 0;
        if (stat >> pid >> name >> state >> parent && parent == p.pid()) backend = std::stoi(pid);
    }
    ASSERT_GT(backend, 0);
    ASSERT_FALSE(std::filesystem::is_empty(tmp.path()));
    kill(p.pid(), SIGTERM);
    const int status = p.Wait();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_TRUE(Has(p.out(), "stopped by a signal")) << p.out();
    EXPECT_TRUE(std::filesystem::is_empty(tmp.path()));
    // Gone, not merely orphaned.
    EXPECT_NE(kill(backend, 0), 0);
}

}  // namespace game
