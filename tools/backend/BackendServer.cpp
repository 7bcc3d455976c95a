#include "BackendServer.h"

#include <httplib.h>
#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "BackendApi.h"
#include "BackendStore.h"
#include "Cors.h"
#include "SamplePromo.h"
#include "WebFiles.h"
#include "WorkerPool.h"

namespace backend {

namespace {

constexpr size_t kMaxRequestBytes = 64 * 1024;
constexpr std::uintmax_t kMaxFileBytes = 4 * 1024 * 1024;
constexpr std::uintmax_t kMaxWebFileBytes = 256 * 1024 * 1024;
constexpr int kMaxPromotions = 10000;
constexpr const char* kJson = "application/json";
// A client that connects and sends nothing, or stops in the middle of a request or of reading a
// reply, is dropped after about this long (the library's own defaults hold a worker 5 to 10
// seconds); the game sends each request at once and reads the reply at once.
constexpr int kReadTimeoutSeconds = 1;
constexpr int kWriteTimeoutSeconds = 2;
constexpr int kKeepAliveSeconds = 1;
// Each connection has a worker of its own while it lasts; beyond this many at once, new ones wait.
constexpr std::size_t kMaxWorkers = 128;

// The listening socket: SO_REUSEADDR so that a restart binds at once, but not the library's
// default SO_REUSEPORT, with which a second server on the same port would share the requests.
void ListenSocketOptions(socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
}

std::string Pattern(const std::string& path) {
    std::string out;
    for (char c : path) {
        if (c == '.') out += '\\';
        out += c;
    }
    return out;
}

bool SafeHostHeader(const std::string& host) {
    if (host.empty() || host.size() > 255) return false;
    for (char c : host) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                  c == '-' || c == ':' || c == '[' || c == ']';
        if (!ok) return false;
    }
    return true;
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (size_t pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size())) {
        text.replace(pos, from.size(), to);
    }
}

// The library listens with a queue of 5 connections; a burst of clients beyond that (or a few
// that connect and stay silent while others arrive) has the kernel drop their handshakes, and each
// dropped one waits a second for its retry. Listening again on the bound socket widens the queue.
template <typename Base>
class WideBacklog : public Base {
public:
    using Base::Base;
    bool Widen() { return ::listen(this->svr_sock_, SOMAXCONN) == 0; }
};

}  // namespace

struct BackendServer::Impl {
    BackendOptions options;
    std::unique_ptr<BackendStore> store;
    std::unique_ptr<BackendApi> api;
    std::unique_ptr<httplib::Server> server;
    std::unique_ptr<Cors> cors;
    std::unique_ptr<WebFiles> webFiles;
    std::function<bool()> widenBacklog;  // on the server, once it is bound
    std::thread thread;
    std::atomic<bool> listenEnded{false};
    int port = 0;
    bool tls = false;

    std::string Scheme() const { return tls ? "https" : "http"; }

    std::string HostForUrl() const {
        const std::string& host = options.host;
        if (host == "0.0.0.0") return "127.0.0.1";
        if (host == "::") return "[::1]";
        if (host.find(':') != std::string::npos) return "[" + host + "]";
        return host;
    }

    // The client reached us under this name, so the images are found there too; behind a proxy
    // that terminates TLS, under the scheme it names.
    std::string BaseUrlFor(const httplib::Request& request) const {
        std::string host = request.get_header_value("Host");
        if (!SafeHostHeader(host)) host = HostForUrl() + ":" + std::to_string(port);
        std::string scheme = request.get_header_value("X-Forwarded-Proto");
        if (scheme != "http" && scheme != "https") scheme = Scheme();
        return scheme + "://" + host;
    }

    int PromoCount() const {
        if (options.promoDir.empty()) return 0;
        int count = 0;
        std::error_code error;
        while (count < kMaxPromotions &&
               std::filesystem::is_regular_file(std::filesystem::path(options.promoDir) /
                                                    ("CrossPromoGoogle" + std::to_string(count + 1) + ".txt"),
                                                error)) {
            ++count;
        }
        return count;
    }

