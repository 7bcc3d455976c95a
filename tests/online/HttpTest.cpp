/*
 * Checks Http::Post over real connections: the body comes back even with status 500, and only a
 * failed transfer throws.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include "online/Http.h"
#include "platform/base/Errors.h"
#include "platform/net/CurlHttpClient.h"
#include "support/LoopbackServer.h"

namespace game {
namespace {

TEST(Http, PostReturnsTheBodyWhateverTheStatus) {
    httplib::Server server;
    server.Post("/ok", [](const httplib::Request& request, httplib::Response& response) {
        response.set_content(
            request.get_param_value("api_method") + "|" + request.get_param_value("api_data"), "text/plain");
    });
    server.Post("/broken", [](const httplib::Request&, httplib::Response& response) {
        response.status = 500;
        response.set_content("<html>oops</html>", "text/html");
    });
    tests::LoopbackServer loopback(server);
    engine::CurlHttpClient client;

    // The server echoes the decoded fields, so an &, =, + or space that was not encoded properly
    // would come back changed or cut off.
    EXPECT_EQ(
        Http::Post(client, loopback.Url("/ok"), {{"api_method", "m"}, {"api_data", "{\"a\":\"&=+ ü\"}"}}),
        "m|{\"a\":\"&=+ ü\"}");
    EXPECT_EQ(Http::Post(client, loopback.Url("/broken"), {}), "<html>oops</html>");
}

TEST(Http, TransportFailureThrows) {
    engine::CurlHttpSettings settings;
    settings.postTimeoutMs = 300;
    engine::CurlHttpClient client(settings);
    // Port 1 stands for a refused connection; below, the reserved .invalid domain stands for a
    // name that cannot be resolved.
    EXPECT_THROW(Http::Post(client, "http://127.0.0.1:1/api.php", {{"api_method", ""}}), engine::ActionError);
    EXPECT_THROW(Http::Post(client, "http://example.invalid/api.php", {}), engine::ActionError);
}

}  // namespace
}  // namespace game
