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

// POSIX leaves the declaration of environ to the program. RunBackend builds the child's
// environment from it.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Gives each test a running server with default options. A test that needs other options starts a
// second server through Start and leaves the first one alone. The folder is declared before the
// server and is therefore destroyed after it, so the database file's folder exists as long as the
// server does.
class BackendServerTest : public ::testing::Test {
protected:
    // The servers run inside the test process. Writing to a connection that the other side has
    // closed would raise SIGPIPE and end the whole run; when ignored, it is an ordinary write
    // error.
    static void SetUpTestSuite() { std::signal(SIGPIPE, SIG_IGN); }

    void SetUp() override {
        server = Start(0, error);
        ASSERT_NE(server, nullptr) << error;
    }

    // Returns a listening server, or null with the reason in why. The options are taken by value,
    // and their port and database path are overwritten, so a caller's settings for these two have
    // no effect.
    std::unique_ptr<backend::BackendServer> Start(int port, std::string& why,
                                                  backend::BackendOptions options = {}) {
        options.port = port;
        // The counter gives every server a database of its own, starting with backend-1.db, so two
        // servers in one test share no data.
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

// Returns a connected socket that the caller has to close, or -1. SOCK_CLOEXEC keeps it from being
// inherited by a backend that RunBackend starts.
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
    // The end is fixed once, so a server that keeps sending can't extend the wait. With a limit of
    // zero the loop doesn't run and the answer is false.
    const auto end = Clock::now() + limit;
    char buffer[512];
    while (Clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
        // The remaining time is cut to whole milliseconds, so 0.4 ms would become 0 and make poll
        // return at once. At least 1 ms avoids a busy loop. A time-out or an interrupted poll goes
        // back to the check of the end time.
        if (::poll(&p, 1, static_cast<int>(std::max<long>(1, left.count()))) <= 0) continue;
        // 0 means that the server closed the connection in order, and a negative value that it was
        // reset. Both count as closed, while received bytes are thrown away.
        if (::recv(fd, buffer, sizeof buffer, 0) <= 0) return true;
    }
    return false;
}

// Sends the bytes on a fresh connection and reads until the server closes it (or a second passes
// without more): every reply it gave, in order.
std::string Exchange(int port, const std::string& bytes) {
    // A failed connection gives an empty string, which StatusOf turns into -1, so the caller's
    // status check reports it.
    int fd = Connect(port);
    if (fd < 0) return "";
    ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    std::string out;
    char buffer[4096];
    while (true) {
        pollfd p{fd, POLLIN, 0};
        // The second is counted anew for each piece received. Requests with "Connection: close"
        // usually end sooner, at the server's close.
        if (::poll(&p, 1, 1000) <= 0) break;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        out.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return out;
}

// Reads the number after the 9 characters of "HTTP/1.1 ", where atoi stops at the next space:
// "HTTP/1.1 404 Not Found" gives 404. Anything else at the start gives -1.
int StatusOf(const std::string& reply) {
    return reply.rfind("HTTP/1.1 ", 0) == 0 ? std::atoi(reply.c_str() + 9) : -1;
}

// The header's value in the first reply, or "(none)".
std::string HeaderOf(const std::string& reply, const std::string& name) {
    const std::string head = reply.substr(0, reply.find("\r\n\r\n"));
    // Header names are case-insensitive, so the search runs on a lower-case copy. The copy has the
    // same length, which makes positions found in it valid in head, from which the value is taken
    // with its case intact.
    std::string lower = head;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    // The line break before the name and the colon after it make the whole name match: a search
    // for "Type" doesn't find "Content-Type".
    std::string key = "\r\n" + name + ":";
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
    size_t at = lower.find(key);
    if (at == std::string::npos) return "(none)";
    size_t start = head.find_first_not_of(' ', at + key.size());
    // The last header has no line break after it in head. The search then gives npos, and the very
    // large count that results makes substr take the rest.
    return head.substr(start, head.find("\r\n", start) - start);
}

// The body starts 4 characters past the start of the first blank line. A reply without one has an
// empty body.
std::string BodyOf(const std::string& reply) {
    size_t at = reply.find("\r\n\r\n");
    return at == std::string::npos ? "" : reply.substr(at + 4);
}

// Writes by length in binary mode, so zero bytes inside the text are kept. The assertion leaves
// only this helper, with the failure recorded for the running test.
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
    // The explicit length is needed because the content begins with a zero byte, where a plain
    // string literal would end.
    WriteFile(root + "/tollivar.wasm", std::string("\0asm\1\0\0\0", 8));
    WriteFile(root + "/tollivar.js", "run()");
    WriteFile(root + "/tollivar.data", "data");
    WriteFile(root + "/sub/index.html", "sub page");
    // This file lies beside the web root, not in it. The test tries to reach it through a symbolic
    // link, through "..", and through percent-encoded forms of the same path.
    WriteFile(dir.File("secret.txt"), "secret");
    ASSERT_EQ(::symlink(dir.File("secret.txt").c_str(), (root + "/out.txt").c_str()), 0);
    // A link whose target stays inside the root is served like a file, so it is the target's place
    // that decides and not the fact that it is a link.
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
    // A null type or body means that it isn't compared. A folder is served through its index.html
    // only with the final slash: "/sub/" gives the page and "/sub" gives 404.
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
        // The request is written by hand because an HTTP client may tidy up a path with ".."
        // before sending it, and the server would then not see the form under test.
        const std::string reply =
            Exchange(web->port(), "GET " + c.target + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
        EXPECT_EQ(StatusOf(reply), c.status) << reply;
        if (c.type) {
            EXPECT_EQ(HeaderOf(reply, "Content-Type"), c.type);
        }
        if (c.body) {
            EXPECT_EQ(BodyOf(reply), c.body);
        }
        // Checked for each case, so the hidden text may not turn up in an error page either.
        EXPECT_EQ(BodyOf(reply).find("secret"), std::string::npos);
    }
    // HEAD: the headers of the GET without its body.
    const std::string head =
        Exchange(web->port(), "HEAD /tollivar.js HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(StatusOf(head), 200) << head;
    // A HEAD reply states the length of what GET would send: "run()" has 5 bytes.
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
    // The form-encoded api_data reads {"val1":""} once decoded.
    const std::string body = "api_method=getHighscores&api_data=%7B%22val1%22%3A%22%22%7D";
    // Sends the same valid call with a chosen Origin. An empty string leaves the header out, as a
    // client that isn't a browser would.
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
        // The reply names the caller's origin and not the whole list, since the header can hold
        // only one. Vary tells caches that the reply depends on the Origin and mustn't be reused
        // for another.
        EXPECT_EQ(HeaderOf(reply, "Access-Control-Allow-Origin"), origin);
        EXPECT_EQ(HeaderOf(reply, "Vary"), "Origin");
        EXPECT_NE(BodyOf(reply).find("\"IsError\":false"), std::string::npos) << reply;
    }
    // Near misses as well as strangers: one lacks the port and one merely begins with an allowed
    // origin, so matching has to be exact. These calls are still answered with 200, because it is
    // the browser that withholds a reply without the header from the page.
    for (const char* origin : {"http://evil.test", "http://page.test", "https://game.example.evil", ""}) {
        SCOPED_TRACE(origin);
        const std::string reply = withOrigin(origin);
        EXPECT_EQ(StatusOf(reply), 200) << reply;
        EXPECT_EQ(HeaderOf(reply, "Access-Control-Allow-Origin"), "(none)");
    }

    // Browsers send this OPTIONS request before a cross-origin call that isn't a simple one. The
    // reply has to name the origin, the method and the header before the real call follows.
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
    // A preflight from a foreign origin is judged by the missing headers alone, since their
    // absence is what makes a browser give up. The status isn't checked.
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
    // The server's real address is known only after the start, so the cases are built from it.
    const std::string own = "127.0.0.1:" + std::to_string(promo->port());
    // The forwarded scheme is used for https, while an unusable one such as "javascript" falls
    // back to http. A Host with characters that don't belong in a host name is dropped in favour
    // of the server's own address, so it can't break out of the JSON string.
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
        // The quotes around the address make it match as a whole JSON string, so a different
        // scheme or extra text before the host would fail.
        EXPECT_NE(BodyOf(reply).find("\"" + c.base + "/Apps/Tollivar/Ad/Images/promo1.png\""),
                  std::string::npos)
            << reply;
    }
}

