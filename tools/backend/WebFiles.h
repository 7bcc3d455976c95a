#pragma once

#include <optional>
#include <string>

namespace backend {

// The web build's files, served from one folder: a request path maps to a regular file inside it
// or to nothing. Dot segments, NUL bytes and symlinks that lead out of the folder find nothing.
class WebFiles {
public:
    struct File {
        std::string path;  // the resolved file
        const char* mimeType = "application/octet-stream";
    };

    // An empty root serves nothing.
    explicit WebFiles(std::string root);

    bool enabled() const { return !_root.empty(); }
    // path: the decoded URL path, starting with '/'; a path ending in '/' means its index.html.
    std::optional<File> Find(const std::string& urlPath) const;
    static const char* MimeType(const std::string& path);
    // The whole file when it is a readable regular file of at most maxBytes.
    static std::optional<std::string> Read(const std::string& path, std::uintmax_t maxBytes);

private:
    std::string _root;  // canonical, without a trailing '/'
};

}  // namespace backend
