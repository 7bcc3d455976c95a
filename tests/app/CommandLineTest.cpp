#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

#include "app/CommandLine.h"
#include "platform/base/DataDir.h"
#include "platform/base/Log.h"
#include "platform/store/SqliteSaveStore.h"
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

// A process that has ended and is not merely waiting to be reaped.
bool Alive(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string id, name, state;
    return static_cast<bool>(stat >> id >> name >> state) && state != "Z" && state != "X";
}

// The direct children of a process.
std::vector<pid_t> ChildrenOf(pid_t parent) {
    std::vector<pid_t> children;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string pid, name, state;
        pid_t ppid = 0;
        if (stat >> pid >> name >> state >> ppid && ppid == parent) children.push_back(std::stoi(pid));
    }
    return children;
}

// A headless run of hours with its local backend, under way (it has printed its hash); the
// backend is its only child.
void StartLongRunWithBackend(const tests::TempDir& dir, const std::vector<std::string>& env,
                             std::optional<Process>& p, pid_t& backend) {
    std::ofstream(dir.File("long.scn")) << "backend local\nscene empty\nhash\n";
    for (int i = 0; i < 100; ++i) std::ofstream(dir.File("long.scn"), std::ios::app) << "frames 1000000\n";
    p.emplace(std::vector<std::string>{"--headless", "--script", dir.File("long.scn"), "--content",
                                       TOLLIVAR_CONTENT_DIR, "--backend-bin", TOLLIVAR_BACKEND_BIN},
              dir, env);
    for (int i = 0; i < 500 && !Has(p->out(), "hash "); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(Has(p->out(), "hash ")) << p->err();
    const std::vector<pid_t> children = ChildrenOf(p->pid());
    ASSERT_EQ(children.size(), 1u);
    backend = children[0];
}

// A save file the game has made, in a folder of its own.
void MakeSave(const std::string& dataDir) {
    std::filesystem::create_directories(dataDir);
    engine::Log log;
    log.SetEcho(false);
    auto store = engine::SqliteSaveStore::Open(dataDir + "/save.db", log);
    ASSERT_NE(store, nullptr);
    store->SetInt("Money", 1);
}

// A run that sets a few keys on a data folder whose save file does not take them: it ends
// normally and says how many changes are lost (an address check build catches a write into freed
// memory on the way out).
void ExpectUnsavedChangesReported(const tests::TempDir& dir, const std::string& dataDir,
                                  const std::string& script) {
    std::ofstream(dir.File("set.scn")) << script;
    const Result r = RunBinary({"--headless", "--script", dir.File("set.scn"), "--data-dir", dataDir,
                                "--content", TOLLIVAR_CONTENT_DIR});
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_FALSE(Has(r.err, "AddressSanitizer")) << r.err;
    EXPECT_TRUE(Has(r.out, "save store: ")) << r.out;
    EXPECT_TRUE(Has(r.out, " could not be saved to " + dataDir + "/save.db")) << r.out;
    EXPECT_TRUE(Has(r.err, " could not be saved to " + dataDir + "/save.db")) << "the log line: " << r.err;
}

// A small file system of its own, unmounted whatever the test does.
class SmallDisk {
public:
    SmallDisk(const std::string& path, const char* size) : _path(path) {
        std::filesystem::create_directories(path);
        const std::string options = std::string("size=") + size + ",mode=0700";
        if (::mount("tmpfs", path.c_str(), "tmpfs", 0, options.c_str()) == 0)
            _mounted = true;
        else
            _error = std::strerror(errno);
    }
    ~SmallDisk() {
        if (_mounted) ::umount2(_path.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    bool mounted() const { return _mounted; }
    const std::string& error() const { return _error; }

private:
    std::string _path;
    bool _mounted = false;
    std::string _error;
};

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

// The options a list names: every word starting with "-" in its first column, up to the first
// blank of each ("--seed N" names --seed).
std::set<std::string> NamedOptions(const std::vector<std::string>& firstColumns) {
    std::set<std::string> names;
    for (const std::string& column : firstColumns) {
        std::istringstream words(column);
        std::string word;
        while (words >> word) {
            word.erase(std::remove_if(word.begin(), word.end(), [](char c) { return c == '`' || c == ','; }),
                       word.end());
            if (word.rfind("-", 0) == 0) names.insert(word);
        }
    }
    return names;
}

// Every option is documented where a user looks, --help and the README's list, and neither names
// an option the game does not read.
TEST(CommandLine, TheHelpAndTheReadmeListExactlyTheOptions) {
    const std::set<std::string> options(OptionNames().begin(), OptionNames().end());
    std::vector<std::string> help;
    std::istringstream usage(Usage());
    for (std::string line; std::getline(usage, line);)
        if (line.rfind("  -", 0) == 0) help.push_back(line.substr(0, line.find("  ", 2)));
    EXPECT_EQ(NamedOptions(help), options);

    // The first column of the option table in the README's command-line section; a value's word
    // ("FILE") is no option, so only the "-" words count.
    std::vector<std::string> readme;
    std::istringstream text(ReadAll(std::string(TOLLIVAR_SOURCE_DIR) + "/README.md"));
    bool inSection = false;
    for (std::string line; std::getline(text, line);) {
        if (line.rfind("## ", 0) == 0) inSection = line == "## Command line";
        if (inSection && line.rfind("| `-", 0) == 0) readme.push_back(line.substr(1, line.find(" |", 1)));
    }
    EXPECT_EQ(NamedOptions(readme), options);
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
    std::optional<Process> p;
    pid_t backend = -1;
    ASSERT_NO_FATAL_FAILURE(StartLongRunWithBackend(dir, {"TMPDIR=" + tmp.path()}, p, backend));
    ASSERT_FALSE(std::filesystem::is_empty(tmp.path()));
    kill(p->pid(), SIGTERM);
    const int status = p->Wait();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_TRUE(Has(p->out(), "stopped by a signal")) << p->out();
    EXPECT_TRUE(std::filesystem::is_empty(tmp.path()));
    // Gone, not merely orphaned.
    EXPECT_NE(kill(backend, 0), 0);
}

// The bot on a player's data folder: the career plays on it and keeps it, with the local
// backend's files in its backend/, so the window opens its progress; a folder that another copy
// holds stops the career and the autoplay with the lock's message, as a script is stopped.
TEST(CommandLine, TheBotPlaysOnTheDataFolderItIsGivenOrSaysItIsInUse) {
    tests::TempDir dir;
    const std::string data = dir.File("saves");
    auto with = [&](std::vector<std::string> args) {
        for (const char* a :
             {"--headless", "--content", TOLLIVAR_CONTENT_DIR, "--backend-bin", TOLLIVAR_BACKEND_BIN})
            args.push_back(a);
        args.insert(args.end(), {"--data-dir", data});
        return args;
    };
    const Result career = RunBinary(with({"--career", "Skeletons", "--stages", "1"}));
    ASSERT_EQ(career.code, 0) << career.out << career.err;
    EXPECT_TRUE(std::filesystem::exists(data + "/backend/backend.db"));
    {
        engine::Log log;
        log.SetEcho(false);
        auto store = engine::SqliteSaveStore::Open(data + "/save.db", log);
        ASSERT_NE(store, nullptr);
        EXPECT_EQ(store->GetString("USRNM"), "bot");
        EXPECT_EQ(store->GetInt("HighestStage0"), 2);
    }

    std::string reason;
    auto lock = engine::DataDirLock::Acquire(data, reason);
    ASSERT_NE(lock, nullptr) << reason;
    const std::string inUse = "the data folder " + data + " is in use by another copy of the game (process " +
                              std::to_string(::getpid()) + ")";
    for (const auto& args : {with({"--autoplay", "Level1Skeletons"}), with({"--career", "Skeletons"})}) {
        const Result r = RunBinary(args);
        EXPECT_EQ(r.code, 1) << args[0] << ": " << r.err;
        EXPECT_TRUE(Has(r.err, inUse)) << args[0] << ": " << r.err;
    }
}

TEST(CommandLine, ChangesASaveFileLockedByAnotherProgramRefusesAreReportedAtTheEnd) {
    tests::TempDir dir;
    const std::string dataDir = dir.File("data");
    MakeSave(dataDir);
    // Another program holds the file's write lock for the whole run.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((dataDir + "/save.db").c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    ExpectUnsavedChangesReported(dir, dataDir, "prefs set int Money 5\nprefs set int XP 7\n");
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
}

TEST(CommandLine, ChangesAFullDiskRefusesAreReportedAtTheEnd) {
    tests::TempDir dir;
    const std::string dataDir = dir.File("disk");
    SmallDisk disk(dataDir, "256k");
    if (!disk.mounted()) GTEST_SKIP() << "cannot mount a small tmpfs here (" << disk.error() << ")";
    // Far more than the disk holds: the file takes the first ones, then no more.
    std::string script;
    for (int i = 0; i < 40; ++i)
        script += "prefs set text Key" + std::to_string(i) + " " + std::string(16000, 'x') + "\n";
    ExpectUnsavedChangesReported(dir, dataDir, script);
}

// The game's own end cannot stop its backend when the game is killed: the server goes anyway.
TEST(CommandLine, TheLocalBackendEndsWhenTheGameIsKilled) {
    tests::TempDir dir;
    std::optional<Process> p;
    pid_t backend = -1;
    ASSERT_NO_FATAL_FAILURE(StartLongRunWithBackend(dir, {}, p, backend));
    ASSERT_TRUE(Alive(backend));
    kill(p->pid(), SIGKILL);
    const int status = p->Wait();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    // The kernel tells the server at once; it may take a moment to close.
    for (int i = 0; i < 500 && Alive(backend); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(Alive(backend)) << "backend " << backend << " outlived the game";
    if (Alive(backend)) kill(backend, SIGKILL);
}

// A replay is stopped as a script is: before its next frame, cleaned up, ended by the signal.
TEST(CommandLine, SigtermStopsAReplay) {
    tests::TempDir dir, tmp;
    {
        std::ofstream replay(dir.File("long.rpl"));
        replay << "tollivar-replay 1\nseed 1\nscene \"\"\n";
        for (int i = 0; i < 100; ++i) replay << "frame 0.0166666675 x1000000\n";
        replay << "end 0000000000000000\n";
    }
    Process p({"--headless", "--replay", dir.File("long.rpl"), "--content", TOLLIVAR_CONTENT_DIR}, dir,
              {"TMPDIR=" + tmp.path()});
    // Under way once its temporary store is there.
    for (int i = 0; i < 500 && std::filesystem::is_empty(tmp.path()); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_FALSE(std::filesystem::is_empty(tmp.path())) << p.out() << p.err();
    kill(p.pid(), SIGTERM);
    const int status = p.Wait();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status << p.out();
    EXPECT_TRUE(Has(p.out(), "stopped by a signal")) << p.out();
    EXPECT_TRUE(std::filesystem::is_empty(tmp.path()));
}

// Without a display SDL would open the window on a driver that draws nowhere, and the game would
// run unseen at full cost: it says so and what to run instead. A script shown in the window runs
// on unseen; a video driver named in SDL_VIDEODRIVER is still tried.
TEST(CommandLine, WithoutADisplayTheWindowIsNotOpenedAndTheGameSaysWhatToRunInstead) {
    const std::vector<std::string> noDisplay = {
        "DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=", "SDL_AUDIODRIVER=dummy"};
    // A bounded wait: the old game ran on without end here.
    auto finish = [](Process& p) {
        for (int i = 0; i < 1500; ++i) {
            int status = 0;
            if (waitpid(p.pid(), &status, WNOHANG) == p.pid())
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -2;  // still running after 30 s; the Process ends it
    };
    {
        tests::TempDir dir, data;
        Process game({"--data-dir", data.path(), "--content", TOLLIVAR_CONTENT_DIR}, dir, noDisplay);
        EXPECT_EQ(finish(game), 1);
        for (const char* named : {"no display", "--headless", "--screenshot", "scripts/play --demo"})
            EXPECT_TRUE(Has(game.err(), named)) << named << " in " << game.err();
    }
    {
        tests::TempDir dir;
        std::ofstream(dir.File("short.scn")) << "scene empty\nframes 3\nhash\n";
        Process script({"--script", dir.File("short.scn"), "--content", TOLLIVAR_CONTENT_DIR}, dir,
                       noDisplay);
        EXPECT_EQ(finish(script), 0) << script.err();
        EXPECT_TRUE(Has(script.err(), "no display")) << script.err();
        EXPECT_TRUE(Has(script.out(), "hash ")) << script.out();
    }
    {
        tests::TempDir dir, data;
        std::vector<std::string> named = noDisplay;
        named.insert(named.begin(), "SDL_VIDEODRIVER=no-such-driver");
        Process game({"--data-dir", data.path(), "--content", TOLLIVAR_CONTENT_DIR}, dir, named);
        EXPECT_NE(finish(game), -2);
        EXPECT_FALSE(Has(game.err(), "no display to open")) << game.err();
        EXPECT_TRUE(Has(game.err(), "no-such-driver")) << game.err();
    }
}

}  // namespace game
