#pragma once

#include <string>
#include <vector>

#include "platform/urls/UrlOpener.h"

namespace engine {

// Headless runs: remembers every URL it was asked to open (refused ones too, as a refusal), opens
// nothing.
class RecordingUrlOpener : public UrlOpener {
public:
    bool Open(const std::string& url) override {
        const bool allowed = Allowed(url);
        (allowed ? _opened : _refused).push_back(url);
        return allowed;
    }
    const std::vector<std::string>& opened() const { return _opened; }
    const std::vector<std::string>& refused() const { return _refused; }

private:
    std::vector<std::string> _opened;
    std::vector<std::string> _refused;
};

}  // namespace engine
