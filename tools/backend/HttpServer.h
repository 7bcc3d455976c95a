#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace backend {

struct HttpRequest {
    std::string method;
    std::string path;  // percent-decoded, without the query
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // scheme://host:port under which this server is reached when the request does not say.
    std::string ownBase;
    bool tls = false;

    // The first header of this name (any letter case), or "".
    std::string Header(const std::string& name) const;
};

struct HttpResponse {
    int status = 200;
    std::string contentType;  // none when empty
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
};

// An event-driven HTTP/1.1 server on Boost.Asio with Beast's parser: connections wait in epoll,
// not in threads, so idle and trickling clients cost a socket and a buffer, never a worker. A
// whole request (headers and body) has one deadline; framing that could be read two ways is
// refused with 400 and the connection closed; pipelined requests are answered in order.
class HttpServer {
public:
    using Handler = std::function<HttpResponse(const HttpRequest&)>;

    struct Options {
        std::string host = "127.0.0.1";
        int port = 0;          // 0: any free port
        std::string certFile;  // both set: https
        std::string keyFile;
        int threads = 2;              // run the handler too, so also the database calls at once
        int requestTimeoutMs = 5000;  // from a request's first byte to its last
        int idleTimeoutMs = 15000;    // a kept-alive connection waiting for its next request
        int maxPerAddress = 256;      // connections from one address at once; 0: no limit
        int maxConnections = 20000;
        size_t maxHeaderBytes = 16 * 1024;
        size_t maxBodyBytes = 64 * 1024;
    };

    HttpServer(Options options, Handler handler);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Binds and starts the threads; false with a reason when it cannot.
    bool Start(std::string& error);
    void Stop();
    int port() const;
    std::string baseUrl() const;

    struct Impl;

private:
    std::unique_ptr<Impl> _impl;
};

}  // namespace backend
