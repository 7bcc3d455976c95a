/*
 * Runs the connPHP component through a real CurlHttpClient against small HTTP servers on the
 * loopback address, and compares return values, log lines, the requests that arrived and the data
 * slot read with getData(). An operation first probes its URL with a GET and then sends a POST to
 * the same path, so one backend can spoil either step while the other records both. Handlers run
 * on server threads while the test thread changes scripts and collects results, so what they share
 * sits behind a mutex or is atomic. The tests set backendUrl before they add the component.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "online/connPHP.h"
#include "platform/net/CurlHttpClient.h"
#include "support/LoopbackServer.h"
#include "support/TestRuntime.h"

namespace game {
namespace {

// A backend that misbehaves as each case asks.
struct Script {
    // Applies to the GET probe alone; the POST handler does not read it.
    int probeStatus = 200;
    std::string body;
    // Wait before the POST is answered. A value above the client's postTimeoutMs turns the case
    // into a time-out.
    int delayMs = 0;
    // When set, the body is ignored and a fixed fragment goes out instead.
    bool cutMidReply = false;
};

// Answers by script: the test thread calls Set(), and the handlers fetch the script anew for each
// request. Both handlers match any path, so whichever URL the component uses, its requests end up
// here.
class MisbehavingBackend {
public:
    MisbehavingBackend() {
        _server.Get(R"(.*)", [this](const httplib::Request&, httplib::Response& res) {
            res.status = Current().probeStatus;
        });
        _server.Post(R"(.*)", [this](const httplib::Request&, httplib::Response& res) {
            // Counted before the delay and the cut, so a POST the client gives up on still counts
            // as one.
            ++posts;
            // One copy serves the whole request. The lock is already released when the sleep
            // starts, so Set() never waits for a slow reply, and a new script cannot change this
            // one halfway.
            const Script s = Current();
            if (s.delayMs) std::this_thread::sleep_for(std::chrono::milliseconds(s.delayMs));
            if (s.cutMidReply) {
                // Promises 1000 bytes but delivers 13, so the client sees a broken transfer and
                // not a complete reply that merely holds bad JSON.
                res.set_content_provider(1000, "application/json",
                                         [](size_t, size_t, httplib::DataSink& sink) {
                                             sink.write("{\"IsError\":fa", 13);
                                             return false;  // drop the connection before the promised length
                                         });
                return;
            }
            res.set_content(s.body, "application/json");
        });
        // Started only once both handlers are registered, so the first request already finds them.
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

// Builds the reply envelope by joining text, with no escaping. responseData is raw JSON, so
// callers bring their own quotes: Reply("\"null\"") gives {"IsError":false,"ResponseData":"null"},
// the four-letter string and not a JSON null. An empty message leaves the ErrorMessage key out
// altogether.
std::string Reply(const std::string& responseData, bool isError = false, const std::string& message = "") {
    std::string out = std::string("{\"IsError\":") + (isError ? "true" : "false");
    if (!message.empty()) out += ",\"ErrorMessage\":\"" + message + "\"";
    return out + ",\"ResponseData\":" + responseData + "}";
}

using Call = std::function<int(connPHP&)>;
// The four calls differ in what they do with ResponseData: the lookup cuts a number out of it, the
// highscore update wants exactly SUCCESS, the timestamp update wants a longer sentence, and the
// last one picks a single character.
const Call kLookup = [](connPHP& c) { return c.getIDbyName("bob"); };
const Call kHighscore = [](connPHP& c) { return c.UpdateHighscore("bob", "120", "7"); };
const Call kTimestamp = [](connPHP& c) { return c.UpdateTimestamp("7"); };
const Call kShowHighscore = [](connPHP& c) { return c.GetShowHighscore("bob"); };

struct Case {
    const char* name;
    Script script;
    Call call;
    // If true, result is not compared, because the call never returns one.
    bool unreadable;      // the call ends the action with an error
    int result;           // when it does not
    // An empty string skips the log check for this case.
    const char* logLine;  // expected in the log ("" for none)
    int posts;            // posts the server saw
};

}  // namespace

// Sends one bad or unusual reply per case and tells three outcomes apart: an error code with a log
// line, a normal result, or an exception that ends the action. In each of them the slot must still
// hold what an earlier read put there.
TEST(ConnPhp, BadRepliesGiveTheDocumentedOutcome) {
    MisbehavingBackend backend;
    // 2 << 20 is 2,097,152, so this reply body is a little over 2 MiB.
    const std::string huge(2 << 20, 'x');
    // The id lookup works by position, not by parsing the inner JSON. In {"id":"42"} the first 7
    // characters are {"id":" and the last 2 are "}, which leaves 42. By the same rule abcdefg9yz
    // yields 9, abc is too short to cut, and 4x is cut out but is not a number.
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
        // A new runtime and component for each case, so neither log nor slot carries over; only
        // the backend is shared.
        auto rt = testing_support::MakeRuntime(testing_support::EmptyContent());
        engine::CurlHttpSettings settings;
        // Well below the 1500 ms delay of the time-out case, which therefore ends after about half
        // a second.
        settings.postTimeoutMs = 500;
        rt->ReplaceHttp(std::make_unique<engine::CurlHttpClient>(settings));
        rt->SetSetting("backendUrl", backend.base());
        auto& db = rt->CreateObject("DBHandler").AddComponent<connPHP>();

        // A successful read first fills the slot, which failures must leave alone.
        backend.Set({200, Reply("\"APP-1\"")});
        // An ASSERT, because the slot check at the end means nothing unless this read worked. It
        // stops the whole test, not just this case.
        ASSERT_EQ(db.getAppId("1"), 1) << c.name;
        ASSERT_EQ(db.getData(), "APP-1");
        // The read above has itself sent a POST and written to the log; both are reset so that
        // only the call under test is measured.
        backend.posts = 0;
        rt->log().Clear();

        backend.Set(c.script);
        int result = 0;
        bool after = false;
        // Guard keeps an exception from leaving the test and puts it in the log. If the call
        // throws, the line that sets after is skipped, which is how the two endings are told
        // apart.
        rt->Guard([&] {
            result = c.call(db);
            after = true;
        });
        EXPECT_EQ(after, !c.unreadable) << c.name;
        if (!c.unreadable) {
            EXPECT_EQ(result, c.result) << c.name;
        } else {
            ASSERT_FALSE(rt->log().Lines().empty()) << c.name;
            // rfind with start position 0 can only match at the beginning, so this asks whether
            // the last line starts with the prefix.
            EXPECT_EQ(rt->log().Lines().back().rfind("Exception: ", 0), 0u) << c.name;
        }
        if (*c.logLine) {
            EXPECT_TRUE(rt->log().Contains(c.logLine)) << c.name;
        }
        // The 404 case expects 0 here: after a failed probe the POST must not be sent at all.
        EXPECT_EQ(backend.posts.load(), c.posts) << c.name;
        EXPECT_EQ(db.getData(), "APP-1") << c.name << ": the slot changed";
    }
}

// With no server the probe itself fails, so each operation must return -1, whatever it would do
// with a reply, and log exactly one line. All the calls share one component, so the last check
// also shows that none of them wrote to the slot.
TEST(ConnPhp, NoBackendMeansMinusOneAtOnceAndAnUntouchedSlot) {
    auto rt = testing_support::MakeRuntime(testing_support::EmptyContent());
    rt->ReplaceHttp(std::make_unique<engine::CurlHttpClient>());
    rt->SetSetting("backendUrl", "http://127.0.0.1:1");  // nothing listens there
    auto& db = rt->CreateObject("DBHandler").AddComponent<connPHP>();
    // Both addresses are the backendUrl setting with a fixed path appended.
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
        // Cleared for each call, since the comparison below is with the complete log and not a
        // search in it.
        rt->log().Clear();
        EXPECT_EQ(call(db), -1) << name;
        EXPECT_EQ(rt->log().Lines(), std::vector<std::string>{"Error, no conn"}) << name;
    }
    EXPECT_FALSE(db.getData().has_value()) << "absent after a fresh start";
}

// Records every request and answers each method with what a working backend sends.
class RecordingBackend {
public:
    struct Request {
        std::string verb;
        std::string path;
        // Tells a missing api_method from an empty one; get_param_value returns "" for both.
        bool hasMethod = false;
        std::string method;
        std::string data;
    };

    RecordingBackend() {
        _server.Get(R"(.*)", [this](const httplib::Request& req, httplib::Response& res) {
            Record({"GET", req.path, false, "", ""});
            res.status = 200;
        });
        _server.Post(R"(.*)", [this](const httplib::Request& req, httplib::Response& res) {
            Record({"POST", req.path, req.has_param("api_method"), req.get_param_value("api_method"),
                    req.get_param_value("api_data")});
            const std::string method = req.get_param_value("api_method");
            // The default answer contains the request path, so a test can see from the slot which
            // URL the data came from.
            std::string data = "\"DATA-" + req.path + "\"";
            if (method.rfind("update", 0) == 0 || method == "deleteAccount") data = "\"SUCCESS\"";
            // Has to come after the line above: updateTimestamp also starts with "update" and
            // would otherwise keep the plain SUCCESS, which that operation does not accept.
            if (method == "updateTimestamp") data = "\"Last Connection Update SUCCESS\"";
            // ResponseData is a string that itself contains JSON text, hence the escaped quotes.
            // Cutting 7 characters in front and 2 behind leaves 31.
            if (method == "getIDbyName") data = R"("{\"id\":\"31\"}")";
            // The text {"showHigh": takes up indexes 0 to 11, so the 1 stands at index 12, where
            // GetShowHighscore looks.
            if (method == "getShowHighscore") data = R"("{\"showHigh\":1}")";
            res.set_content("{\"IsError\":false,\"ResponseData\":" + data + "}", "application/json");
        });
        _loopback = std::make_unique<tests::LoopbackServer>(_server);
    }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(_loopback->port()); }
    // Hands over the recorded requests and leaves the list empty, so each call returns only what
    // arrived since the one before.
    std::vector<Request> Take() {
        std::lock_guard<std::mutex> lock(_mutex);
        return std::exchange(_requests, {});
    }

private:
    void Record(Request r) {
        std::lock_guard<std::mutex> lock(_mutex);
        _requests.push_back(std::move(r));
    }
    httplib::Server _server;
    std::unique_ptr<tests::LoopbackServer> _loopback;
    std::mutex _mutex;
    std::vector<Request> _requests;
};

// Goes through the operations one by one and compares everything visible from outside: path,
// api_method, api_data, return value, full log and slot. Operations with a URL of their own send
// an empty api_method; those that go to api.php name their method.
TEST(ConnPhp, EveryOperationSendsItsRowOfTheProtocol) {
    RecordingBackend backend;
    auto rt = testing_support::MakeRuntime(testing_support::EmptyContent());
    rt->ReplaceHttp(std::make_unique<engine::CurlHttpClient>());
    rt->SetSetting("backendUrl", backend.base());
    auto& db = rt->CreateObject("DBHandler").AddComponent<connPHP>();
    const std::string api = "/Apps/Tollivar/api.php";
    // Writes the expected api_data by hand and without escaping, so the rows must use plain
    // values. Unused values are still sent as empty strings: data("7") gives
    // {"val1":"7","val2":"","val3":""}.
    auto data = [&](const std::string& v1, const std::string& v2 = "", const std::string& v3 = "") {
        return R"({"val1":")" + v1 + R"(","val2":")" + v2 + R"(","val3":")" + v3 + R"("})";
    };
    struct Row {
        const char* name;
        Call call;
        std::string path;
        std::string method;
        std::string data;
        int result;
        std::vector<std::string> log;
        // nullopt means the slot must stay as it was, not that it must be empty.
        std::optional<std::string> slot;  // getData() afterwards
    };
    const std::string dataOf = "DATA-";
    const std::vector<Row> rows = {
        {"getAppId",
         [](connPHP& c) { return c.getAppId("1"); },
         "/Apps/Tollivar/IDs/ID.php",
         "",
         data("1"),
         1,
         {"Get App ID Success"},
         dataOf + "/Apps/Tollivar/IDs/ID.php"},
        {"getDSEText",
         [&](connPHP& c) { return c.getDSEText(backend.base() + "/dse.php"); },
         "/dse.php",
         "",
         data(""),
         1,
         {"Get DSE Text Success"},
         dataOf + "/dse.php"},
        {"getAdCount",
         [&](connPHP& c) { return c.getAdCount(backend.base() + "/Apps/Tollivar/Ad/AdCount.php"); },
         "/Apps/Tollivar/Ad/AdCount.php",
         "",
         data(""),
         1,
         {},
         dataOf + "/Apps/Tollivar/Ad/AdCount.php"},
        {"InsertUser",
         [](connPHP& c) { return c.InsertUser("eve"); },
         api,
         "insertUser",
         data("eve"),
         1,
         {"Insert success"},
         dataOf + api},
        {"GetHighscores",
         [](connPHP& c) { return c.GetHighscores(); },
         api,
         "getHighscores",
         data(""),
         1,
         {"Select success"},
         dataOf + api},
        {"UpdateHighscore",
         [](connPHP& c) { return c.UpdateHighscore("eve", "120", "7"); },
         api,
         "updateHighscore",
         data("eve", "120", "7"),
         1,
         {"Update success"},
         std::nullopt},
        {"UpdateShowHighscore",
         [](connPHP& c) { return c.UpdateShowHighscore("1", "7"); },
         api,
         "updateShowHighscore",
         data("1", "7"),
         1,
         {"Update success"},
         std::nullopt},
        {"UpdateGems",
         [](connPHP& c) { return c.UpdateGems("9", "7"); },
         api,
         "updateGems",
         data("9", "7"),
         1,
         {"Update success"},
         std::nullopt},
        {"UpdateEndConsent",
         [](connPHP& c) { return c.UpdateEndConsent("7", "c0de"); },
         api,
         "updateEndConsent",
         data("7", "c0de"),
         1,
         {"Update success"},
         std::nullopt},
        {"UpdateStartConsent",
         [](connPHP& c) { return c.UpdateStartConsent("7", "c0de"); },
         api,
         "updateStartConsent",
         data("7", "c0de"),
         1,
         {"Update success"},
         std::nullopt},
        {"GetShowHighscore",
         [](connPHP& c) { return c.GetShowHighscore("eve"); },
         api,
         "getShowHighscore",
         data("eve"),
         1,
         {"Select success"},
         "1"},
        {"getIDbyName",
         [](connPHP& c) { return c.getIDbyName("eve"); },
         api,
         "getIDbyName",
         data("eve"),
         31,
         {"Select success"},
         std::nullopt},
        {"UpdateTimestamp",
         [](connPHP& c) { return c.UpdateTimestamp("7"); },
         api,
         "updateTimestamp",
         data("7"),
         1,
         {"Last Connection Update SUCCESS"},
         std::nullopt},
        {"DeleteAccount",
         [](connPHP& c) { return c.DeleteAccount("7", "c0de"); },
         api,
         "deleteAccount",
         data("7", "c0de"),
         1,
         {"Delete success"},
         std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Updates and the id lookup leave the slot as the previous read left it.
        if (!row.slot) {
            // Puts known text in the slot, so that an unwanted write would show. Take() then drops
            // the two requests of this read, which would otherwise spoil the count of 2 below.
            ASSERT_EQ(db.GetHighscores(), 1);
            backend.Take();
        }
        // Taken after the refill, since it is the expected value for rows without a slot of their
        // own.
        const std::optional<std::string> before = db.getData();
        rt->log().Clear();
        EXPECT_EQ(row.call(db), row.result);
        EXPECT_EQ(rt->log().Lines(), row.log);
        EXPECT_EQ(db.getData(), row.slot ? row.slot : before);
        const auto requests = backend.Take();
        // An ASSERT, because the lines below index into the list.
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(requests[0].verb, "GET");
        EXPECT_EQ(requests[0].path, row.path);
        EXPECT_EQ(requests[1].verb, "POST");
        EXPECT_EQ(requests[1].path, row.path);
        EXPECT_TRUE(requests[1].hasMethod) << "api_method is sent even when empty";
        EXPECT_EQ(requests[1].method, row.method);
        EXPECT_EQ(requests[1].data, row.data);
    }
}

// A successful reply without ResponseData counts as a success for these reads, and the slot
// becomes absent instead of keeping its old text. The id lookup treats the same reply as an error.
TEST(ConnPhp, AReadWithoutResponseDataSucceedsAndEmptiesTheSlot) {
    MisbehavingBackend backend;
    auto rt = testing_support::MakeRuntime(testing_support::EmptyContent());
    rt->ReplaceHttp(std::make_unique<engine::CurlHttpClient>());
    rt->SetSetting("backendUrl", backend.base());
    auto& db = rt->CreateObject("DBHandler").AddComponent<connPHP>();
    const std::vector<std::pair<Call, const char*>> reads = {
        {[](connPHP& c) { return c.getAppId("1"); }, "Get App ID Success"},
        {[](connPHP& c) { return c.InsertUser("bob"); }, "Insert success"},
    };
    for (const auto& [call, line] : reads) {
        SCOPED_TRACE(line);
        // Filled again for each read; otherwise the second one would find the slot already empty
        // and prove nothing.
        backend.Set({200, Reply("\"APP-1\"")});
        ASSERT_EQ(db.getAppId("1"), 1);
        backend.Set({200, R"({"IsError":false})"});
        rt->log().Clear();
        // Starts at 0 so that an exception caught by Guard fails the comparison with 1.
        int result = 0;
        rt->Guard([&] { result = call(db); });
        EXPECT_EQ(result, 1);
        EXPECT_EQ(rt->log().Lines(), std::vector<std::string>{line});
        EXPECT_FALSE(db.getData().has_value());
    }
}

// The letters a to l fill indexes 0 to 11, so index 12 holds the 1. A "null" reply returns 1 as
// well, so it is the slot that shows which character was taken.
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
