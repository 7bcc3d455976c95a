#pragma once

#include <memory>
#include <string>

namespace httplib {
class Server;
}

namespace tests {

// Runs a test's httplib server (routes already set) on 127.0.0.1 at a free port, on a thread of
// its own, until destroyed.
class LoopbackServer {
public:
    explicit LoopbackServer(httplib::Server& server, bool tls = false);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int port() const { return _port; }
    std::string Url(const std::string& path) const;

private:
    struct Runner;
    httplib::Server& _server;
    std::unique_ptr<Runner> _runner;
    int _port = 0;
    bool _tls = false;
};

}  // namespace tests
