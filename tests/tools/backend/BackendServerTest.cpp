// The backend as a server: clients that stall, a port already taken, and its command line.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BackendServer.h"
#include "SamplePromo.h"
#include "support/TempDir.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

class BackendServerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { std::signal(SIGPIPE, SIG_IGN); }

    void SetUp() override {
        server = Start(0, error);
        ASSERT_NE(server, nullptr) << error;
    }

    std::unique_ptr<backend::BackendServer> Start(int port, std::string& why,
                                                  backend::BackendOptions options = {}) {
        options.port = port;
        options.dbPath = dir.File("backend-" + std::to_string(++_servers) + ".db");
        auto started = std::make_unique<backend::BackendServer>(options);
        if (!started->Start(why)) return nullptr;
        return started;
    }

    tests::TempDir dir;
    std::string error;
    std::unique_ptr<backend::BackendServer> server;

private:
    int _servers = 0;
};

int Connect(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
    if (fd >= 0) ::close(fd);
    return -1;
}

// True when the server ends the connection (whatever it sends first) within the time.
bool ClosedByServerWithin(int fd, std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    char buffer[512];
    while (Clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
        if (::poll(&p, 1, static_cast<int>(std::max<long>(1, left.count()))) <= 0) continue;
        if (::recv(fd, buffer, sizeof buffer, 0) <= 0) return true;
    }
    return false;
}

// Sends the bytes on a fresh connection and reads until the server closes it (or a second passes
// without more): every reply it gave, in order.
std::string Exchange(int port, const std::string& bytes) {
    int fd = Connect(port);
    if (fd < 0) return "";
    ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    std::string out;
    char buffer[4096];
    while (true) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 1000) <= 0) break;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        out.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return out;
}

int StatusOf(const std::string& reply) {
    return reply.rfind("HTTP/1.1 ", 0) == 0 ? std::atoi(reply.c_str() + 9) : -1;
}

// The header's value in the first reply, or "(none)".
std::string HeaderOf(const std::string& reply, const std::string& name) {
    const std::string head = reply.substr(0, reply.find("\r\n\r\n"));
    std::string lower = head;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    std::string key = "\r\n" + name + ":";
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
    size_t at = lower.find(key);
    if (at == std::string::npos) return "(none)";
    size_t start = head.find_first_not_of(' ', at + key.size());
    return head.substr(start, head.find("\r\n", start) - start);
}

std::string BodyOf(const std::string& reply) {
    size_t at = reply.find("\r\n\r\n");
    return at == std::string::npos ? "" : reply.substr(at + 4);
}

void WriteFile(const std::string& path, const std::string& text) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
}

