#pragma once

#include <memory>
#include <string>
#include <vector>

namespace backend {

struct BackendOptions {
    std::string host = "127.0.0.1";
    int port = 0;  // 0: any free port
    std::string dbPath;
    // Promotion descriptors (CrossPromoGoogleN.txt, CrossPromoAppleN.txt) and images/ below it;
    // empty: no promotions.
    std::string promoDir;
    // Both set: https; otherwise plain http.
    std::string certFile;
    std::string keyFile;
    // Pages of these origins may call the backend from a browser (CORS).
    std::vector<std::string> allowOrigins;
    // The web build's files, served below "/"; empty: none.
    std::string webRoot;
};

// The local backend of the game: its API, app-id and ad-counter endpoints and the promotion files,
// served on a thread of its own until Stop.
class BackendServer {
public:
    static constexpr const char* kAppRoot = "/Apps/Tollivar";

    explicit BackendServer(BackendOptions options);
    ~BackendServer();
    BackendServer(const BackendServer&) = delete;
    BackendServer& operator=(const BackendServer&) = delete;

    // Opens the store, binds and starts serving; returns once requests are accepted.
    bool Start(std::string& error);
    void Stop();

    int port() const;
    // scheme://host:port, the base URL the game is configured with.
    std::string baseUrl() const;

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

}  // namespace backend
