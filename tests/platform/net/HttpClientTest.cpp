/*
 * Runs the curl-based HTTP client against real servers on this machine, plain and TLS, and checks
 * what both sides saw. AddRoutes gives a server its well-behaved and misbehaving replies and
 * records requests in a Seen, so a test can tell a refused request from one that was sent and
 * failed. The fixtures own the servers and hand out their URLs. The tests cover connection reuse,
 * time-outs, reply caps, redirects, certificates and the rule that plain http may only go to
 * loopback.
 */
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <mutex>
#include <thread>

#include "platform/net/CurlHttpClient.h"
#include "support/LoopbackServer.h"
#include "support/TempDir.h"
#include "support/TestCertificate.h"

namespace engine {
namespace {

// Far more than socket buffers hold, so the endless body ends early only when the client hangs up.
constexpr size_t kHugeLimit = size_t{1} << 30;
// 64 chunks of 4096 bytes. Tests set their caps to exactly this or one byte less.
constexpr size_t kChunkedTotal = 256 * 1024;
// Used as the client's time-out; the slow route sleeps three times as long, 900 ms, so the
// time-out comes first.
constexpr int kShortMs = 300;

using Fields = std::vector<std::pair<std::string, std::string>>;

// What a test server saw: the client port of every request (one port is one connection) and how
// much of the endless body it managed to send.
struct Seen {
    // Guards ports, which the server's threads append to while the test thread reads. The counters
    // below are atomic and need no lock.
    std::mutex mutex;
    std::vector<int> ports;
    std::atomic<size_t> hugeSent{0};
    std::atomic<bool> hugeEnded{false};

    // Takes the lock itself, so it must not be called while the caller holds mutex.
    size_t Requests() {
        std::lock_guard lock(mutex);
        return ports.size();
    }
};

// The handlers keep a reference to seen, so it must outlive the server.
void AddRoutes(httplib::Server& server, Seen& seen) {
    // Runs before a route is looked up, so requests that end in 404 are recorded too. Unhandled
    // lets the normal routing go on.
    server.set_pre_routing_handler([&seen](const httplib::Request& request, httplib::Response&) {
        std::lock_guard lock(seen.mutex);
        seen.ports.push_back(request.remote_port);
        return httplib::Server::HandlerResponse::Unhandled;
    });
    server.Get("/empty", [](const httplib::Request&, httplib::Response& response) { response.status = 200; });
    server.Post("/echo", [](const httplib::Request& request, httplib::Response& response) {
        // Returns the content type together with the body, so one comparison checks both.
        response.set_content(request.get_header_value("Content-Type") + "|" + request.body, "text/plain");
    });
    server.Get("/huge", [&seen](const httplib::Request&, httplib::Response& response) {
        response.set_chunked_content_provider("application/octet-stream",
                                              [&seen](size_t, httplib::DataSink& sink) {
                                                  const std::string chunk(64 * 1024, 'h');
                                                  bool open = true;
                                                  while (open && seen.hugeSent < kHugeLimit) {
                                                      open = sink.write(chunk.data(), chunk.size());
                                                      // Counted only after a successful write, so a chunk
                                                      // that met a closed connection is left out.
                                                      if (open) seen.hugeSent += chunk.size();
                                                  }
                                                  if (open) sink.done();
                                                  // Set on both ways out of the loop, finished or cut
                                                  // off, because the probe test waits for it before it
                                                  // reads hugeSent.
                                                  seen.hugeEnded = true;
                                                  return open;
                                              });
    });
    auto chunked = [](const httplib::Request&, httplib::Response& response) {
        response.set_chunked_content_provider("text/plain", [](size_t offset, httplib::DataSink& sink) {
            const std::string chunk(4096, 'c');
            // The server calls this again with a growing offset until done is called: offsets 0 to
            // 258048 send a chunk, and 262144 ends the body.
            if (offset < kChunkedTotal) return sink.write(chunk.data(), chunk.size());
            sink.done();
            return true;
        });
    };
    server.Get("/chunked", chunked);
    server.Post("/chunked", chunked);
    server.Get("/fixed", [](const httplib::Request&, httplib::Response& response) {
        // Same size as the chunked body but sent with a declared length, so the cap is tested both
        // with and without a length known beforehand.
        response.set_content(std::string(kChunkedTotal, 'f'), "text/plain");
    });
    auto slow = [](const httplib::Request&, httplib::Response& response) {
        std::this_thread::sleep_for(std::chrono::milliseconds(3 * kShortMs));
        response.set_content("late", "text/plain");
    };
    server.Get("/slow", slow);
    server.Post("/slow", slow);
    // Announces 100000 bytes, sends 1000, then drops the connection.
    auto cut = [](const httplib::Request&, httplib::Response& response) {
        response.set_content_provider(100000, "text/plain",
                                      [](size_t offset, size_t, httplib::DataSink& sink) {
                                          if (offset > 0) return false;
                                          // The temporary string lives until the end of the full
                                          // expression, so its data stays valid during the write.
                                          return sink.write(std::string(1000, 'x').data(), 1000);
                                      });
    };
    server.Get("/cut", cut);
    server.Post("/cut", cut);
    // /r/N redirects N times before it answers.
    auto redirects = [](const httplib::Request& request, httplib::Response& response) {
        int left = std::stoi(request.matches[1].str());
        // /r/2 goes to /r/1, then /r/0, which answers: two redirects.
        if (left == 0) {
            response.set_content("end", "text/plain");
        } else {
            response.set_redirect("/r/" + std::to_string(left - 1));
        }
    };
    server.Get(R"(/r/(\d+))", redirects);
    // Registered for both methods, so the chain can start from a post and goes on whether the
    // client repeats the post or changes to a GET.
    server.Post(R"(/r/(\d+))", redirects);
    server.Post("/p307", [](const httplib::Request&, httplib::Response& response) {
        response.set_redirect("/echo", 307);
    });
    server.Post("/p303", [](const httplib::Request&, httplib::Response& response) {
        response.set_redirect("/r/0", 303);
    });
    server.Get("/absolute", [](const httplib::Request& request, httplib::Response& response) {
        // The target is a full URL with a host name, not just a path as in the other redirects.
        response.set_redirect("http://localhost:" + std::to_string(request.local_port) + "/r/0");
    });
}

class HttpClientTest : public ::testing::Test {
protected:
    HttpClientTest() {
        AddRoutes(_server, seen);
        _loopback = std::make_unique<tests::LoopbackServer>(_server);
    }
    std::string Url(const std::string& path) const { return _loopback->Url(path); }

