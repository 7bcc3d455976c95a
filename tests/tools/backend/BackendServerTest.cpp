// The backend as a server: clients that stall, a port already taken, and its command line.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BackendServer.h"
#include "support/TempDir.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

class BackendServerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { std::signal(SIGPIPE, SIG_IGN); }

    void SetUp() override {
        server = Start(0, error);
        ASSERT_NE(server, nullptr) << error;
    }

    std::unique_ptr<backend::BackendServer> Start(int port, std::string& why) {
        backend::BackendOptions options;
        options.port = port;
        options.dbPath = dir.File("backend-" + std::to_string(++_servers) + ".db");
        auto started = std::make_unique<backend::BackendServer>(options);
        if (!started->Start(why)) return nullptr;
        return started;
    }

    tests::TempDir dir;
    std::string error;
    std::unique_ptr<backend::BackendServer> server;

private:
    int _servers = 0;
};

int Connect(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
    if (fd >= 0) ::close(fd);
    return -1;
}

// True when the server ends the connection (whatever it sends first) within the time.
bool ClosedByServerWithin(int fd, std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    char buffer[512];
    while (Clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
        if (::poll(&p, 1, static_cast<int>(std::max<long>(1, left.count()))) <= 0) continue;
        if (::recv(fd, buffer, sizeof buffer, 0) <= 0) return true;
    }
    return false;
}

TEST_F(BackendServerTest, SilentClientsDoNotStallTheOthersAndAreDropped) {
    // More than a fixed pool of the library's size would have workers (one per core, at least 8).
    const int silent = static_cast<int>(std::max(32u, 2 * std::thread::hardware_concurrency()));
    std::vector<int> sockets;
    for (int i = 0; i < silent; ++i) {
        int fd = Connect(server->port());
        ASSERT_GE(fd, 0);
        // Half say nothing, half stop in the middle of a request.
        if (i % 2 == 1) {
            const std::string part =
                "POST /Apps/Tollivar/api.php HTTP/1.1\r\nHost: x\r\nContent-Length: 10\r\n";
            ASSERT_EQ(::send(fd, part.data(), part.size(), 0), static_cast<ssize_t>(part.size()));
        }
        sockets.push_back(fd);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // let the server take them all

    httplib::Client client("127.0.0.1", server->port());
    client.set_connection_timeout(5);
    client.set_read_timeout(5);
    const auto start = Clock::now();
    auto reply = client.Get("/Apps/Tollivar/api.php");
    const auto took = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
    EXPECT_LT(took.count(), 1'000'000)
        << "answered in " << took.count() << " us beside " << silent << " silent clients";
    RecordProperty("answer_us", static_cast<int>(took.count()));

    // Their time-outs end them: about a second for the silent ones, two for a stalled request,
    // where the library's defaults would take 5 and 10.
    const auto deadline = start + std::chrono::seconds(4);
    for (int fd : sockets) {
        EXPECT_TRUE(ClosedByServerWithin(fd, std::chrono::duration_cast<std::chrono::milliseconds>(std::max(
                                                 deadline - Clock::now(), Clock::duration::zero()))));
        ::close(fd);
    }
}

TEST_F(BackendServerTest, ASecondServerOnATakenPortIsRefused) {
    std::string why;
    EXPECT_EQ(Start(server->port(), why), nullptr);
    EXPECT_EQ(why, "cannot listen on 127.0.0.1:" + std::to_string(server->port()) + ": address in use");
    // The first one still has every request.
    httplib::Client client("127.0.0.1", server->port());
    for (int i = 0; i < 4; ++i) {
        auto reply = client.Get("/Apps/Tollivar/api.php");
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, 200);
    }
}

struct Finished {
    int status = -1;
    std::string out;
    std::string err;
};

// Reads both pipes to their end; false when that takes longer than the limit (a server that
// started instead of refusing its command line never ends on its own).
bool ReadUntilClosed(int out, int err, std::string& outText, std::string& errText,
                     std::chrono::seconds limit) {
    const auto end = Clock::now() + limit;
    pollfd fds[2] = {{out, POLLIN, 0}, {err, POLLIN, 0}};
    std::string* texts[2] = {&outText, &errText};
    int open = 2;
    while (open > 0 && Clock::now() < end) {
        if (::poll(fds, 2, 100) <= 0) continue;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            char buffer[4096];
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                texts[i]->append(buffer, static_cast<size_t>(n));
            } else {
                fds[i].fd = -1;
                --open;
            }
        }
    }
    return open == 0;
}

// Runs the backend binary to its end with XDG_DATA_HOME set (nothing goes to the real home).
Finished RunBackend(const std::vector<std::string>& args, const std::string& dataHome) {
    int out[2], err[2];
    Finished run;
    if (::pipe(out) != 0 || ::pipe(err) != 0) return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, err[0]);
    std::vector<std::string> words = {TOLLIVAR_BACKEND_BIN};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = {"XDG_DATA_HOME=" + dataHome, "HOME=" + dataHome + "/home"};
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("XDG_DATA_HOME=", 0) != 0 && std::string(*e).rfind("HOME=", 0) != 0)
            env.push_back(*e);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    if (spawned == 0) {
        if (!ReadUntilClosed(out[0], err[0], run.out, run.err, std::chrono::seconds(10))) {
            ::kill(pid, SIGKILL);
            ADD_FAILURE() << "still running after 10 s";
        }
        ::waitpid(pid, &run.status, 0);
        run.status = WIFEXITED(run.status) ? WEXITSTATUS(run.status) : -1;
    }
    ::close(out[0]);
    ::close(err[0]);
    return run;
}

TEST_F(BackendServerTest, CommandLineAsUsersExpectIt) {
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* out;  // part of stdout
        const char* err;  // part of stderr
    };
    const std::string taken = std::to_string(server->port());
    const Case cases[] = {
        {{"--help"}, 0, "(default 127.0.0.1)", ""},
        {{"--host", "::1", "--help"}, 0, "(default 8765)", ""},
        {{"--version"}, 0, "tollivar-backend ", ""},
        {{"--x"}, 2, "", "unknown option --x"},
        {{"stray"}, 2, "", "unexpected argument stray"},
        {{"--port"}, 2, "", "missing value after --port"},
        {{"--port", "abc"}, 2, "", "--port takes a number from 0 to 65535, not \"abc\""},
        {{"--port", "65536"}, 2, "", "--port takes a number from 0 to 65535, not \"65536\""},
        {{"--port", "-1"}, 2, "", "not \"-1\""},
        {{"--port", " 80"}, 2, "", "not \" 80\""},
        {{"--port", taken}, 1, "", "address in use"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        Finished run = RunBackend(c.args, dir.path());
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_NE(run.out.find(c.out), std::string::npos) << run.out;
        EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
        if (c.status == 0) {
            EXPECT_EQ(run.err, "");
        } else {
            EXPECT_EQ(run.out, "");
        }
    }
    // The run on the taken port got as far as its data folder: the game's, in a folder of its own.
    const std::string backendDir = dir.path() + "/tollivar/backend";
    struct stat st {};
    ASSERT_EQ(::stat(backendDir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(::stat((backendDir + "/backend.db").c_str(), &st), 0);
}

}  // namespace