TEST_F(BackendServerTest, WebRootServesTheBuildAndNothingOutsideIt) {
    const std::string root = dir.File("web");
    ASSERT_EQ(::mkdir(root.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((root + "/sub").c_str(), 0700), 0);
    WriteFile(root + "/index.html", "<!doctype html>page");
    WriteFile(root + "/tollivar.wasm", std::string("\0asm\1\0\0\0", 8));
    WriteFile(root + "/tollivar.js", "run()");
    WriteFile(root + "/tollivar.data", "data");
    WriteFile(root + "/sub/index.html", "sub page");
    WriteFile(dir.File("secret.txt"), "secret");
    ASSERT_EQ(::symlink(dir.File("secret.txt").c_str(), (root + "/out.txt").c_str()), 0);
    ASSERT_EQ(::symlink((root + "/tollivar.js").c_str(), (root + "/in.js").c_str()), 0);
    backend::BackendOptions options;
    options.webRoot = root;
    auto web = Start(0, error, options);
    ASSERT_NE(web, nullptr) << error;

    struct Case {
        std::string target;
        int status;
        const char* type;
        const char* body;
    };
    const Case cases[] = {
        {"/", 200, "text/html; charset=utf-8", "<!doctype html>page"},
        {"/index.html", 200, "text/html; charset=utf-8", "<!doctype html>page"},
        {"/tollivar.wasm", 200, "application/wasm", nullptr},
        {"/tollivar.js", 200, "text/javascript; charset=utf-8", "run()"},
        {"/tollivar.data", 200, "application/octet-stream", "data"},
        {"/sub/", 200, "text/html; charset=utf-8", "sub page"},
        {"/in.js", 200, "text/javascript; charset=utf-8", "run()"},
        {"/out.txt", 404, nullptr, nullptr},
        {"/../secret.txt", 404, nullptr, nullptr},
        {"/sub/../../secret.txt", 404, nullptr, nullptr},
        {"/%2e%2e/secret.txt", 404, nullptr, nullptr},
        {"/sub/..%2f..%2fsecret.txt", 404, nullptr, nullptr},
        {"/missing.js", 404, nullptr, nullptr},
        {"/sub", 404, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        const std::string reply =
            Exchange(web->port(), "GET " + c.target + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
        EXPECT_EQ(StatusOf(reply), c.status) << reply;
        if (c.type) {
            EXPECT_EQ(HeaderOf(reply, "Content-Type"), c.type);
        }
        if (c.body) {
            EXPECT_EQ(BodyOf(reply), c.body);
        }
        EXPECT_EQ(BodyOf(reply).find("secret"), std::string::npos);
    }
    // HEAD: the headers of the GET without its body.
    const std::string head =
        Exchange(web->port(), "HEAD /tollivar.js HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(StatusOf(head), 200) << head;
    EXPECT_EQ(HeaderOf(head, "Content-Length"), "5");
    EXPECT_EQ(BodyOf(head), "");
    // The game's endpoints are still the backend's.
    EXPECT_EQ(
        StatusOf(Exchange(web->port(),
                          "GET /Apps/Tollivar/api.php HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n")),
        200);
}

TEST_F(BackendServerTest, BrowsersOfTheAllowedOriginsOnly) {
    backend::BackendOptions options;
    options.allowOrigins = {"http://page.test:8080", "https://game.example"};
    auto open = Start(0, error, options);
    ASSERT_NE(open, nullptr) << error;
    const std::string body = "api_method=getHighscores&api_data=%7B%22val1%22%3A%22%22%7D";
    auto withOrigin = [&](const std::string& origin) {
        std::string request =
            "POST /Apps/Tollivar/api.php HTTP/1.1\r\nHost: x\r\nConnection: close\r\n"
            "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
            std::to_string(body.size()) + "\r\n";
        if (!origin.empty()) request += "Origin: " + origin + "\r\n";
        return Exchange(open->port(), request + "\r\n" + body);
    };
    for (const char* origin : {"http://page.test:8080", "https://game.example"}) {
        SCOPED_TRACE(origin);
        const std::string reply = withOrigin(origin);
        EXPECT_EQ(StatusOf(reply), 200) << reply;
        EXPECT_EQ(HeaderOf(reply, "Access-Control-Allow-Origin"), origin);
        EXPECT_EQ(HeaderOf(reply, "Vary"), "Origin");
        EXPECT_NE(BodyOf(reply).find("\"IsError\":false"), std::string::npos) << reply;
    }
    for (const char* origin : {"http://evil.test", "http://page.test", "https://game.example.evil", ""}) {
        SCOPED_TRACE(origin);
        const std::string reply = withOrigin(origin);
        EXPECT_EQ(StatusOf(reply), 200) << reply;
        EXPECT_EQ(HeaderOf(reply, "Access-Control-Allow-Origin"), "(none)");
    }

    const std::string preflight =
        Exchange(open->port(),
                 "OPTIONS /Apps/Tollivar/api.php HTTP/1.1\r\nHost: x\r\nConnection: close\r\n"
                 "Origin: https://game.example\r\nAccess-Control-Request-Method: POST\r\n"
                 "Access-Control-Request-Headers: content-type\r\n\r\n");
    EXPECT_EQ(StatusOf(preflight), 204) << preflight;
    EXPECT_EQ(HeaderOf(preflight, "Access-Control-Allow-Origin"), "https://game.example");
    EXPECT_NE(HeaderOf(preflight, "Access-Control-Allow-Methods").find("POST"), std::string::npos);
    EXPECT_NE(HeaderOf(preflight, "Access-Control-Allow-Headers").find("Content-Type"), std::string::npos);
    EXPECT_EQ(HeaderOf(preflight, "Vary"), "Origin");
    const std::string refused =
        Exchange(open->port(),
                 "OPTIONS /Apps/Tollivar/api.php HTTP/1.1\r\nHost: x\r\nConnection: close\r\n"
                 "Origin: http://evil.test\r\nAccess-Control-Request-Method: POST\r\n\r\n");
    EXPECT_EQ(HeaderOf(refused, "Access-Control-Allow-Origin"), "(none)");
    EXPECT_EQ(HeaderOf(refused, "Access-Control-Allow-Methods"), "(none)");

    // Without --allow-origin nothing of CORS is said.
    const std::string plain = Exchange(server->port(),
                                       "GET /Apps/Tollivar/api.php HTTP/1.1\r\nHost: x\r\n"
                                       "Origin: http://page.test:8080\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(StatusOf(plain), 200);
    EXPECT_EQ(HeaderOf(plain, "Access-Control-Allow-Origin"), "(none)");
}

// Behind a proxy the descriptors name the images under the proxy's scheme and host, the ones the
// client used, never the backend's own port.
TEST_F(BackendServerTest, PromotionImagesUnderTheBaseTheClientUsed) {
    struct Case {
        std::string headers;
        std::string base;
    };
    backend::BackendOptions options;
    options.promoDir = dir.File("promo");
    ASSERT_TRUE(backend::SamplePromo::Write(options.promoDir));
    auto promo = Start(0, error, options);
    ASSERT_NE(promo, nullptr) << error;
    const std::string own = "127.0.0.1:" + std::to_string(promo->port());
    const Case cases[] = {
        {"Host: " + own + "\r\n", "http://" + own},
        {"Host: game.example\r\nX-Forwarded-Proto: https\r\n", "https://game.example"},
        {"Host: game.example:8443\r\nX-Forwarded-Proto: https\r\n", "https://game.example:8443"},
        {"Host: game.example\r\nX-Forwarded-Proto: javascript\r\n", "http://game.example"},
        {"Host: a\"b/c\r\n", "http://" + own},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.headers);
        const std::string reply =
            Exchange(promo->port(), "GET /Apps/Tollivar/Ad/CrossPromoGoogle1.txt HTTP/1.1\r\n" + c.headers +
                                        "Connection: close\r\n\r\n");
        EXPECT_EQ(StatusOf(reply), 200) << reply;
        EXPECT_NE(BodyOf(reply).find("\"" + c.base + "/Apps/Tollivar/Ad/Images/promo1.png\""),
                  std::string::npos)
            << reply;
    }
}

// Many clients that connect and stay silent, and many that trickle a request a byte at a time,
// beside one thread: the event-driven server still answers at once, drops the silent ones at the
// idle time and the trickling ones at the deadline of their whole request, though they keep
// sending.
TEST_F(BackendServerTest, IdleAndTricklingClientsHoldNoWorker) {
    backend::BackendOptions options;
    options.threads = 1;
    options.idleTimeoutMs = 800;
    options.requestTimeoutMs = 1500;
    auto one = Start(0, error, options);
    ASSERT_NE(one, nullptr) << error;
    constexpr int kEach = 48;
    const auto begin = Clock::now();
    std::vector<int> silent, trickling;
    for (int i = 0; i < kEach; ++i) {
        silent.push_back(Connect(one->port()));
        trickling.push_back(Connect(one->port()));
        ASSERT_GE(silent.back(), 0);
        ASSERT_GE(trickling.back(), 0);
    }
    const std::string request =
        "POST /Apps/Tollivar/api.php HTTP/1.1\r\nHost: x\r\nContent-Length: 40\r\n\r\n";
    std::vector<Clock::time_point> closedAt(kEach);
    std::vector<bool> closed(kEach, false);
    bool answered = false;
    long answerUs = 0;
    for (size_t sent = 0; Clock::now() - begin < std::chrono::seconds(4); ++sent) {
        for (int i = 0; i < kEach; ++i) {
            if (closed[static_cast<size_t>(i)]) continue;
            const char byte = request[sent % request.size()];
            ::send(trickling[static_cast<size_t>(i)], &byte, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
            pollfd p{trickling[static_cast<size_t>(i)], POLLIN, 0};
            char buffer[256];
            if (::poll(&p, 1, 0) > 0 && ::recv(p.fd, buffer, sizeof buffer, MSG_DONTWAIT) <= 0) {
                closed[static_cast<size_t>(i)] = true;
                closedAt[static_cast<size_t>(i)] = Clock::now();
            }
        }
        if (!answered && sent == 3) {
            const auto asked = Clock::now();
            const std::string reply = Exchange(
                one->port(), "GET /Apps/Tollivar/api.php HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
            answerUs = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - asked).count();
            EXPECT_EQ(StatusOf(reply), 200) << reply;
            answered = true;
        }
        if (std::all_of(closed.begin(), closed.end(), [](bool c) { return c; })) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(answered);
    EXPECT_LT(answerUs, 500'000) << "answered in " << answerUs << " us beside " << 2 * kEach
                                 << " stalled clients";
    for (int i = 0; i < kEach; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(closed[static_cast<size_t>(i)]) << "a trickling client still open after 4 s";
        const auto after =
            std::chrono::duration_cast<std::chrono::milliseconds>(closedAt[static_cast<size_t>(i)] - begin);
        // Not at the idle time (it sends), but at the request's deadline.
        EXPECT_GE(after.count(), 1200);
        EXPECT_LE(after.count(), 3000);
        EXPECT_TRUE(ClosedByServerWithin(silent[static_cast<size_t>(i)], std::chrono::milliseconds(500)));
        ::close(silent[static_cast<size_t>(i)]);
        ::close(trickling[static_cast<size_t>(i)]);
    }
}

// Requests whose framing could be read two ways (by us and by a proxy in front) are refused and
// the connection closed, so nothing smuggled behind them is answered.
TEST_F(BackendServerTest, AmbiguousFramingIsRefused) {
    const std::string api = "POST /Apps/Tollivar/api.php HTTP/1.1\r\n";
    const std::string body = "api_method=getHighscores&api_data=%7B%7D";
    const std::string length = "Content-Length: " + std::to_string(body.size()) + "\r\n";
    const std::string smuggled = "GET /Apps/Tollivar/api.php HTTP/1.1\r\nHost: x\r\n\r\n";
    struct Case {
        const char* what;
        std::string bytes;
        int status;
    };
    const Case cases[] = {
        {"Content-Length and chunked",
         api + "Host: x\r\n" + length + "Transfer-Encoding: chunked\r\n\r\n0\r\n\r\n" + smuggled, 400},
        {"chunked and Content-Length",
         api + "Host: x\r\nTransfer-Encoding: chunked\r\n" + length + "\r\n0\r\n\r\n" + smuggled, 400},
        {"two different lengths",
         api + "Host: x\r\n" + length + "Content-Length: 3\r\n\r\n" + body + smuggled, 400},
        {"signed length", api + "Host: x\r\nContent-Length: +5\r\n\r\nabcde" + smuggled, 400},
        {"obs-fold", api + "Host: x\r\nX-Note: a\r\n b\r\n" + length + "\r\n" + body + smuggled, 400},
        {"missing Host", api + length + "\r\n" + body + smuggled, 400},
        {"two Hosts", api + "Host: x\r\nHost: y\r\n" + length + "\r\n" + body + smuggled, 400},
        {"bare LF", "GET /Apps/Tollivar/api.php HTTP/1.1\nHost: x\n\n" + smuggled, 400},
        {"space before the colon", api + "Host : x\r\n" + length + "\r\n" + body + smuggled, 400},
        {"other coding", api + "Host: x\r\nTransfer-Encoding: gzip\r\n\r\n" + smuggled, 501},
        {"body over the limit", api + "Host: x\r\nContent-Length: 1000000\r\n\r\n" + smuggled, 413},
        {"bad escape in the path", "GET /Apps/Tollivar/api.php%zz HTTP/1.1\r\nHost: x\r\n\r\n" + smuggled,
         400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string reply = Exchange(server->port(), c.bytes);
        EXPECT_EQ(StatusOf(reply), c.status) << reply;
        EXPECT_EQ(HeaderOf(reply, "Connection"), "close");
        // One reply only: the request behind it is never read.
        EXPECT_EQ(reply.find("HTTP/1.1", 1), std::string::npos) << reply;
    }

    // What is well framed is read: a chunked body, HTTP/1.0 without Host, equal repeated lengths.
    const Case fine[] = {
        {"chunked",
         api + "Host: x\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n10\r\n" +
             body.substr(0, 16) + "\r\n" +
             [&] {
                 char size[16];
                 std::snprintf(size, sizeof size, "%zx", body.size() - 16);
                 return std::string(size);
             }() +
             "\r\n" + body.substr(16) + "\r\n0\r\n\r\n",
         200},
        {"HTTP/1.0", "POST /Apps/Tollivar/api.php HTTP/1.0\r\n" + length + "\r\n" + body, 200},
        {"equal lengths", api + "Host: x\r\nConnection: close\r\n" + length + length + "\r\n" + body, 200},
    };
    for (const Case& c : fine) {
        SCOPED_TRACE(c.what);
        const std::string reply = Exchange(server->port(), c.bytes);
        EXPECT_EQ(StatusOf(reply.substr(reply.find("HTTP/1."))), c.status) << reply;
        EXPECT_EQ(BodyOf(reply), "{\"IsError\":false,\"ErrorMessage\":null,\"ResponseData\":\"[]\"}");
    }
}

std::string Post(const std::string& method, const std::string& name, bool close = false) {
    const std::string body = "api_method=" + method + "&api_data=%7B%22val1%22%3A%22" + name + "%22%7D";
    return "POST /Apps/Tollivar/api.php HTTP/1.1\r\nHost: x\r\nContent-Type: "
           "application/x-www-form-urlencoded\r\n" +
           std::string(close ? "Connection: close\r\n" : "") +
           "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

TEST_F(BackendServerTest, PipelinedRequestsAreAnsweredInOrder) {
    const std::string reply =
        Exchange(server->port(), Post("insertUser", "pipe") +
                                     "GET /Apps/Tollivar/api.php HTTP/1.1\r\nHost: x\r\n\r\n" +
                                     Post("insertUser", "pipe") + Post("getIDbyName", "pipe", true));
    std::vector<std::string> replies;
    for (size_t at = reply.find("HTTP/1.1 "); at != std::string::npos;) {
        const size_t next = reply.find("HTTP/1.1 ", at + 1);
        replies.push_back(reply.substr(at, next == std::string::npos ? std::string::npos : next - at));
        at = next;
    }
    ASSERT_EQ(replies.size(), 4u) << reply;
    EXPECT_NE(BodyOf(replies[0]).find("\"IsError\":false"), std::string::npos) << replies[0];
    EXPECT_EQ(StatusOf(replies[1]), 200);
    EXPECT_EQ(BodyOf(replies[1]), "");
    EXPECT_NE(BodyOf(replies[2]).find("already used"), std::string::npos) << replies[2];
    EXPECT_NE(BodyOf(replies[3]).find("{\\\"id\\\":\\\"1\\\"}"), std::string::npos) << replies[3];
}

int ConnectFrom(const char* source, int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, source, &local.sin_addr);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0 &&
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
        return fd;
    if (fd >= 0) ::close(fd);
    return -1;
}

std::string AskOn(int fd) {
    const std::string probe = "GET /Apps/Tollivar/api.php HTTP/1.1\r\nHost: x\r\n\r\n";
    ::send(fd, probe.data(), probe.size(), MSG_NOSIGNAL);
    std::string out;
    char buffer[1024];
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 2000) > 0) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n > 0) out.assign(buffer, static_cast<size_t>(n));
    }
    return out;
}

TEST_F(BackendServerTest, ConnectionsPerAddressAreLimited) {
    backend::BackendOptions options;
    options.maxPerAddress = 3;
    auto limited = Start(0, error, options);
    ASSERT_NE(limited, nullptr) << error;
    std::vector<int> held;
    for (int i = 0; i < 3; ++i) {
        held.push_back(ConnectFrom("127.0.0.1", limited->port()));
        EXPECT_EQ(StatusOf(AskOn(held.back())), 200);
    }
    const int extra = ConnectFrom("127.0.0.1", limited->port());
    const std::string refused = AskOn(extra);
    EXPECT_EQ(StatusOf(refused), 503) << refused;
    EXPECT_TRUE(ClosedByServerWithin(extra, std::chrono::milliseconds(1000)));
    ::close(extra);
    // Another address is not held up by this one's.
    const int other = ConnectFrom("127.0.0.2", limited->port());
    ASSERT_GE(other, 0);
    EXPECT_EQ(StatusOf(AskOn(other)), 200);
    ::close(other);
    // A closed connection frees its place.
    ::close(held.back());
    held.pop_back();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const int again = ConnectFrom("127.0.0.1", limited->port());
    EXPECT_EQ(StatusOf(AskOn(again)), 200);
    ::close(again);
    for (int fd : held) ::close(fd);
}

TEST_F(BackendServerTest, ASecondServerOnATakenPortIsRefused) {
    std::string why;
    EXPECT_EQ(Start(server->port(), why), nullptr);
    EXPECT_EQ(why, "cannot listen on 127.0.0.1:" + std::to_string(server->port()) + ": address in use");
    // The first one still has every request.
    httplib::Client client("127.0.0.1", server->port());
    for (int i = 0; i < 4; ++i) {
        auto reply = client.Get("/Apps/Tollivar/api.php");
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, 200);
    }
}

struct Finished {
    int status = -1;
    std::string out;
    std::string err;
};

// Reads both pipes to their end; false when that takes longer than the limit (a server that
// started instead of refusing its command line never ends on its own).
bool ReadUntilClosed(int out, int err, std::string& outText, std::string& errText,
                     std::chrono::seconds limit) {
    const auto end = Clock::now() + limit;
    pollfd fds[2] = {{out, POLLIN, 0}, {err, POLLIN, 0}};
    std::string* texts[2] = {&outText, &errText};
    int open = 2;
    while (open > 0 && Clock::now() < end) {
        if (::poll(fds, 2, 100) <= 0) continue;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            char buffer[4096];
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                texts[i]->append(buffer, static_cast<size_t>(n));
            } else {
                fds[i].fd = -1;
                --open;
            }
        }
    }
    return open == 0;
}

// Runs the backend binary to its end with XDG_DATA_HOME set (nothing goes to the real home).
Finished RunBackend(const std::vector<std::string>& args, const std::string& dataHome) {
    int out[2], err[2];
    Finished run;
    if (::pipe(out) != 0 || ::pipe(err) != 0) return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, err[0]);
    std::vector<std::string> words = {TOLLIVAR_BACKEND_BIN};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = {"XDG_DATA_HOME=" + dataHome, "HOME=" + dataHome + "/home"};
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("XDG_DATA_HOME=", 0) != 0 && std::string(*e).rfind("HOME=", 0) != 0)
            env.push_back(*e);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    if (spawned == 0) {
        if (!ReadUntilClosed(out[0], err[0], run.out, run.err, std::chrono::seconds(10))) {
            ::kill(pid, SIGKILL);
            ADD_FAILURE() << "still running after 10 s";
        }
        ::waitpid(pid, &run.status, 0);
        run.status = WIFEXITED(run.status) ? WEXITSTATUS(run.status) : -1;
    }
    ::close(out[0]);
    ::close(err[0]);
    return run;
}

