/*
 * Turns a request path into a regular file under one folder, names its MIME type and reads it
 * within a size limit. The constructor resolves the folder once; if that fails the root stays
 * empty and Find answers nothing. Find checks the path's text first and the resolved path second,
 * so both the spelling and the symlinks have to pass. Read does not look at the folder: pass it a
 * path that Find returned.
 */
#include "WebFiles.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <utility>

namespace backend {

namespace fs = std::filesystem;

namespace {

// The 18 must equal the number of entries: a spare one would have an empty extension, which
// matches any path, and a null type.
constexpr std::array<std::pair<std::string_view, const char*>, 18> kMimeTypes{{
    {".html", "text/html; charset=utf-8"},
    {".htm", "text/html; charset=utf-8"},
    {".js", "text/javascript; charset=utf-8"},
    {".mjs", "text/javascript; charset=utf-8"},
    {".wasm", "application/wasm"},
    {".data", "application/octet-stream"},
    {".css", "text/css; charset=utf-8"},
    {".json", "application/json"},
    {".map", "application/json"},
    {".txt", "text/plain; charset=utf-8"},
    {".png", "image/png"},
    {".jpg", "image/jpeg"},
    {".jpeg", "image/jpeg"},
    {".svg", "image/svg+xml"},
    {".ico", "image/x-icon"},
    {".webp", "image/webp"},
    {".ttf", "font/ttf"},
    {".woff2", "font/woff2"},
}};

bool EndsWith(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

}  // namespace

WebFiles::WebFiles(std::string root) {
    if (root.empty()) return;
    std::error_code error;
    fs::path canonical = fs::canonical(root, error);
    if (!error && fs::is_directory(canonical, error)) _root = canonical.string();
}

const char* WebFiles::MimeType(const std::string& path) {
    for (const auto& [extension, type] : kMimeTypes)
        if (EndsWith(path, extension)) return type;
    return "application/octet-stream";
}

std::optional<WebFiles::File> WebFiles::Find(const std::string& urlPath) const {
    if (_root.empty() || urlPath.empty() || urlPath[0] != '/') return std::nullopt;
    if (urlPath.find('\0') != std::string::npos || urlPath.find('\\') != std::string::npos)
        return std::nullopt;
    std::string relative = urlPath.substr(1);
    if (relative.empty() || relative.back() == '/') relative += "index.html";
    // Every segment a plain name: no "..", no ".", no empty one from "//".
    for (size_t start = 0; start <= relative.size();) {
        size_t end = relative.find('/', start);
        if (end == std::string::npos) end = relative.size();
        std::string_view segment(relative.data() + start, end - start);
        // In "//etc" the part after the first slash is "/etc", whose first segment is empty.
        // Letting it through would make the path join below drop the root, since an absolute
        // right-hand side replaces the left.
        if (segment.empty() || segment == "." || segment == "..") return std::nullopt;
        start = end + 1;
    }
    // Symlinks are followed, but the file they lead to must still lie inside the folder.
    std::error_code error;
    fs::path resolved = fs::canonical(fs::path(_root) / relative, error);
    if (error) return std::nullopt;
    const std::string text = resolved.string();
    // The slash after the prefix matters: with root /srv/web, /srv/web2/a shares the first 8
    // characters, but the next one is '2'.
    if (text.size() <= _root.size() || text.compare(0, _root.size(), _root) != 0 || text[_root.size()] != '/')
        return std::nullopt;
    if (!fs::is_regular_file(resolved, error)) return std::nullopt;
    return File{text, MimeType(text)};
}

std::optional<std::string> WebFiles::Read(const std::string& path, std::uintmax_t maxBytes) {
    std::error_code error;
    if (!fs::is_regular_file(path, error)) return std::nullopt;
    auto size = fs::file_size(path, error);
    if (error || size > maxBytes) return std::nullopt;
    std::ifstream file(path, std::ios::binary);
    std::string bytes(static_cast<size_t>(size), '\0');
    // A file that shrank since its size was taken reads short and gives nullopt; an empty one
    // gives an empty string.
    if (!file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) return std::nullopt;
    return bytes;
}

}  // namespace backend
