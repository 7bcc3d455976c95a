#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/urls/UrlOpener.h"

namespace engine {

// Starts the desktop's opener (xdg-open) with the URL as its one argument: an argument vector,
// no shell, so the URL cannot become a command. In the browser build: a new tab (window.open).
class SystemUrlOpener : public UrlOpener {
public:
    explicit SystemUrlOpener(std::string program = "xdg-open") : _program(std::move(program)) {}
    ~SystemUrlOpener() override;
    SystemUrlOpener(const SystemUrlOpener&) = delete;
    SystemUrlOpener& operator=(const SystemUrlOpener&) = delete;

    bool Open(const std::string& url) override;

private:
    void Reap(bool wait);

    std::string _program;
    std::vector<pid_t> _children;
};

}  // namespace engine
