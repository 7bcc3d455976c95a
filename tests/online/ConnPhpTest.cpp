#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

#include "online/connPHP.h"
#include "platform/CurlHttpClient.h"
#include "support/LoopbackServer.h"
#include "support/TestRuntime.h"

namespace game {
namespace {

// A backend that misbehaves as each case asks.
struct Script {
    int probeStatus = 200;
    std::string body;
    int delayMs = 0;
    bool cutMidReply = false;
};

class MisbehavingBackend {
public:
    MisbehavingBackend() {
        _server.Get(R"(.*)", [this](const httplib::Request&, httplib::Response& res) {
            res.status = Current().probeStatus;
        });
        _server.Post(R"(.*)", [this](const httplib::Request&, httplib::Response& res) {
            ++posts;
            const Script s = Current();
            if (s.delayMs) std::this_thread::sleep_for(std::chrono::milliseconds(s.delayMs));
            if (s.cutMidReply) {
                res.set_content_provider(1000, "application/json",
                                         [](size_t, size_t, httplib::DataSink& sink) {
                                             sink.write("{\"IsError\":fa", 13);
                                             return false;  // drop the connection before the promised length
                                         });
                return;
            }
            res.set_content(s.body, "application/json");
        });
        _loopback = std::make_unique<tests::LoopbackServer>(_server);
    }
    void Set(const Script& s) {
        std::lock_guard<std::mutex> lock(_mutex);
        _script = s;
    }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(_loopback->port()); }
    std::atomic<int> posts{0};

private:
    Script Current() {
        std::lock_guard<std::mutex> lock(_mutex);
        return _script;
    }
    httplib::Server _server;
    std::unique_ptr<tests::LoopbackServer> _loopback;
    std::mutex _mutex;
    Script _script;
};

std::string Reply(const std::string& responseData, bool isError = false, const std::string& message = "") {
    std::string out = std::string("{\"IsError\":") + (isError ? "true" : "false");
    if (!message.empty()) out += ",\"ErrorMessage\":\"" + message + "\"";
    return out + ",\"ResponseData\":" + responseData + "}";
}

using Call = std::function<int(connPHP&)>;
const Call kLookup = [](connPHP& c) { return c.getIDbyName("bob"); };
const Call kHighscore = [](connPHP& c) { return c.UpdateHighscore("bob", "120", "7"); };
const Call kTimestamp = [](connPHP& c) { return c.UpdateTimestamp("7"); };
const Call kShowHighscore = [](connPHP& c) { return c.GetShowHighscore("bob"); };

struct Case {
    const char* name;
    Script script;
    Call call;
    bool unreadable;      // the call ends the action with an error
    int result;           // when it does not
    const char* logLine;  // expected in the log ("" for none)
    int posts;            // posts the server saw
};

}  // namespace

