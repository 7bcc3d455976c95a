#include "BackendServer.h"

#include "BackendApi.h"
#include "BackendRouter.h"
#include "BackendStore.h"
#include "HttpServer.h"

namespace backend {

struct BackendServer::Impl {
    BackendOptions options;
    std::unique_ptr<BackendStore> store;
    std::unique_ptr<BackendApi> api;
    std::unique_ptr<BackendRouter> router;
    std::unique_ptr<HttpServer> http;

    void Reset() {
        http.reset();
        router.reset();
        api.reset();
        store.reset();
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
    if (impl.http) {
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
    BackendRouter::Settings settings{options.promoDir, options.allowOrigins, options.webRoot};
    if (!options.webRoot.empty() && !WebFiles(options.webRoot).enabled()) {
        error = "no folder " + options.webRoot;
        return false;
    }
    try {
        impl.store = BackendStore::Open({options.dbPath, options.readDb, std::max(1, options.threads)});
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    impl.api = std::make_unique<BackendApi>(*impl.store);
    impl.router = std::make_unique<BackendRouter>(*impl.api, settings);
    HttpServer::Options http;
    http.host = options.host;
    http.port = options.port;
    http.certFile = options.certFile;
    http.keyFile = options.keyFile;
    http.threads = std::max(1, options.threads);
    http.requestTimeoutMs = options.requestTimeoutMs;
    http.idleTimeoutMs = options.idleTimeoutMs;
    http.maxPerAddress = options.maxPerAddress;
    impl.http = std::make_unique<HttpServer>(
        http, [router = impl.router.get()](const HttpRequest& request) { return router->Handle(request); });
    if (!impl.http->Start(error)) {
        impl.Reset();
        return false;
    }
    return true;
}

void BackendServer::Stop() {
    _impl->Reset();
}

int BackendServer::port() const {
    return _impl->http ? _impl->http->port() : 0;
}

std::string BackendServer::baseUrl() const {
    return _impl->http ? _impl->http->baseUrl() : "";
}

}  // namespace backend
