#include "app/session/LocalBackend.h"

#include <fcntl.h>
#include <poll.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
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
    const std::string db = dataDir + "/backend.db";
    std::vector<std::string> args = {binary, "--host", "127.0.0.1", "--port", "0", "--db", db};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // Told apart from the program's own failure by a pipe that closes on exec.
    int status[2];
    if (pipe2(status, O_CLOEXEC) != 0) {
        error = std::strerror(errno);
        close(out[0]);
        close(out[1]);
        return false;
    }
    const pid_t parent = getpid();
    _pid = fork();
    if (_pid == 0) {
        // The server ends with the game, even when the game is killed: the kernel sends it SIGTERM
        // when this thread's process dies. A parent already gone before the request took effect is
        // seen here, as the child then has another parent.
        int err = 0;
#ifdef __linux__
        if (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0) err = ESRCH;
#endif
        if (getppid() != parent) err = ESRCH;
        if (!err && dup2(out[1], STDOUT_FILENO) < 0) err = errno;
        if (!err) {
            close(out[0]);
            close(out[1]);
            execve(binary.c_str(), argv.data(), environ);
            err = errno;
        }
        ssize_t ignored = write(status[1], &err, sizeof err);
        (void)ignored;
        _exit(127);
    }
    const int forkErr = errno;
    close(status[1]);
    close(out[1]);
    int childErr = _pid < 0 ? forkErr : 0;
    if (_pid > 0) {
        ssize_t n;
        while ((n = read(status[0], &childErr, sizeof childErr)) < 0 && errno == EINTR) {
        }
        if (n != static_cast<ssize_t>(sizeof childErr)) childErr = 0;
    }
    close(status[0]);
    if (childErr != 0) {
        close(out[0]);
        if (_pid > 0) waitpid(_pid, nullptr, 0);
        _pid = -1;
        error = "cannot start " + binary + ": " + std::strerror(childErr);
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
    if (_pid > 0) {
        kill(_pid, SIGTERM);
        int status = 0;
        waitpid(_pid, &status, 0);
    }
    _pid = -1;
    _url.clear();
}

}  // namespace game
