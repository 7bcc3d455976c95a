/*
 * Plays a promotion server whose answers a test sets by path. The constructor registers one GET
 * handler for every path and one POST handler for the count, then starts listening. Handlers run
 * on server threads while the test calls the setters, so replies, count data and requested paths
 * are shared under _mutex, and the POST counter is atomic.
 */
#include "support/PromoBackend.h"

#include <algorithm>
#include <chrono>
#include <nlohmann/json.hpp>
#include <thread>

namespace tests {

namespace {
constexpr const char* kCountPath = "/Apps/Tollivar/Ad/AdCount.php";
}

PromoBackend::PromoBackend() {
    _server.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
        Reply reply;
        {
            std::lock_guard<std::mutex> lock(_mutex);
            // Recorded before the lookup, so count probes and paths that end in 404 are listed
            // too.
            _requested.push_back(request.path);
            if (request.path == kCountPath) {
                response.status = _countProbe;
                return;
            }
            auto it = _replies.find(request.path);
            if (it == _replies.end()) {
                response.status = 404;
                return;
            }
            // Copied under the lock and sent after its release, so a delayed reply holds up
            // neither other handlers nor a test calling Serve.
            reply = it->second;
        }
        if (reply.delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(reply.delayMs));
        response.status = reply.status;
        if (!reply.location.empty()) response.set_header("Location", reply.location);
        if (reply.streamedBytes > 0) {
            // Captured by value, since the provider runs after this handler has returned and reply
            // is gone.
            const std::size_t total = reply.streamedBytes;
            response.set_chunked_content_provider(
                reply.type, [total](std::size_t offset, httplib::DataSink& sink) {
                    static const std::string block(64 * 1024, 'x');
                    if (offset >= total) {
                        sink.done();
                        return true;
                    }
                    // The offset grows with what was sent: a total of 100000 goes out as 65536 and
                    // then 34464 bytes, and the next call ends the stream.
                    return sink.write(block.data(), std::min(block.size(), total - offset));
                });
            return;
        }
        response.set_content(reply.body, reply.type);
    });
    _server.Post(kCountPath, [this](const httplib::Request&, httplib::Response& response) {
        ++_countPosts;
        std::lock_guard<std::mutex> lock(_mutex);
        // The data is pasted in as raw JSON, so the default gives "ResponseData":"0" and a test
        // can also supply malformed text.
        response.set_content("{\"IsError\":false,\"ResponseData\":" + _countData + "}", "application/json");
    });
    _loopback = std::make_unique<LoopbackServer>(_server);
}

PromoBackend::~PromoBackend() {
    // Stops and joins the server thread while the mutex and the replies still exist; they are
    // declared after _loopback, so they would otherwise be destroyed first.
    _loopback.reset();
}

std::string PromoBackend::DescriptorPath(int n) {
    return "/Apps/Tollivar/Ad/CrossPromoGoogle" + std::to_string(n) + ".txt";
}

void PromoBackend::Serve(const std::string& path, Reply reply) {
    std::lock_guard<std::mutex> lock(_mutex);
    _replies[path] = std::move(reply);
}

void PromoBackend::SetCount(const std::string& responseDataJson, int probeStatus) {
    std::lock_guard<std::mutex> lock(_mutex);
    _countData = responseDataJson;
    _countProbe = probeStatus;
}

void PromoBackend::SetDescriptor(int n, const std::string& gameName, const std::string& storeLink,
                                 const std::vector<std::string>& imagePaths) {
    nlohmann::json urls = nlohmann::json::array();
    for (const auto& path : imagePaths) urls.push_back(Url(path));
    nlohmann::json descriptor = {{"gameName", gameName}, {"storeLink", storeLink}, {"imageUrls", urls}};
    Serve(DescriptorPath(n), Content(descriptor.dump(), "text/plain"));
}

std::vector<std::string> PromoBackend::requested() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _requested;
}

}  // namespace tests
