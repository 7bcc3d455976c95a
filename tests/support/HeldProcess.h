#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace tests {

// A child process whose standard input is a pipe from this one, and whose standard output is read
// here line by line. Closing the pipe (on destruction, or when the test process dies) is its
// signal to end; a command that does not listen for it runs under tests/support/hold.sh.
class HeldProcess {
public:
    // Runs argv; with hold, the command runs under hold.sh, which stops it when the pipe closes.
    HeldProcess(std::vector<std::string> argv, bool hold);
    ~HeldProcess();
    HeldProcess(const HeldProcess&) = delete;
    HeldProcess& operator=(const HeldProcess&) = delete;

    bool started() const { return _pid > 0; }
    // The next line of its output, without the newline; empty when none came in the time.
    std::string ReadLine(std::chrono::milliseconds limit);
    // Ends it now and waits for it.
    void Stop();
    // A loopback port that was free a moment ago, for a server told its port on the command line.
    static int FreePort();

private:
    pid_t _pid = -1;
    int _stdin = -1;
    int _stdout = -1;
    std::string _pending;
};

}  // namespace tests
