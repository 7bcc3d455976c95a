#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace engine {

struct HttpReply {
    bool ok = false;
    long status = 0;
    std::string body;
    std::string error;
};

class HttpClient {
public:
    virtual ~HttpClient() = default;
    // GET whose status is read; the request is aborted once the headers are in, the body never read.
    virtual long GetStatus(const std::string& url, int timeoutMs) = 0;  // 0 on any failure
    // Form POST (application/x-www-form-urlencoded, fields in this order); ok=false on transport
    // failure/time-out/size cap. Any HTTP status counts as ok: the caller reads the body either way.
    virtual HttpReply PostForm(const std::string& url,
                               const std::vector<std::pair<std::string, std::string>>& fields) = 0;
    // Plain GET download of text or bytes, capped at maxBytes; ok only for a 2xx status (status is
    // set either way).
    virtual HttpReply Download(const std::string& url, size_t maxBytes, int timeoutMs) = 0;
};

}  // namespace engine
