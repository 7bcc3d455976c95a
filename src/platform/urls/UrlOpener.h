#pragma once

#include <string>

namespace engine {

// Opens links in the system (the desktop's browser or store app).
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    // False when the URL is refused or the opener could not be started.
    virtual bool Open(const std::string& url) = 0;

    // Only absolute http and https URLs with a host, and nothing a command line could misread:
    // no control characters or blanks.
    static bool Allowed(const std::string& url);
};

}  // namespace engine
