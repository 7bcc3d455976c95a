#pragma once

#include <cstddef>
#include <memory>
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

// A download that goes on while the caller does other things, for clients that have no worker
// thread to block (the browser's fetch).
class PendingDownload {
public:
    virtual ~PendingDownload() = default;
    // True once the transfer has ended, with its reply.
    virtual bool Poll(HttpReply& reply) = 0;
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
    // Download without blocking, polled by the caller; null where the client has only the
    // blocking form (the downloader then runs that on a worker thread).
    virtual std::unique_ptr<PendingDownload> StartDownload(const std::string& url, size_t maxBytes,
                                                           int timeoutMs) {
        static_cast<void>(url), static_cast<void>(maxBytes), static_cast<void>(timeoutMs);
        return nullptr;
    }
};

// application/x-www-form-urlencoded: UTF-8 bytes, letters, digits and "*-._" kept, space as '+',
// everything else %XX; fields joined with '&' in the given order, empty values kept.
std::string FormEncode(const std::vector<std::pair<std::string, std::string>>& fields);

// The build's own client: libcurl on the desktop, the browser's XMLHttpRequest on the web.
std::unique_ptr<HttpClient> MakeHttpClient();

}  // namespace engine
