// tollivar-backend: the game's backend for local play and tests.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "BackendServer.h"
#include "SamplePromo.h"

namespace {

const char* kUsage =
    "usage: tollivar-backend [--host ADDR] [--port N] [--data-dir DIR] [--db FILE] [--promo-dir DIR]\n"
    "                        [--cert FILE --key FILE]\n"
    "  --port 0 picks a free port; the first line on stdout is always \"listening on PORT\".\n"
    "  --data-dir defaults to the folder of --db, else $XDG_DATA_HOME/tollivar-backend; the database\n"
    "  defaults to DATA-DIR/backend.db. Without --promo-dir, sample promotions are written to\n"
    "  DATA-DIR/promo and served from there.\n";

std::filesystem::path DefaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
        return std::filesystem::path(xdg) / "tollivar-backend";
    }
    if (const char* home = std::getenv("HOME"); home && *home) {
        return std::filesystem::path(home) / ".local" / "share" / "tollivar-backend";
    }
    return std::filesystem::temp_directory_path() / "tollivar-backend";
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "tollivar-backend: %s\n", message.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    backend::BackendOptions options;
    options.port = 8765;
    std::filesystem::path dataDir;
    for (int i = 1; i < argc; ++i) {
        std::string flag = argv[i];
        if (flag == "--help" || flag == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (i + 1 >= argc) return Fail("missing value after " + flag + "\n" + kUsage);
        std::string value = argv[++i];
        if (flag == "--host") {
            options.host = value;
        } else if (flag == "--port") {
            char* end = nullptr;
            long port = std::strtol(value.c_str(), &end, 10);
            if (value.empty() || *end || port < 0 || port > 65535) return Fail("bad port " + value);
            options.port = static_cast<int>(port);
        } else if (flag == "--data-dir") {
            dataDir = value;
        } else if (flag == "--db") {
            options.dbPath = value;
        } else if (flag == "--promo-dir") {
            options.promoDir = value;
        } else if (flag == "--cert") {
            options.certFile = value;
        } else if (flag == "--key") {
            options.keyFile = value;
        } else {
            return Fail("unknown option " + flag + "\n" + kUsage);
        }
    }

    // Files of one run stay together: beside the database when only that is given.
    if (dataDir.empty() && !options.dbPath.empty()) {
        dataDir = std::filesystem::path(options.dbPath).parent_path();
        if (dataDir.empty()) dataDir = ".";
    }
    if (dataDir.empty()) dataDir = DefaultDataDir();
    std::error_code error;
    bool created = std::filesystem::create_directories(dataDir, error);
    if (error) return Fail("cannot create " + dataDir.string() + ": " + error.message());
    if (created) std::filesystem::permissions(dataDir, std::filesystem::perms::owner_all, error);
    if (options.dbPath.empty()) options.dbPath = (dataDir / "backend.db").string();
    if (options.promoDir.empty()) {
        options.promoDir = (dataDir / "promo").string();
        if (!backend::SamplePromo::Write(options.promoDir)) return Fail("cannot write " + options.promoDir);
    } else if (!std::filesystem::is_directory(options.promoDir, error)) {
        return Fail("no folder " + options.promoDir);
    }

    // A peer that goes away mid-reply must not end the process; termination signals are taken by
    // sigwait below, so every server thread is started with them blocked.
    std::signal(SIGPIPE, SIG_IGN);
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    backend::BackendServer server(options);
    std::string reason;
    if (!server.Start(reason)) return Fail(reason);
    std::printf("listening on %d\n", server.port());
    std::fflush(stdout);
    std::fprintf(stderr, "tollivar-backend: %s, database %s\n", server.baseUrl().c_str(),
                 options.dbPath.c_str());

    int received = 0;
    sigwait(&stopSignals, &received);
    server.Stop();
    return 0;
}