TEST(ConnPhp, BadRepliesGiveTheDocumentedOutcome) {
    MisbehavingBackend backend;
    const std::string huge(2 << 20, 'x');
    const std::vector<Case> cases = {
        {"probe 404", {404, Reply("\"SUCCESS\"")}, kHighscore, false, -1, "Error, no conn", 0},
        {"post time-out", {200, Reply("\"SUCCESS\""), 1500}, kHighscore, true, 0, "", 1},
        {"empty body", {200, ""}, kHighscore, true, 0, "", 1},
        {"not JSON", {200, "<html>500</html>"}, kLookup, true, 0, "", 1},
        {"a JSON array", {200, "[1,2]"}, kLookup, true, 0, "", 1},
        {"error flag with SUCCESS",
         {200, Reply("\"SUCCESS\"", true, "nope")},
         kHighscore,
         false,
         -1,
         "Error, reason is: nope",
         1},
        {"confirmation in other letter case",
         {200, Reply("\"Success\"")},
         kHighscore,
         false,
         -1,
         "Error, reason is: ",
         1},
        {"timestamp wants its own confirmation",
         {200, Reply("\"SUCCESS\"")},
         kTimestamp,
         false,
         -1,
         "Error, reason is: ",
         1},
        {"timestamp confirmed",
         {200, Reply("\"Last Connection Update SUCCESS\"")},
         kTimestamp,
         false,
         1,
         "Last Connection Update SUCCESS",
         1},
        {"keys in any letter case",
         {200, R"({"iserror":false,"RESPONSEDATA":"SUCCESS"})"},
         kHighscore,
         false,
         1,
         "Update success",
         1},
        {"no such user", {200, Reply("\"null\"")}, kLookup, false, -2, "Select success", 1},
        {"lookup error reply",
         {200, Reply("\"x\"", true, "db down")},
         kLookup,
         false,
         -2,
         "Error, reason is: db down",
         1},
        {"id between 7 and 2 characters",
         {200, Reply(R"("{\"id\":\"42\"}")")},
         kLookup,
         false,
         42,
         "Select success",
         1},
        {"ten characters give index 7",
         {200, Reply("\"abcdefg9yz\"")},
         kLookup,
         false,
         9,
         "Select success",
         1},
        {"id too short", {200, Reply("\"abc\"")}, kLookup, true, 0, "", 1},
        {"id does not parse", {200, Reply(R"("{\"id\":\"4x\"}")")}, kLookup, true, 0, "", 1},
        {"lookup without ResponseData", {200, R"({"IsError":false})"}, kLookup, true, 0, "", 1},
        {"show-highscore null keeps the slot",
         {200, Reply("\"null\"")},
         kShowHighscore,
         false,
         1,
         "Select success",
         1},
        {"huge body", {200, Reply("\"" + huge + "\"")}, kLookup, true, 0, "", 1},
        {"connection closed mid-reply", {200, "", 0, true}, kLookup, true, 0, "", 1},
    };
    for (const auto& c : cases) {
        auto rt = testing_support::MakeRuntime(testing_support::EmptyContent());
        engine::CurlHttpSettings settings;
        settings.postTimeoutMs = 500;
        rt->ReplaceHttp(std::make_unique<engine::CurlHttpClient>(settings));
        rt->SetSetting("backendUrl", backend.base());
        auto& db = rt->CreateObject("DBHandler").AddComponent<connPHP>();

        // A successful read first fills the slot, which failures must leave alone.
        backend.Set({200, Reply("\"APP-1\"")});
        ASSERT_EQ(db.getAppId("1"), 1) << c.name;
        ASSERT_EQ(db.getData(), "APP-1");
        backend.posts = 0;
        rt->Log().Clear();

        backend.Set(c.script);
        int result = 0;
        bool after = false;
        rt->Guard([&] {
            result = c.call(db);
            after = true;
        });
        EXPECT_EQ(after, !c.unreadable) << c.name;
        if (!c.unreadable) {
            EXPECT_EQ(result, c.result) << c.name;
        } else {
            ASSERT_FALSE(rt->Log().Lines().empty()) << c.name;
            EXPECT_EQ(rt->Log().Lines().back().rfind("Exception: ", 0), 0u) << c.name;
        }
        if (*c.logLine) {
            EXPECT_TRUE(rt->Log().Contains(c.logLine)) << c.name;
        }
        EXPECT_EQ(backend.posts.load(), c.posts) << c.name;
        EXPECT_EQ(db.getData(), "APP-1") << c.name << ": the slot changed";
    }
}

TEST(ConnPhp, NoBackendMeansMinusOneAtOnceAndAnUntouchedSlot) {
    auto rt = testing_support::MakeRuntime(testing_support::EmptyContent());
    rt->ReplaceHttp(std::make_unique<engine::CurlHttpClient>());
    rt->SetSetting("backendUrl", "http://127.0.0.1:1");  // nothing listens there
    auto& db = rt->CreateObject("DBHandler").AddComponent<connPHP>();
    EXPECT_EQ(db.apiUrl, "http://127.0.0.1:1/Apps/Tollivar/api.php");
    EXPECT_EQ(db.appIdUrl, "http://127.0.0.1:1/Apps/Tollivar/IDs/ID.php");
    const std::vector<std::pair<const char*, Call>> calls = {
        {"lookup", kLookup},
        {"highscore", kHighscore},
        {"insert", [](connPHP& c) { return c.InsertUser("bob"); }},
        {"app id", [](connPHP& c) { return c.getAppId("1"); }},
        {"delete", [](connPHP& c) { return c.DeleteAccount("1", "code"); }},
    };
    for (const auto& [name, call] : calls) {
        rt->Log().Clear();
        EXPECT_EQ(call(db), -1) << name;
        EXPECT_EQ(rt->Log().Lines(), std::vector<std::string>{"Error, no conn"}) << name;
    }
    EXPECT_FALSE(db.getData().has_value()) << "absent after a fresh start";
}

TEST(ConnPhp, ShowHighscoreTakesTheCharacterAtIndexTwelve) {
    MisbehavingBackend backend;
    auto rt = testing_support::MakeRuntime(testing_support::EmptyContent());
    rt->ReplaceHttp(std::make_unique<engine::CurlHttpClient>());
    rt->SetSetting("backendUrl", backend.base());
    auto& db = rt->CreateObject("DBHandler").AddComponent<connPHP>();
    backend.Set({200, Reply("\"abcdefghijkl1mn\"")});
    EXPECT_EQ(db.GetShowHighscore("bob"), 1);
    EXPECT_EQ(db.getData(), "1");
}

}  // namespace game