    // Declared before the server, so it is destroyed after it and the handlers' reference stays
    // valid. In the same way _loopback, declared last, goes before the server it refers to.
    Seen seen;

private:
    httplib::Server _server;
    std::unique_ptr<tests::LoopbackServer> _loopback;
};

// Finds a port that refuses connections. Binding to port 0 lets the system choose a free one,
// getsockname reads which, and closing the socket gives it up. It never listened.
int ClosedPort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(fd, reinterpret_cast<sockaddr*>(&address), length);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

TEST_F(HttpClientTest, ProbeReadsTheStatusAndNeverTheBody) {
    CurlHttpClient client;
    EXPECT_EQ(client.GetStatus(Url("/empty"), 3000), 200);
    EXPECT_EQ(client.GetStatus(Url("/missing"), 3000), 404);
    // The status is that of the final answer, after two redirects, not the 302 on the way.
    EXPECT_EQ(client.GetStatus(Url("/r/2"), 3000), 200);

    EXPECT_EQ(client.GetStatus(Url("/huge"), 3000), 200);
    // Waits at most 10 seconds for the server to notice the hang-up. Reading hugeSent sooner could
    // catch it while it still grows.
    for (int i = 0; i < 1000 && !seen.hugeEnded; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(seen.hugeEnded) << "the server still streams into a connection nobody reads";
    // Only what fits into the socket buffers left the server before the client hung up.
    EXPECT_LT(seen.hugeSent.load(), size_t{64} << 20);
}

TEST_F(HttpClientTest, ProbeAndPostShareOneConnection) {
    CurlHttpClient client;
    ASSERT_EQ(client.GetStatus(Url("/empty"), 3000), 200);
    ASSERT_TRUE(client.PostForm(Url("/echo"), {{"a", "1"}}).ok);
    ASSERT_TRUE(client.PostForm(Url("/echo"), {{"a", "2"}}).ok);
    CurlHttpClient other;
    ASSERT_EQ(other.GetStatus(Url("/empty"), 3000), 200);

    // Locks directly because the ports themselves are compared. The first three entries come from
    // client, the fourth from other.
    std::lock_guard lock(seen.mutex);
    ASSERT_EQ(seen.ports.size(), 4u);
    EXPECT_EQ(seen.ports[0], seen.ports[1]);
    EXPECT_EQ(seen.ports[1], seen.ports[2]);
    EXPECT_NE(seen.ports[2], seen.ports[3]);  // a second client is a second connection
}

TEST_F(HttpClientTest, PostSendsTheFormAndReturnsAnyStatus) {
    CurlHttpClient client;
    // An empty value, the separators & and =, a plus, a space and a non-ASCII letter: what a form
    // body must encode to come through whole.
    Fields fields = {{"api_method", ""}, {"api_data", R"({"val1":"a&b=c+d ä"})"}};
    HttpReply reply = client.PostForm(Url("/echo"), fields);
    ASSERT_TRUE(reply.ok) << reply.error;
    EXPECT_EQ(reply.status, 200);
    // The expected body is built with the client's own encoder, so this shows that the encoded
    // form is sent unchanged, not that the encoding is right. The literal bodies in the redirect
    // and TLS tests do that for simple values.
    EXPECT_EQ(reply.body, "application/x-www-form-urlencoded|" + CurlHttpClient::FormEncode(fields));

    HttpReply missing = client.PostForm(Url("/missing"), fields);
    // For a post, ok means that a reply arrived, whatever its status. Download treats the same 404
    // as a failure but still reports the status.
    EXPECT_TRUE(missing.ok);
    EXPECT_EQ(missing.status, 404);
}

TEST_F(HttpClientTest, DownloadNeedsSuccessStatus) {
    CurlHttpClient client;
    HttpReply reply = client.Download(Url("/r/0"), 1024, 3000);
    EXPECT_TRUE(reply.ok);
    EXPECT_EQ(reply.body, "end");
    HttpReply missing = client.Download(Url("/missing"), 1024, 3000);
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.status, 404);
}

TEST_F(HttpClientTest, TransportFailuresFailEveryKindOfRequest) {
    CurlHttpSettings settings;
    // PostForm takes no time-out or cap of its own, so both come from the settings. The cap is one
    // byte below the chunked body.
    settings.postTimeoutMs = kShortMs;
    settings.maxPostReplyBytes = kChunkedTotal - 1;
    CurlHttpClient client(settings);
    const std::string closed = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/";

    struct Case {
        const char* name;
        std::string url;
        bool probeFails;  // the probe reads no body, so a cut or oversized body does not touch it
    };
    const std::vector<Case> cases = {
        {"refused connection", closed, true},
        {"time-out", Url("/slow"), true},
        {"closed mid-reply", Url("/cut"), false},
        {"chunked reply over the cap", Url("/chunked"), false},
        {"more than three redirects", Url("/r/4"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Where the probe is not expected to fail, its result is simply not checked here.
        if (c.probeFails) {
            EXPECT_EQ(client.GetStatus(c.url, kShortMs), 0);
        }
        HttpReply post = client.PostForm(c.url, {{"k", "v"}});
        EXPECT_FALSE(post.ok);
        EXPECT_FALSE(post.error.empty());
        HttpReply download = client.Download(c.url, kChunkedTotal - 1, kShortMs);
        EXPECT_FALSE(download.ok);
        EXPECT_FALSE(download.error.empty());
    }
    // The client is still usable afterwards.
    EXPECT_EQ(client.GetStatus(Url("/empty"), 3000), 200);
}

TEST_F(HttpClientTest, ReplyCapHoldsForChunkedAndDeclaredLengths) {
    CurlHttpClient client;
    for (const char* path : {"/chunked", "/fixed"}) {
        SCOPED_TRACE(path);
        // The cap is inclusive: 262144 bytes pass under a cap of 262144 and fail under 262143.
        HttpReply atCap = client.Download(Url(path), kChunkedTotal, 3000);
        ASSERT_TRUE(atCap.ok) << atCap.error;
        EXPECT_EQ(atCap.body.size(), kChunkedTotal);
        HttpReply overCap = client.Download(Url(path), kChunkedTotal - 1, 3000);
        EXPECT_FALSE(overCap.ok);
        EXPECT_NE(overCap.error.find("larger"), std::string::npos) << overCap.error;
    }
}

TEST_F(HttpClientTest, RedirectsWithinTheLimitAreFollowed) {
    CurlHttpClient client;
    // Exactly three redirects still pass. Together with /r/4 failing above, this fixes the limit
    // from both sides.
    EXPECT_EQ(client.Download(Url("/r/3"), 1024, 3000).body, "end");
    EXPECT_EQ(client.Download(Url("/absolute"), 1024, 3000).body, "end");
    // 307 repeats the post with its body, 303 continues with a GET.
    HttpReply reposted = client.PostForm(Url("/p307"), {{"x", "1"}});
    EXPECT_EQ(reposted.body, "application/x-www-form-urlencoded|x=1");
    HttpReply redirected = client.PostForm(Url("/p303"), {{"x", "1"}});
    EXPECT_EQ(redirected.body, "end");
}

TEST(HttpUrlPolicy, PlainHttpOnlyForLoopback) {
    struct Case {
        const char* url;
        bool allowed;
    };
    const std::vector<Case> cases = {
        {"https://example.com/Apps/x", true},
        {"HTTPS://EXAMPLE.COM/", true},
        {"https://192.0.2.7:8443/", true},
        {"http://127.0.0.1:8765/api.php", true},
        {"http://127.200.3.4/", true},
        {"http://localhost/", true},
        {"http://LocalHost:80/", true},
        {"http://[::1]:9000/", true},
        {"http://example.invalid/", false},
        {"http://192.0.2.7/", false},
        {"http://128.0.0.1/", false},
        {"http://[::2]/", false},
        {"http://127.0.0.1.example.com/", false},
        {"http://localhost.example.com/", false},
        {"http://127.0.0.1@example.com/", false},
        {"ftp://127.0.0.1/", false},
        {"file:///etc/passwd", false},
        {"127.0.0.1:8765/api.php", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CurlHttpClient::UrlAllowed(c.url), c.allowed) << c.url;
    }
    std::string scheme;
    EXPECT_TRUE(CurlHttpClient::UrlAllowed("HTTP://127.0.0.1/", &scheme));
    // The scheme is handed back in lower case, however the URL spells it.
    EXPECT_EQ(scheme, "http");
    EXPECT_FALSE(CurlHttpClient::UrlAllowed(std::string("http://127.0.0.1\0.example.com/", 31)));
}

// Returns the first IPv4 address outside 127.x.x.x, or an empty string when there is none or the
// interfaces cannot be listed.
std::string NonLoopbackAddress() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return {};
    std::string found;
    for (ifaddrs* entry = list; entry && found.empty(); entry = entry->ifa_next) {
        // An interface without an address has a null ifa_addr, so that is tested before the
        // family.
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET) continue;
        auto* address = reinterpret_cast<sockaddr_in*>(entry->ifa_addr);
        if ((ntohl(address->sin_addr.s_addr) >> 24) == 127) continue;
        char text[INET_ADDRSTRLEN] = "";
        inet_ntop(AF_INET, &address->sin_addr, text, sizeof text);
        found = text;
    }
    // The text was copied into found, so the list can go before the result is returned.
    freeifaddrs(list);
    return found;
}

// A listener on a non-loopback address of this machine shows whether anything connected.
TEST(HttpUrlPolicy, PlainHttpToOtherHostsNeverConnects) {
    const std::string host = NonLoopbackAddress();
    if (host.empty()) GTEST_SKIP() << "no non-loopback IPv4 address on this machine";
    // Non-blocking, so that accept returns -1 at once when nobody has connected instead of hanging
    // the test.
    int listener = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    inet_pton(AF_INET, host.c_str(), &address.sin_addr);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), length), 0);
    ASSERT_EQ(listen(listener, 8), 0);
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    const std::string hostPort = host + ":" + std::to_string(ntohs(address.sin_port));

    CurlHttpClient client;
    EXPECT_EQ(client.GetStatus("http://" + hostPort + "/", kShortMs), 0);
    HttpReply post = client.PostForm("http://" + hostPort + "/", {{"a", "b"}});
    EXPECT_FALSE(post.ok);
    EXPECT_NE(post.error.find("refused"), std::string::npos) << post.error;
    EXPECT_FALSE(client.Download("http://" + hostPort + "/", 100, kShortMs).ok);
    // The system completes connections into the listen queue without an accept, so an attempt by
    // one of the three calls would be waiting here. An empty queue shows that none was made.
    EXPECT_EQ(accept(listener, nullptr, nullptr), -1);

    // The same host over https is allowed, and the listener does see that connection.
    EXPECT_EQ(client.GetStatus("https://" + hostPort + "/", kShortMs), 0);
    int accepted = accept(listener, nullptr, nullptr);
    EXPECT_GE(accepted, 0);
    if (accepted >= 0) close(accepted);
    close(listener);
}

