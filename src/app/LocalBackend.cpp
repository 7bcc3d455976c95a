/*
 * Runs the backend as a child process and learns its URL from the first line it prints. Start
 * spawns it with stdout on a pipe, reads the port and fills _url; Stop ends it. Both Start and the
 * destructor go through Stop, so one object holds at most one child.
 */
#include "app/LocalBackend.h"

#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <vector>

extern char** environ;

namespace game {

namespace {
constexpr int kStartTimeoutMs = 10000;
}  // namespace

LocalBackend::~LocalBackend() {
    Stop();
}

bool LocalBackend::Start(const std::string& binary, const std::string& dataDir, std::string& error) {
    Stop();
    int out[2];
    if (pipe(out) != 0) {
        error = std::strerror(errno);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const std::string db = dataDir + "/backend.db";
    std::vector<std::string> args = {binary, "--host", "127.0.0.1", "--port", "0", "--db", db};
    std::vector<char*> argv;
    // argv points into the strings of args, which must stay unchanged until the spawn returns.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int rc = posix_spawn(&_pid, binary.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // With the parent's write end open, a backend that exits early would not show as end of file.
    close(out[1]);
    if (rc != 0) {
        close(out[0]);
        _pid = -1;
        error = "cannot start " + binary + ": " + std::strerror(rc);
        return false;
    }
    // The first line is "listening on PORT". A backend that hangs, or a signal that stops the run,
    // ends the wait.
    std::string line;
    char c;
    pollfd ready{out[0], POLLIN, 0};
    while (line.size() < 256 && poll(&ready, 1, kStartTimeoutMs) == 1 && read(out[0], &c, 1) == 1 &&
           c != '\n')
        line += c;
    close(out[0]);
    int port = 0;
    if (std::sscanf(line.c_str(), "listening on %d", &port) != 1 || port <= 0) {
        error = "backend did not report its port (got \"" + line + "\")";
        Stop();
        return false;
    }
    _url = "http://127.0.0.1:" + std::to_string(port);
    return true;
}

void LocalBackend::Stop() {
    // The guard matters: kill with -1 would signal every process it may reach.
    if (_pid > 0) {
        kill(_pid, SIGTERM);
        int status = 0;
        // Waits for the exit, so no zombie stays behind.
        waitpid(_pid, &status, 0);
    }
    _pid = -1;
    _url.clear();
}

}  // namespace game
