#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/net/HttpClient.h"

namespace engine {

// The browser build's HTTP client, on XMLHttpRequest. The probe and the form posts wait for
// their reply as the desktop's do (the frame that sends them waits); downloads never block: they
// are started and polled (StartDownload). The browser's own rules (same origin, CORS, mixed
// content) decide what the page may reach. Without a browser (Node) every request fails at once.
class FetchHttpClient : public HttpClient {
public:
    FetchHttpClient() = default;

    long GetStatus(const std::string& url, int timeoutMs) override;
    HttpReply PostForm(const std::string& url,
                       const std::vector<std::pair<std::string, std::string>>& fields) override;
    HttpReply Download(const std::string& url, size_t maxBytes, int timeoutMs) override;
    std::unique_ptr<PendingDownload> StartDownload(const std::string& url, size_t maxBytes,
                                                   int timeoutMs) override;

    static constexpr size_t MaxPostReplyBytes = 1 << 20;
};

}  // namespace engine
