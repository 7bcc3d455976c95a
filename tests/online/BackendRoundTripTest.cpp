// The game's side of the wire (CurlHttpClient, DataBlock, form, API_Response) against the local
// backend, in process.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <csignal>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "BackendServer.h"
#include "SamplePromo.h"
#include "online/API_Response.h"
#include "online/BrindleConstants.h"
#include "online/DataBlock.h"
#include "online/Http.h"
#include "platform/net/CurlHttpClient.h"
#include "support/TempDir.h"
#include "support/TestCertificate.h"

// POSIX leaves this declaration to the program. The last test hands it to posix_spawn so that the
// child gets the same environment.
extern char** environ;

namespace game {
namespace {

// Quotes, backslashes, form separators and non-Latin letters, as a player may type them.
const std::string kAwkwardName = "Zoë \"the\" \\ & = + Ωμέγα 名前";

// Gives each test its own directory, database, running backend and client, so users registered in
// one test are unknown to the next. Tests talk to the backend over the wire through Call and the
// helpers built on it.
class BackendRoundTrip : public ::testing::Test {
protected:
    // Server and client share this process, and a write to a connection the other end has closed
    // would kill it by default. Ignored, the signal turns into an ordinary write error.
    static void SetUpTestSuite() { std::signal(SIGPIPE, SIG_IGN); }

    // Empty certificate paths give plain HTTP. With a pair, the client gets the server's own
    // certificate as its CA file, so it accepts this backend. A failed assertion leaves only this
    // function, but gtest then skips the test body because SetUp has failed.
    void StartBackend(const std::string& certFile = "", const std::string& keyFile = "") {
        ASSERT_TRUE(backend::SamplePromo::Write(_dir.File("promo")));
        backend::BackendOptions options;
        options.dbPath = _dir.File("backend.db");
        options.promoDir = _dir.File("promo");
        options.certFile = certFile;
        options.keyFile = keyFile;
        _server = std::make_unique<backend::BackendServer>(options);
        std::string error;
        ASSERT_TRUE(_server->Start(error)) << error;
        engine::CurlHttpSettings settings;
        settings.caFile = certFile;
        client = std::make_unique<engine::CurlHttpClient>(settings);
    }
    void SetUp() override { StartBackend(); }
    // The order is set here because members would otherwise be destroyed in reverse of
    // declaration, the server before the client. It also runs after a failed SetUp, where
    // resetting an empty pointer does nothing.
    void TearDown() override {
        client.reset();  // its kept-alive connection would hold a server worker
        _server.reset();
    }

    std::string Url(const std::string& path) const {
        return _server->baseUrl() + "/Apps/" + BrindleConstants::GAME_NAME + path;
    }

    // One backend call as the game makes it: probe, then the form post, then the reply read.
    API_Response Call(const std::string& path, const std::string& method, const DataBlock& block) {
        const std::string url = Url(path);
        EXPECT_EQ(client->GetStatus(url, 3000), 200);
        // The three values travel as JSON inside a form field, so a name passes through two
        // encodings on its way.
        std::string body = Http::Post(*client, url, {{"api_method", method}, {"api_data", block.ToJson()}});
        auto response = API_Response::Parse(body);
        EXPECT_TRUE(response) << body;
        // Lets callers go on to their own checks with an error reply. The expectation above has
        // already failed the test.
        if (!response) return API_Response{true, "unreadable", std::nullopt};
        return *response;
    }
    // What the values mean depends on the method: updateHighscore takes name, score and id,
    // updateGems takes the amount and then the id.
    API_Response Api(const std::string& method, const std::string& val1 = "", const std::string& val2 = "",
                     const std::string& val3 = "") {
        return Call("/api.php", method, DataBlock{val1, val2, val3});
    }

    // The client's rule: drop 7 characters before the id and 2 after it.
    std::optional<int> IdOf(const std::string& name) {
        API_Response response = Api("getIDbyName", name);
        // A refused call and the text "null", sent for an unknown name, both mean that there is no
        // id.
        if (response.IsError || !response.ResponseData || *response.ResponseData == "null")
            return std::nullopt;
        const std::string& data = *response.ResponseData;
        EXPECT_GE(data.size(), 9u) << data;
        // Below 7 + 2 characters the end of the range would lie before its start.
        if (data.size() < 9) return std::nullopt;
        int id = 0;
        // In a reply of 11 characters the id is the two at index 7 and 8. Parsing must stop
        // exactly at the end of the range, so an empty middle or a stray character fails.
        auto [end, error] = std::from_chars(data.data() + 7, data.data() + data.size() - 2, id);
        EXPECT_TRUE(error == std::errc() && end == data.data() + data.size() - 2) << data;
        return id;
    }

