/*
 * Decides from a link's text alone whether it may be opened: scheme first, then forbidden bytes,
 * then the host.
 */
#include "platform/urls/UrlOpener.h"

#include <cctype>

namespace engine {

namespace {

// The prefix must be lower case, since only the text is lowered.
bool StartsWithNoCase(const std::string& text, const char* prefix) {
    std::size_t i = 0;
    for (; prefix[i]; ++i)
        if (i >= text.size() || std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

}  // namespace

bool UrlOpener::Allowed(const std::string& url) {
    std::size_t rest;
    if (StartsWithNoCase(url, "https://"))
        rest = 8;
    else if (StartsWithNoCase(url, "http://"))
        rest = 7;
    else
        return false;
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7F) return false;
    // The authority ends at the first '/', '?' or '#'; its host part must not be empty.
    std::size_t end = url.find_first_of("/?#", rest);
    std::string authority = url.substr(rest, end == std::string::npos ? std::string::npos : end - rest);
    std::size_t at = authority.rfind('@');
    std::string hostPort = at == std::string::npos ? authority : authority.substr(at + 1);
    return !hostPort.empty() && hostPort.front() != ':';
}

}  // namespace engine
