/*
 * Starts a child with pipes on its standard input and output and ties its life to the input pipe.
 * The constructor keeps the parent's two ends; a failure on the way leaves the pid at -1, which
 * started() reports as false. ReadLine gathers output in _pending and hands out one line per call.
 */
#include "support/HeldProcess.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tests {

HeldProcess::HeldProcess(std::vector<std::string> argv, bool hold) {
    if (hold) argv.insert(argv.begin(), {"/bin/sh", TOLLIVAR_SOURCE_DIR "/tests/support/hold.sh"});
    int in[2], out[2];
    // Close-on-exec keeps the parent's ends out of the child. A child holding its own copy of the
    // write end would never see its input close, and Stop would wait forever. The dup2 actions
    // below give it descriptors 0 and 1 without that flag.
    if (::pipe2(in, O_CLOEXEC) != 0) return;
    if (::pipe2(out, O_CLOEXEC) != 0) {
        ::close(in[0]);
        ::close(in[1]);
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::vector<char*> words;
    for (auto& word : argv) words.push_back(word.data());
    words.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, words[0], &actions, nullptr, words.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    if (spawned != 0) {
        ::close(in[1]);
        ::close(out[0]);
        return;
    }
    _pid = pid;
    _stdin = in[1];
    _stdout = out[0];
}

int HeldProcess::FreePort() {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The zeroed address asks for port 0, so bind lets the kernel choose a free one and
    // getsockname reads it back. A failure gives 0.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    int port = 0;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    if (fd >= 0) ::close(fd);
    return port;
}

HeldProcess::~HeldProcess() {
    Stop();
}

void HeldProcess::Stop() {
    // The input has to close before the wait, which has no time limit and relies on the child
    // ending at end of input.
    if (_stdin >= 0) ::close(_stdin);
    _stdin = -1;
    if (_pid > 0) ::waitpid(_pid, nullptr, 0);
    _pid = -1;
    if (_stdout >= 0) ::close(_stdout);
    _stdout = -1;
}

std::string HeldProcess::ReadLine(std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (_pending.find('\n') == std::string::npos && _stdout >= 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now())
                .count();
        if (left <= 0) return "";
        pollfd p{_stdout, POLLIN, 0};
        // After a timeout or an interrupted poll, the loop head works out the remaining time
        // again.
        if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
        char buffer[512];
        const ssize_t n = ::read(_stdout, buffer, sizeof buffer);
        if (n <= 0) return "";
        _pending.append(buffer, static_cast<size_t>(n));
    }
    const size_t newline = _pending.find('\n');
    if (newline == std::string::npos) return "";
    std::string line = _pending.substr(0, newline);
    // One read can bring several lines: "a\nb\n" returns "a" and keeps "b\n", which the next call
    // returns without reading.
    _pending.erase(0, newline + 1);
    return line;
}

}  // namespace tests
