/*
 * Binds the server on the calling thread and listens on a second one, so the port is known once
 * the constructor returns. The destructor stops the server and joins that thread, so the server
 * passed in must outlive this object.
 */
#include "support/LoopbackServer.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace tests {

struct LoopbackServer::Runner {
    std::thread thread;
    std::atomic<bool> ended{false};
};

LoopbackServer::LoopbackServer(httplib::Server& server, bool tls)
    : _server(server), _runner(std::make_unique<Runner>()), _tls(tls) {
    // Idle kept-alive connections hold a worker; a short limit keeps stopping quick.
    _server.set_keep_alive_timeout(1);
    _server.set_tcp_nodelay(true);
    _port = _server.bind_to_any_port("127.0.0.1");
    if (_port <= 0) throw std::runtime_error("cannot bind a loopback port");
    _runner->thread = std::thread([this] {
        _server.listen_after_bind();
        _runner->ended = true;
    });
    // Returns once the server is running; the ended flag breaks the wait if listening gave up at
    // once.
    while (!_server.is_running() && !_runner->ended)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

LoopbackServer::~LoopbackServer() {
    _server.stop();
    _runner->thread.join();
}

std::string LoopbackServer::Url(const std::string& path) const {
    return std::string(_tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(_port) + path;
}

}  // namespace tests