// https against a certificate made for this test, next to a plain loopback server.
class HttpsClientTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // A TLS peer that hangs up must not end the test process.
        std::signal(SIGPIPE, SIG_IGN);
    }

    HttpsClientTest() : _certificate(_dir.path()) {
        // Leaves the servers unset. SetUp then fails the test before its body can use them; the
        // check sits there because a fatal assertion cannot be used in a constructor.
        if (!_certificate.ok()) return;
        _tlsServer = std::make_unique<httplib::SSLServer>(_certificate.certFile().c_str(),
                                                          _certificate.keyFile().c_str());
        AddRoutes(*_tlsServer, tlsSeen);
        AddRoutes(_plainServer, plainSeen);
        _tlsLoopback = std::make_unique<tests::LoopbackServer>(*_tlsServer, true);
        _plainLoopback = std::make_unique<tests::LoopbackServer>(_plainServer);
        // Both loopback servers must exist before their URLs can be asked for, so these two routes
        // are added last. The lambdas copy the strings, as the locals end with the constructor.
        const std::string toPlain = _plainLoopback->Url("/empty");
        const std::string toTls = _tlsLoopback->Url("/empty");
        _tlsServer->Get("/elsewhere", [toPlain](const httplib::Request&, httplib::Response& response) {
            response.set_redirect(toPlain);
        });
        _plainServer.Get("/elsewhere", [toTls](const httplib::Request&, httplib::Response& response) {
            response.set_redirect(toTls);
        });
    }

    void SetUp() override { ASSERT_TRUE(_certificate.ok()) << "openssl could not make a certificate"; }

    // Names the test's own certificate as the authority to trust. A client with default settings
    // does not accept it.
    CurlHttpSettings Trusting() const {
        CurlHttpSettings settings;
        settings.caFile = _certificate.certFile();
        return settings;
    }
    std::string Tls(const std::string& path) const { return _tlsLoopback->Url(path); }
    std::string Plain(const std::string& path) const { return _plainLoopback->Url(path); }

    Seen tlsSeen;
    Seen plainSeen;