TEST_F(BackendServerTest, SilentClientsDoNotStallTheOthersAndAreDropped) {
    // More than a fixed pool of the library's size would have workers (one per core, at least 8).
    const int silent = static_cast<int>(std::max(32u, 2 * std::thread::hardware_concurrency()));
    std::vector<int> sockets;
    for (int i = 0; i < silent; ++i) {
        int fd = Connect(server->port());
        ASSERT_GE(fd, 0);
        // Half say nothing, half stop in the middle of a request.
        if (i % 2 == 1) {
            // The headers lack the blank line that ends them, so the server has to go on waiting
            // for the rest of the request.
            const std::string part =
                "POST /Apps/Tollivar/api.php HTTP/1.1\r\nHost: x\r\nContent-Length: 10\r\n";
            ASSERT_EQ(::send(fd, part.data(), part.size(), 0), static_cast<ssize_t>(part.size()));
        }
        sockets.push_back(fd);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // let the server take them all

    httplib::Client client("127.0.0.1", server->port());
    // The time-outs are longer than the limit of one second checked below, so a slow answer is
    // measured and reported rather than cut off early.
    client.set_connection_timeout(5);
    client.set_read_timeout(5);
    const auto start = Clock::now();
    auto reply = client.Get("/Apps/Tollivar/api.php");
    const auto took = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
    // If the silent clients held every worker, this request would have to wait until one of them
    // timed out, which takes about a second or more.
    EXPECT_LT(took.count(), 1'000'000)
        << "answered in " << took.count() << " us beside " << silent << " silent clients";
    RecordProperty("answer_us", static_cast<int>(took.count()));

    // Their time-outs end them: about a second for the silent ones, two for a stalled request,
    // where the library's defaults would take 5 and 10.
    const auto deadline = start + std::chrono::seconds(4);
    for (int fd : sockets) {
        // The remaining time is kept from going below zero once the deadline has passed.
        EXPECT_TRUE(ClosedByServerWithin(fd, std::chrono::duration_cast<std::chrono::milliseconds>(std::max(
                                                 deadline - Clock::now(), Clock::duration::zero()))));
        ::close(fd);
    }
}

TEST_F(BackendServerTest, ASecondServerOnATakenPortIsRefused) {
    std::string why;
    // The first server still holds the port, so the second start has to fail and return null. The
    // message is compared in full because it names the address and the cause for the user.
    EXPECT_EQ(Start(server->port(), why), nullptr);
    EXPECT_EQ(why, "cannot listen on 127.0.0.1:" + std::to_string(server->port()) + ": address in use");
    // The first one still has every request.
    httplib::Client client("127.0.0.1", server->port());
    // Without keep-alive, httplib opens a new connection for each request, so four separate
    // connections have to be accepted by the first server.
    for (int i = 0; i < 4; ++i) {
        auto reply = client.Get("/Apps/Tollivar/api.php");
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, 200);
    }
}