TEST_F(BackendServerTest, CommandLineAsUsersExpectIt) {
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* out;  // part of stdout
        const char* err;  // part of stderr
    };
    const std::string taken = std::to_string(server->port());
    const Case cases[] = {
        {{"--help"}, 0, "(default 127.0.0.1)", ""},
        {{"--host", "::1", "--help"}, 0, "(default 8765)", ""},
        {{"--version"}, 0, "tollivar-backend ", ""},
        {{"--x"}, 2, "", "unknown option --x"},
        {{"stray"}, 2, "", "unexpected argument stray"},
        {{"--port"}, 2, "", "missing value after --port"},
        {{"--port", "abc"}, 2, "", "--port takes a number from 0 to 65535, not \"abc\""},
        {{"--port", "65536"}, 2, "", "--port takes a number from 0 to 65535, not \"65536\""},
        {{"--port", "-1"}, 2, "", "not \"-1\""},
        {{"--port", " 80"}, 2, "", "not \" 80\""},
        {{"--web-root", "/nonexistent-web-root"}, 1, "", "no folder /nonexistent-web-root"},
        {{"--allow-origin"}, 2, "", "missing value after --allow-origin"},
        {{"--threads", "0"}, 2, "", "--threads takes a number from 1 to 256, not \"0\""},
        {{"--max-per-address", "many"}, 2, "", "--max-per-address takes a number"},
        {{"--read-db", "postgresql://x/y"}, 2, "", "--read-db needs --db postgresql://"},
        {{"--db", "postgresql://nobody@127.0.0.1:1/none?connect_timeout=2"},
         1,
         "",
         "cannot connect to PostgreSQL"},
        {{"--port", taken}, 1, "", "address in use"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        Finished run = RunBackend(c.args, dir.path());
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_NE(run.out.find(c.out), std::string::npos) << run.out;
        EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
        if (c.status == 0) {
            EXPECT_EQ(run.err, "");
        } else {
            EXPECT_EQ(run.out, "");
        }
    }
    // The run on the taken port got as far as its data folder: the game's, in a folder of its own.
    const std::string backendDir = dir.path() + "/tollivar/backend";
    struct stat st {};
    ASSERT_EQ(::stat(backendDir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(::stat((backendDir + "/backend.db").c_str(), &st), 0);
}

}  // namespace