    // Handlers answer with a failure reply instead of letting an exception end the connection.
    template <typename Body>
    httplib::Server::Handler Guarded(Body body) {
        return [body](const httplib::Request& request, httplib::Response& response) {
            try {
                body(request, response);
            } catch (const std::exception& e) {
                response.status = 500;
                response.set_content(BackendApi::Failure(std::string("server error: ") + e.what()), kJson);
            }
        };
    }

    void Routes() {
        const std::string root = BackendServer::kAppRoot;
        server->set_post_routing_handler(
            [this](const httplib::Request& request, httplib::Response& response) {
                for (const auto& [name, value] : cors->ReplyHeaders(request.get_header_value("Origin")))
                    response.set_header(name, value);
            });
        server->Options(".*", [this](const httplib::Request& request, httplib::Response& response) {
            response.status = 204;
            for (const auto& [name, value] : cors->PreflightHeaders(request.get_header_value("Origin")))
                if (name != "Vary") response.set_header(name, value);  // the post-routing handler adds it
        });
        // The client probes every endpoint with a GET before it posts: 200 with an empty body.
        for (const char* endpoint : {"/api.php", "/IDs/ID.php", "/Ad/AdCount.php"}) {
            server->Get(Pattern(root + endpoint),
                        [](const httplib::Request&, httplib::Response& response) { response.status = 200; });
        }
        server->Post(Pattern(root + "/api.php"),
                     Guarded([this](const httplib::Request& request, httplib::Response& response) {
                         response.set_content(api->Call(request.get_param_value("api_method"),
                                                        request.get_param_value("api_data")),
                                              kJson);
                     }));
        server->Post(Pattern(root + "/IDs/ID.php"),
                     Guarded([this](const httplib::Request& request, httplib::Response& response) {
                         response.set_content(api->AppId(request.get_param_value("api_data")), kJson);
                     }));
        server->Post(Pattern(root + "/Ad/AdCount.php"),
                     Guarded([this](const httplib::Request&, httplib::Response& response) {
                         response.set_content(BackendApi::Success(std::to_string(PromoCount())), kJson);
                     }));
        // The names are fixed by the patterns, so a request cannot reach outside the folder.
        server->Get(Pattern(root + "/Ad/") + R"((CrossPromo(?:Google|Apple)[0-9]{1,6}\.txt))",
                    Guarded([this](const httplib::Request& request, httplib::Response& response) {
                        auto text = WebFiles::Read(
                            (std::filesystem::path(options.promoDir) / request.matches[1].str()).string(),
                            kMaxFileBytes);
                        if (options.promoDir.empty() || !text) {
                            response.status = 404;
                            return;
                        }
                        ReplaceAll(*text, SamplePromo::kBasePlaceholder, BaseUrlFor(request));
                        response.set_content(*text, "text/plain; charset=utf-8");
                    }));
        server->Get(
            Pattern(root + "/Ad/Images/") + R"(([A-Za-z0-9_-]{1,64}\.(png|jpg|jpeg)))",
            Guarded([this](const httplib::Request& request, httplib::Response& response) {
                auto bytes = WebFiles::Read(
                    (std::filesystem::path(options.promoDir) / "images" / request.matches[1].str()).string(),
                    kMaxFileBytes);
                if (options.promoDir.empty() || !bytes) {
                    response.status = 404;
                    return;
                }
                response.set_content(*bytes, request.matches[2].str() == "png" ? "image/png" : "image/jpeg");
            }));
        // Last, so the backend's own paths come first.
        if (webFiles->enabled()) {
            server->Get(".*", Guarded([this](const httplib::Request& request, httplib::Response& response) {
                            auto file = webFiles->Find(request.path);
                            auto bytes = file ? WebFiles::Read(file->path, kMaxWebFileBytes) : std::nullopt;
                            if (!bytes) {
                                response.status = 404;
                                return;
                            }
                            response.set_content(std::move(*bytes), file->mimeType);
                        }));
        }
    }
};