// A status of -1 means that the process wasn't started or was ended by a signal. Otherwise it
// holds the exit code.
struct Finished {
    int status = -1;
    std::string out;
    std::string err;
};

// Reads both pipes to their end; false when that takes longer than the limit (a server that
// started instead of refusing its command line never ends on its own).
bool ReadUntilClosed(int out, int err, std::string& outText, std::string& errText,
                     std::chrono::seconds limit) {
    // Both pipes are watched together. Reading one to its end first could block for good if the
    // process filled the other pipe and waited for room in it.
    const auto end = Clock::now() + limit;
    pollfd fds[2] = {{out, POLLIN, 0}, {err, POLLIN, 0}};
    std::string* texts[2] = {&outText, &errText};
    int open = 2;
    while (open > 0 && Clock::now() < end) {
        // Short waits of 100 ms bring the loop back to check the time limit even when nothing
        // arrives.
        if (::poll(fds, 2, 100) <= 0) continue;
        for (int i = 0; i < 2; ++i) {
            // Hang-up has to be accepted beside readable data, because a closed pipe with nothing
            // left in it may report only that. The read then returns 0.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            char buffer[4096];
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                texts[i]->append(buffer, static_cast<size_t>(n));
            } else {
                // poll skips negative descriptors, so a finished pipe is no longer reported while
                // the other is still read. The descriptor itself stays open for the caller to
                // close.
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
    // Gives back the initial status of -1, which no case expects, so the test fails.
    if (::pipe(out) != 0 || ::pipe(err) != 0) return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's stdout and stderr become the write ends of the pipes. The read ends are closed
    // in the child, which has no use for them.
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, err[0]);
    std::vector<std::string> words = {TOLLIVAR_BACKEND_BIN};
    words.insert(words.end(), args.begin(), args.end());
    // argv holds pointers into the strings of words, so words has to be complete before they are
    // taken and mustn't change until the process is spawned. The same goes for env and envp.
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    // The two changed variables are put in first and the inherited ones of the same names are left
    // out below, so neither occurs twice.
    std::vector<std::string> env = {"XDG_DATA_HOME=" + dataHome, "HOME=" + dataHome + "/home"};
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("XDG_DATA_HOME=", 0) != 0 && std::string(*e).rfind("HOME=", 0) != 0)
            env.push_back(*e);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    // The parent has to close its copies of the write ends before it reads. As long as one is
    // open, the pipe doesn't report its end, and each run would last until the time limit.
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    if (spawned == 0) {
        // The output is read before waitpid, so a process that writes a lot can't block on a full
        // pipe while the test waits for its exit. After the limit it is killed, which lets waitpid
        // return.
        if (!ReadUntilClosed(out[0], err[0], run.out, run.err, std::chrono::seconds(10))) {
            ::kill(pid, SIGKILL);
            ADD_FAILURE() << "still running after 10 s";
        }
        ::waitpid(pid, &run.status, 0);
        // Replaces the raw wait status by the exit code: a process that exits with 2 gives 2, and
        // one that was killed gives -1.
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
    // Exit code 2 stands for a command line that can't be understood and 1 for a valid one that
    // can't be carried out, such as a missing folder or a taken port. An empty expected text is
    // found in any output, so it checks nothing by itself.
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
        {{"--port", taken}, 1, "", "address in use"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        Finished run = RunBackend(c.args, dir.path());
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_NE(run.out.find(c.out), std::string::npos) << run.out;
        EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
        // Output goes to one stream only: a successful run leaves stderr empty, and a refused one
        // leaves stdout empty.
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
    // Only the owner may enter the data folder. The mask keeps the permission bits and drops the
    // file type that st_mode also holds.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(::stat((backendDir + "/backend.db").c_str(), &st), 0);
}

}  // namespace