    // Returns the code that the consent and deletion calls ask for later, or an empty string if
    // registration failed.
    std::string Register(const std::string& name) {
        API_Response response = Api("insertUser", name);
        EXPECT_FALSE(response.IsError) << response.ErrorMessage.value_or("");
        return response.ResponseData.value_or("");
    }

    std::unique_ptr<engine::CurlHttpClient> client;

private:
    tests::TempDir _dir;
    std::unique_ptr<backend::BackendServer> _server;
};

void ExpectUpdated(const API_Response& response, const char* what) {
    EXPECT_FALSE(response.IsError) << what << ": " << response.ErrorMessage.value_or("");
    // Comparing the optional itself makes absent data a plain mismatch.
    EXPECT_EQ(response.ResponseData, "SUCCESS") << what;
}

// A refusal must carry a message. The reply Call makes up for an unreadable body would pass here
// too, but Call has recorded a failure by then.
void ExpectRefused(const API_Response& response, const char* what) {
    EXPECT_TRUE(response.IsError) << what;
    EXPECT_TRUE(response.ErrorMessage && !response.ErrorMessage->empty()) << what;
}

TEST_F(BackendRoundTrip, EveryEndpointAnswersTheProbeWithAnEmptyBody) {
    for (const char* path : {"/api.php", "/IDs/ID.php", "/Ad/AdCount.php"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(client->GetStatus(Url(path), 3000), 200);
        engine::HttpReply reply = client->Download(Url(path), 1024, 3000);
        EXPECT_TRUE(reply.ok);
        EXPECT_EQ(reply.body, "");
    }
    // Shows that the 200 above belongs to the known paths and is not given to every request.
    EXPECT_EQ(client->GetStatus(Url("/nothing.php"), 3000), 404);
}

TEST_F(BackendRoundTrip, RegisteredNameArrivesIntactAndIsFoundAgain) {
    EXPECT_EQ(Api("getIDbyName", kAwkwardName).ResponseData, "null");

    std::string code = Register(kAwkwardName);
    // The code is 32 lowercase hexadecimal digits.
    EXPECT_EQ(code.size(), 32u);
    EXPECT_EQ(code.find_first_not_of("0123456789abcdef"), std::string::npos) << code;
    ExpectRefused(Api("insertUser", kAwkwardName), "same name twice");
    ExpectRefused(Api("insertUser", ""), "empty name");

    std::optional<int> id = IdOf(kAwkwardName);
    ASSERT_TRUE(id);
    EXPECT_GT(*id, 0);
    // Only the exact name matches: each awkward character made it through both encodings.
    for (std::string near : {"Zoë \"the\" \\ & = + Ωμέγα", "Zoe \"the\" \\ & = + Ωμέγα 名前",
                             "Zoë \"the\" \\ & = - Ωμέγα 名前", "Zoë \"the\" / & = + Ωμέγα 名前"}) {
        EXPECT_EQ(Api("getIDbyName", near).ResponseData, "null") << near;
    }

    std::string other = Register("second");
    EXPECT_NE(other, code);
    EXPECT_NE(IdOf("second"), id);
}

TEST_F(BackendRoundTrip, UpdatesAndReads) {
    Register(kAwkwardName);
    // The -1 keeps the test running without reading an empty optional when no id was found.
    const std::string id = std::to_string(IdOf(kAwkwardName).value_or(-1));

    ExpectUpdated(Api("updateHighscore", kAwkwardName, "1234", id), "highscore");
    // The id is real but belongs to another name, so the backend has to compare the two.
    ExpectRefused(Api("updateHighscore", "someone else", "99", id), "highscore under another name");
    ExpectRefused(Api("updateHighscore", kAwkwardName, "lots", id), "highscore that is no number");
    ExpectUpdated(Api("updateGems", "7", id), "gems");
    ExpectRefused(Api("updateGems", "7", "999999"), "gems of nobody");

    API_Response scores = Api("getHighscores");
    ASSERT_FALSE(scores.IsError);
    // With exceptions turned off, malformed text gives a discarded value, which is no array and
    // fails the assertion below.
    auto list = nlohmann::json::parse(scores.ResponseData.value_or(""), nullptr, false);
    ASSERT_TRUE(list.is_array() && list.size() == 1) << scores.ResponseData.value_or("");
    EXPECT_EQ(list[0]["name"], kAwkwardName);
    // The score was sent as text and comes back as a number.
    EXPECT_EQ(list[0]["score"], 1234);

    // The client reads the flag at index 12.
    EXPECT_EQ(Api("getShowHighscore", kAwkwardName).ResponseData.value_or("").at(12), '1');
    ExpectUpdated(Api("updateShowHighscore", "0", id), "hide highscore");
    // at() throws on a reply shorter than 13 characters, absent data included, and gtest reports
    // that as a failure.
    EXPECT_EQ(Api("getShowHighscore", kAwkwardName).ResponseData.value_or("").at(12), '0');
    EXPECT_EQ(Api("getShowHighscore", "nobody").ResponseData, "null");
    // The only user is hidden now, so the list is empty.
    EXPECT_EQ(nlohmann::json::parse(Api("getHighscores").ResponseData.value_or("")).size(), 0u);

    API_Response touched = Api("updateTimestamp", id);
    EXPECT_FALSE(touched.IsError);
    // This method answers with its own success text, so ExpectUpdated does not fit.
    EXPECT_EQ(touched.ResponseData, "Last Connection Update SUCCESS");
    ExpectRefused(Api("updateTimestamp", "-2"), "timestamp of no user");
    ExpectRefused(Api("noSuchMethod", id), "unknown method");
}

TEST_F(BackendRoundTrip, ConsentAndDeletionNeedTheMatchingCode) {
    const std::string code = Register(kAwkwardName);
    // The second user supplies a code and an id that are both valid but belong to someone else.
    const std::string otherCode = Register("second");
    const std::string id = std::to_string(IdOf(kAwkwardName).value_or(-1));
    const std::string otherId = std::to_string(IdOf("second").value_or(-1));

    for (const char* method : {"updateEndConsent", "updateStartConsent", "deleteAccount"}) {
        SCOPED_TRACE(method);
        ExpectRefused(Api(method, id, otherCode), "another user's code");
        ExpectRefused(Api(method, otherId, code), "code for another id");
        ExpectRefused(Api(method, id, ""), "no code");
        // 31 of the 32 characters match, so comparing a prefix is not enough.
        ExpectRefused(Api(method, id, code.substr(0, 31)), "part of the code");
    }
    // The loop also tried deleteAccount, and none of the refused calls may have removed the user.
    EXPECT_TRUE(IdOf(kAwkwardName));

    ExpectUpdated(Api("updateEndConsent", id, code), "withdraw");
    ExpectUpdated(Api("updateStartConsent", id, code), "consent again");
    ExpectUpdated(Api("deleteAccount", id, code), "delete");
    EXPECT_EQ(Api("getIDbyName", kAwkwardName).ResponseData, "null");
    ExpectRefused(Api("deleteAccount", id, code), "delete twice");
    // Deleting one account leaves the other in place.
    EXPECT_TRUE(IdOf("second"));

    // The name is free again and gets a new id and code.
    std::string again = Register(kAwkwardName);
    EXPECT_NE(again, code);
    EXPECT_NE(std::to_string(IdOf(kAwkwardName).value_or(-1)), id);
}

TEST_F(BackendRoundTrip, AppIdAndPromotions) {
    // The first value is the platform number; this endpoint is called with an empty method name.
    API_Response appId = Call("/IDs/ID.php", "", DataBlock{"1", "", ""});
    EXPECT_FALSE(appId.IsError);
    EXPECT_FALSE(appId.ResponseData.value_or("").empty());
    ExpectRefused(Call("/IDs/ID.php", "", DataBlock{"7", "", ""}), "unknown platform");

    API_Response count = Call("/Ad/AdCount.php", "", DataBlock{});
    EXPECT_FALSE(count.IsError);
    // The count matches the descriptor numbers used below: file 2 exists for each store and file 3
    // does not.
    EXPECT_EQ(count.ResponseData, "2");

    for (const char* store : {"Google", "Apple"}) {
        SCOPED_TRACE(store);
        engine::HttpReply descriptor =
            client->Download(Url("/Ad/CrossPromo" + std::string(store) + "2.txt"), 65536, 3000);
        ASSERT_TRUE(descriptor.ok) << descriptor.error;
        auto json = nlohmann::json::parse(descriptor.body, nullptr, false);
        ASSERT_TRUE(json.is_object()) << descriptor.body;
        EXPECT_FALSE(json.value("gameName", "").empty());
        // rfind with position 0 tries only the start of the text, so a result of 0 means that it
        // begins with the prefix.
        EXPECT_EQ(json.value("storeLink", "").rfind("https://", 0), 0u);
        // A missing key yields null here, which fails the array check before the first element is
        // read.
        ASSERT_TRUE(json["imageUrls"].is_array() && !json["imageUrls"].empty());
        std::string imageUrl = json["imageUrls"][0];
        EXPECT_EQ(imageUrl.rfind(Url("/Ad/Images/"), 0), 0u) << imageUrl;
        engine::HttpReply image = client->Download(imageUrl, 1 << 20, 3000);
        ASSERT_TRUE(image.ok) << image.error;
        // The body must open with the eight-byte PNG signature, so an error page sent with status
        // 200 would not pass.
        EXPECT_EQ(image.body.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
        EXPECT_FALSE(client->Download(Url("/Ad/CrossPromo" + std::string(store) + "3.txt"), 65536, 3000).ok);
    }
    // The database lies in the directory that also holds promo. A path climbing out of the images
    // must not return it, with the slashes encoded here and plain in the next line.
    EXPECT_FALSE(client->Download(Url("/Ad/Images/..%2F..%2Fbackend.db"), 1 << 20, 3000).ok);
    EXPECT_FALSE(client->Download(Url("/Ad/Images/../../backend.db"), 1 << 20, 3000).ok);
}

// Runs the same fixture over HTTPS. Its SetUp replaces the base one, so no plain server is started
// first.
class BackendRoundTripTls : public BackendRoundTrip {
protected:
    BackendRoundTripTls() : _certificate(_certDir.path()) {}
    void SetUp() override {
        ASSERT_TRUE(_certificate.ok()) << "openssl could not make a certificate";
        StartBackend(_certificate.certFile(), _certificate.keyFile());
    }

private:
    // Must stay declared before the certificate, whose constructor is given this directory's path.
    tests::TempDir _certDir;
    tests::TestCertificate _certificate;
};

TEST_F(BackendRoundTripTls, ServesHttpsWithCertificateAndKey) {
    ASSERT_EQ(Url("").rfind("https://", 0), 0u);
    std::string code = Register("secure");
    EXPECT_EQ(code.size(), 32u);
    EXPECT_TRUE(IdOf("secure"));
    // Default settings lack the CA file, so the certificate is not accepted and no HTTP status
    // arrives, which GetStatus reports as 0.
    engine::CurlHttpClient untrusting;
    EXPECT_EQ(untrusting.GetStatus(Url("/api.php"), 3000), 0);
}

// The program as scripts start it: free port, first line on stdout, ends on SIGTERM.
TEST(BackendProgram, PrintsItsPortAndStopsOnTerm) {
    tests::TempDir dir;
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's stdout becomes the write end of the pipe. It has no use for the read end, and
    // its stderr is discarded.
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> args = {TOLLIVAR_BACKEND_BIN, "--host",  "127.0.0.1", "--port", "0",
                                     "--data-dir",         dir.path()};
    // argv only points into the strings of args, so args must stay unchanged until the spawn. The
    // list has to end with a null pointer.
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // While the parent held its own write end open, fgets would wait forever for a child that
    // exited without printing.
    close(out[1]);

    std::FILE* stream = fdopen(out[0], "r");
    char line[64] = "";
    bool read = std::fgets(line, sizeof line, stream) != nullptr;
    int port = 0;
    // A line such as "listening on 40123" gives port 40123; anything else leaves parsed false.
    bool parsed = read && std::sscanf(line, "listening on %d", &port) == 1;
    if (parsed) {
        engine::CurlHttpClient programClient;
        std::string url = "http://127.0.0.1:" + std::to_string(port) + "/Apps/" + BrindleConstants::GAME_NAME;
        EXPECT_EQ(programClient.GetStatus(url + "/api.php", 3000), 200);
        auto count =
            API_Response::Parse(Http::Post(programClient, url + "/Ad/AdCount.php",
                                           {{"api_method", ""}, {"api_data", DataBlock{}.ToJson()}}));
        EXPECT_TRUE(count && count->ResponseData == "2");  // the built-in sample promotions
    }
    // Reached even when no port was read, so the child is stopped and reaped either way. That is
    // why parsed is asserted only after the cleanup.
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    std::fclose(stream);
    ASSERT_TRUE(parsed) << line;
    // An exit status of 0 means that the program caught the signal and returned normally; death by
    // the signal itself would fail WIFEXITED.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
}  // namespace game
