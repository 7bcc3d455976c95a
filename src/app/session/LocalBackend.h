#pragma once

#include <sys/types.h>

#include <string>

namespace game {

// A tollivar-backend process on loopback, started for a run and stopped with it.
class LocalBackend {
public:
    LocalBackend() = default;
    ~LocalBackend();
    LocalBackend(const LocalBackend&) = delete;
    LocalBackend& operator=(const LocalBackend&) = delete;

    // Starts the binary on a free loopback port with its database in dataDir. False with a reason.
    bool Start(const std::string& binary, const std::string& dataDir, std::string& error);
    void Stop();
    const std::string& url() const { return _url; }
    bool running() const { return _pid > 0; }

private:
    pid_t _pid = -1;
    std::string _url;
};

}  // namespace game
