#pragma once

#include <string>
#include <utility>
#include <vector>

namespace backend {

// Which other origins (a page's scheme://host[:port]) may call the backend from a browser. The
// matching Origin is echoed, never "*", so that only the listed pages read the replies.
class Cors {
public:
    using Headers = std::vector<std::pair<std::string, std::string>>;

    static constexpr const char* kMethods = "GET, HEAD, POST, OPTIONS";
    static constexpr const char* kHeaders = "Content-Type";

    explicit Cors(std::vector<std::string> origins) : _origins(std::move(origins)) {}

    bool enabled() const { return !_origins.empty(); }
    bool Allows(const std::string& origin) const;
    // The headers for a reply to a request with this Origin header (empty when it has none).
    Headers ReplyHeaders(const std::string& origin) const;
    // The headers of the 204 answer to an OPTIONS request.
    Headers PreflightHeaders(const std::string& origin) const;

private:
    std::vector<std::string> _origins;
};

}  // namespace backend