private:
    // The order matters: the certificate is made in _dir, and the loopback wrappers refer to the
    // servers. Destruction runs backwards, so the wrappers go first and the directory last.
    tests::TempDir _dir;
    tests::TestCertificate _certificate;
    std::unique_ptr<httplib::SSLServer> _tlsServer;
    httplib::Server _plainServer;
    std::unique_ptr<tests::LoopbackServer> _tlsLoopback;
    std::unique_ptr<tests::LoopbackServer> _plainLoopback;
};

TEST_F(HttpsClientTest, TrustedCertificateWorks) {
    CurlHttpClient client(Trusting());
    EXPECT_EQ(client.GetStatus(Tls("/empty"), 3000), 200);
    HttpReply reply = client.PostForm(Tls("/echo"), {{"k", "v w"}});
    ASSERT_TRUE(reply.ok) << reply.error;
    EXPECT_EQ(reply.body, "application/x-www-form-urlencoded|k=v+w");
    EXPECT_EQ(client.Download(Tls("/r/1"), 100, 3000).body, "end");
    // The first two entries are the probe and the post, which should share a connection.
    std::lock_guard lock(tlsSeen.mutex);
    EXPECT_EQ(tlsSeen.ports.front(), tlsSeen.ports.at(1));  // reused across the handshake too
}

