#pragma once

#include <httplib.h>

#include <atomic>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "support/LoopbackServer.h"

namespace tests {

// A promotion backend on loopback that serves whatever a test scripts, well-formed or not: the
// promotion count, descriptors and images by path. Unknown paths answer 404.
class PromoBackend {
public:
    struct Reply {
        int status = 200;
        std::string body;
        std::string type = "application/octet-stream";
        std::string location;           // a redirect target
        std::size_t streamedBytes = 0;  // instead of body: this many bytes, chunked, no length
        int delayMs = 0;                // before answering
    };

    static Reply Content(std::string body, std::string type, int status = 200) {
        Reply r;
        r.status = status;
        r.body = std::move(body);
        r.type = std::move(type);
        return r;
    }

    PromoBackend();
    ~PromoBackend();

    std::string base() const { return _loopback->Url(""); }
    std::string Url(const std::string& path) const { return _loopback->Url(path); }
    static std::string DescriptorPath(int n);

    void Serve(const std::string& path, Reply reply);
    // The count endpoint: its probe status and the ResponseData of its reply (raw JSON text).
    void SetCount(const std::string& responseDataJson, int probeStatus = 200);
    // A descriptor N naming these image paths (on this server).
    void SetDescriptor(int n, const std::string& gameName, const std::string& storeLink,
                       const std::vector<std::string>& imagePaths);

    int countPosts() const { return _countPosts; }
    std::vector<std::string> requested() const;  // GET paths, in order

private:
    httplib::Server _server;
    std::unique_ptr<LoopbackServer> _loopback;
    mutable std::mutex _mutex;
    std::map<std::string, Reply> _replies;
    std::string _countData = "\"0\"";
    int _countProbe = 200;
    std::atomic<int> _countPosts{0};
    std::vector<std::string> _requested;
};

}  // namespace tests