BackendServer::BackendServer(BackendOptions options) : _impl(std::make_unique<Impl>()) {
    _impl->options = std::move(options);
}

BackendServer::~BackendServer() {
    Stop();
}

bool BackendServer::Start(std::string& error) {
    Impl& impl = *_impl;
    const BackendOptions& options = impl.options;
    if (impl.server) {
        error = "already started";
        return false;
    }
    if (options.dbPath.empty()) {
        error = "no database file given";
        return false;
    }
    if (options.certFile.empty() != options.keyFile.empty()) {
        error = "https needs both a certificate and a key";
        return false;
    }
    auto fail = [&impl, &error](const std::string& reason) {
        impl.server.reset();
        impl.api.reset();
        impl.store.reset();
        error = reason;
        return false;
    };
    try {
        impl.store = std::make_unique<BackendStore>(options.dbPath);
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    impl.api = std::make_unique<BackendApi>(*impl.store);
    impl.cors = std::make_unique<Cors>(options.allowOrigins);
    impl.webFiles = std::make_unique<WebFiles>(options.webRoot);
    if (!options.webRoot.empty() && !impl.webFiles->enabled()) return fail("no folder " + options.webRoot);
    impl.tls = !options.certFile.empty();
    if (impl.tls) {
        auto server = std::make_unique<WideBacklog<httplib::SSLServer>>(options.certFile.c_str(),
                                                                        options.keyFile.c_str());
        if (!server->is_valid()) return fail("cannot load the certificate or key");
        impl.widenBacklog = [raw = server.get()] { return raw->Widen(); };
        impl.server = std::move(server);
    } else {
        auto server = std::make_unique<WideBacklog<httplib::Server>>();
        impl.widenBacklog = [raw = server.get()] { return raw->Widen(); };
        impl.server = std::move(server);
    }
    impl.server->set_payload_max_length(kMaxRequestBytes);
    impl.server->set_socket_options(ListenSocketOptions);
    impl.server->new_task_queue = [] { return new WorkerPool(kMaxWorkers); };
    impl.server->set_read_timeout(kReadTimeoutSeconds, 0);
    impl.server->set_write_timeout(kWriteTimeoutSeconds, 0);
    impl.server->set_keep_alive_timeout(kKeepAliveSeconds);
    impl.server->set_keep_alive_max_count(1000);
    impl.server->set_tcp_nodelay(true);  // headers and body go out in separate writes
    impl.Routes();

    int port = options.port;
    errno = 0;
    if (port == 0) {
        port = impl.server->bind_to_any_port(options.host);
    } else if (!impl.server->bind_to_port(options.host, port)) {
        port = -1;
    }
    if (port <= 0) {
        const int err = errno;
        std::string why = err == EADDRINUSE ? "address in use"
                          : err != 0        ? std::strerror(err)
                                            : "no such address";
        return fail("cannot listen on " + options.host + ":" + std::to_string(options.port) + ": " + why);
    }
    if (!impl.widenBacklog())
        return fail("cannot listen on " + options.host + ":" + std::to_string(port) + ": " +
                    std::strerror(errno));
    impl.port = port;
    impl.listenEnded = false;
    impl.thread = std::thread([&impl] {
        impl.server->listen_after_bind();
        impl.listenEnded = true;
    });
    // Stop only takes effect once the server runs, so do not return before that.
    while (!impl.server->is_running() && !impl.listenEnded) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (impl.listenEnded) {
        impl.thread.join();
        return fail("the server stopped at once");
    }
    return true;
}

void BackendServer::Stop() {
    Impl& impl = *_impl;
    if (!impl.server) return;
    impl.server->stop();
    if (impl.thread.joinable()) impl.thread.join();
    impl.server.reset();
    impl.api.reset();
    impl.store.reset();
}

int BackendServer::port() const {
    return _impl->port;
}

std::string BackendServer::baseUrl() const {
    return _impl->Scheme() + "://" + _impl->HostForUrl() + ":" + std::to_string(_impl->port);
}

}  // namespace backend