TEST_F(HttpsClientTest, UntrustedCertificateFails) {
    CurlHttpClient client;
    EXPECT_EQ(client.GetStatus(Tls("/empty"), 3000), 0);
    HttpReply post = client.PostForm(Tls("/echo"), {{"k", "v"}});
    EXPECT_FALSE(post.ok);
    EXPECT_FALSE(client.Download(Tls("/r/0"), 100, 3000).ok);
    // The handshake fails before a request is sent, so the handler that records ports never runs.
    EXPECT_EQ(tlsSeen.Requests(), 0u);
}

TEST_F(HttpsClientTest, RedirectToAnotherSchemeIsRefused) {
    CurlHttpClient client(Trusting());
    EXPECT_EQ(client.GetStatus(Plain("/elsewhere"), 3000), 0);
    EXPECT_FALSE(client.Download(Plain("/elsewhere"), 100, 3000).ok);
    // This must come before the https calls below, which add requests to tlsSeen themselves.
    EXPECT_EQ(tlsSeen.Requests(), 0u);  // the https target was never asked

    // The other direction, from https down to plain http. The plain server's count stays at the
    // two calls above; following this redirect would raise it.
    EXPECT_EQ(client.GetStatus(Tls("/elsewhere"), 3000), 0);
    HttpReply downgrade = client.Download(Tls("/elsewhere"), 100, 3000);
    EXPECT_FALSE(downgrade.ok);
    EXPECT_NE(downgrade.error.find("redirect refused"), std::string::npos) << downgrade.error;
    EXPECT_EQ(plainSeen.Requests(), 2u);  // only the two requests that were redirected
}

}  // namespace
}  // namespace engine
