#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "platform/net/HttpClient.h"

namespace engine {

struct CurlHttpSettings {
    int postTimeoutMs = 10000;
    size_t maxPostReplyBytes = 1 << 20;
    int maxRedirects = 3;
    // Trust only this PEM file instead of the system's CA store (tests with their own certificate).
    std::string caFile;
};

// The HTTP client on libcurl. One easy handle serves every request, so a probe and the post that
// follows it share a kept-alive connection. Not for use from several threads at once.
class CurlHttpClient : public HttpClient {
public:
    explicit CurlHttpClient(CurlHttpSettings settings = {});
    ~CurlHttpClient() override;
    CurlHttpClient(const CurlHttpClient&) = delete;
    CurlHttpClient& operator=(const CurlHttpClient&) = delete;

    long GetStatus(const std::string& url, int timeoutMs) override;
    HttpReply PostForm(const std::string& url,
                       const std::vector<std::pair<std::string, std::string>>& fields) override;
    HttpReply Download(const std::string& url, size_t maxBytes, int timeoutMs) override;

    static std::string FormEncode(const std::vector<std::pair<std::string, std::string>>& fields) {
        return engine::FormEncode(fields);
    }

    // The URL policy, checked before any connection and again for every redirect target: https to
    // any host, plain http only to loopback (127.0.0.0/8, localhost, [::1]). Gives the scheme.
    static bool UrlAllowed(const std::string& url, std::string* scheme = nullptr);

private:
    struct Request;
    HttpReply Perform(const Request& request);

    CurlHttpSettings _settings;
    void* _curl = nullptr;  // CURL*, kept opaque so that curl.h stays out of this header
};

}  // namespace engine
