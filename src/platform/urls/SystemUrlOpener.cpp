#include "platform/urls/SystemUrlOpener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

// The opened tab cannot reach back into the game's page: noopener (which also leaves window.open
// nothing to say about a blocked pop-up). False without a window (Node).
EM_JS(int, TollivarOpenTab, (const char* url), {
    if (typeof window == 'undefined') return 0;
    window.open(UTF8ToString(url), '_blank', 'noopener');
    return 1;
});
#endif

extern char** environ;

namespace engine {

// Openers still running are left to finish on their own: some wait for the browser they start.
SystemUrlOpener::~SystemUrlOpener() {
    Reap(false);
}

bool SystemUrlOpener::Open(const std::string& url) {
    Reap(false);
    if (!Allowed(url)) return false;
#ifdef __EMSCRIPTEN__
    return TollivarOpenTab(url.c_str()) != 0;
#else
    std::string program = _program;
    std::string argument = url;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
    _children.push_back(pid);
    return true;
#endif
}

// The opener hands the URL on and exits; its exit status is collected so that no zombie stays.
void SystemUrlOpener::Reap(bool wait) {
    std::erase_if(_children, [wait](pid_t pid) {
        int status = 0;
        return waitpid(pid, &status, wait ? 0 : WNOHANG) != 0;
    });
}

}  // namespace engine
