// tollivar-backend: the game's backend for local play and tests.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "BackendServer.h"
#include "SamplePromo.h"
#include "platform/base/DataDir.h"

#ifndef TOLLIVAR_VERSION
#define TOLLIVAR_VERSION "unknown"
#endif

namespace {

// Loopback, so just this machine can connect unless --host says otherwise. kUsage spells out both
// defaults as text; change them together.
constexpr const char* kDefaultHost = "127.0.0.1";
constexpr int kDefaultPort = 8765;

const char* kUsage =
    "usage: tollivar-backend [--host ADDR] [--port N] [--data-dir DIR] [--db FILE] [--promo-dir DIR]\n"
    "                        [--cert FILE --key FILE] [--allow-origin ORIGIN]... [--web-root DIR]\n"
    "                        [--help] [--version]\n"
    "  --host ADDR      address to listen on (default 127.0.0.1)\n"
    "  --port N         port to listen on, 0 for any free one (default 8765); the first line on\n"
    "                   stdout is always \"listening on PORT\"\n"
    "  --data-dir DIR   folder of the database and the sample promotions (default: the folder of\n"
    "                   --db, else $XDG_DATA_HOME/tollivar/backend, else ~/.local/share/tollivar/backend)\n"
    "  --db FILE        the database (default DATA-DIR/backend.db)\n"
    "  --promo-dir DIR  promotions to serve (default: sample promotions written to DATA-DIR/promo)\n"
    "  --cert, --key    serve https with this certificate and private key (both PEM files)\n"
    "  --allow-origin ORIGIN  let pages of this origin (scheme://host[:port]) call the backend from\n"
    "                   a browser; may be given more than once\n"
    "  --web-root DIR   also serve the files of this folder (the web build) below /\n"
    "Exit status: 0 after a stop signal, 1 when it cannot start, 2 for a wrong command line.\n";

// Both helpers return the exit status, so main can report and leave in one statement.
int Fail(const std::string& message) {
    std::fprintf(stderr, "tollivar-backend: %s\n", message.c_str());
    return 1;
}

int UsageError(const std::string& message) {
    std::fprintf(stderr, "tollivar-backend: %s (see --help)\n", message.c_str());
    return 2;
}

// The whole word as a port number, else nothing.
bool ParsePort(std::string_view text, int& port) {
    // At most five digits keep the value below 100000, so int cannot overflow: "70000" gets
    // through the loop and fails the range check, "000080" fails here. port is written on success
    // only.
    if (text.empty() || text.size() > 5) return false;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    if (value > 65535) return false;
    port = value;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    backend::BackendOptions options;
    options.host = kDefaultHost;
    // Kept as text so that the table below can point at strings alone; it is parsed after the
    // loop, when the last --port given has won.
    std::string port = std::to_string(kDefaultPort);
    std::string dataDirOption;
    std::string origin;
    // Flags that take a value, and where it goes. A new one needs an entry here and a line in
    // kUsage.
    const std::pair<std::string_view, std::string*> valueOptions[] = {
        {"--host", &options.host},          {"--port", &port},
        {"--data-dir", &dataDirOption},     {"--db", &options.dbPath},
        {"--promo-dir", &options.promoDir}, {"--cert", &options.certFile},
        {"--key", &options.keyFile},        {"--allow-origin", &origin},
        {"--web-root", &options.webRoot},
    };
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        if (flag == "--help" || flag == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (flag == "--version") {
            std::printf("tollivar-backend %s\n", TOLLIVAR_VERSION);
            return 0;
        }
        std::string* value = nullptr;
        for (const auto& [name, target] : valueOptions)
            if (flag == name) value = target;
        if (!value)
            return UsageError(flag.rfind('-', 0) == 0 ? "unknown option " + flag
                                                      : "unexpected argument " + flag);
        if (i + 1 >= argc) return UsageError("missing value after " + flag);
        *value = argv[++i];
        // The other options keep their last value; origin is a scratch string, recognised by its
        // address, whose values are collected.
        if (value == &origin) options.allowOrigins.push_back(origin);
    }
    if (!ParsePort(port, options.port))
        return UsageError("--port takes a number from 0 to 65535, not \"" + port + "\"");
    std::filesystem::path dataDir = dataDirOption;

    // Files of one run stay together: beside the database when only that is given.
    if (dataDir.empty() && !options.dbPath.empty()) {
        // --db /tmp/t/x.db gives /tmp/t. A bare x.db has an empty parent, which stands for the
        // current folder; left empty it would fall through to the default below.
        dataDir = std::filesystem::path(options.dbPath).parent_path();
        if (dataDir.empty()) dataDir = ".";
    }
    // Its own folder inside the game's, so that one rule says where both keep their data.
    if (dataDir.empty()) dataDir = engine::DefaultBackendDataDir();
    std::string reason;
    // Made before anything is written, since the sample promotions and the default database go
    // inside it.
    if (!engine::MakePrivateFolder(dataDir.string(), reason)) return Fail("cannot create " + reason);
    if (options.dbPath.empty()) options.dbPath = (dataDir / "backend.db").string();
    std::error_code error;
    if (options.promoDir.empty()) {
        options.promoDir = (dataDir / "promo").string();
        // Without --promo-dir the samples are written at every start. A folder the user names is
        // checked but not filled.
        if (!backend::SamplePromo::Write(options.promoDir)) return Fail("cannot write " + options.promoDir);
    } else if (!std::filesystem::is_directory(options.promoDir, error)) {
        return Fail("no folder " + options.promoDir);
    }
    if (!options.webRoot.empty() && !std::filesystem::is_directory(options.webRoot, error))
        return Fail("no folder " + options.webRoot);

    // A peer that goes away mid-reply must not end the process; termination signals are taken by
    // sigwait below, so every server thread is started with them blocked.
    std::signal(SIGPIPE, SIG_IGN);
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGHUP);
    // A stop signal that arrives while the server starts stays pending until sigwait takes it, so
    // an early one is not lost.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    backend::BackendServer server(options);
    if (!server.Start(reason)) return Fail(reason);
    std::printf("listening on %d\n", server.port());
    // A pipe makes stdout fully buffered, so without the flush a program that waits for this line
    // would not see it while the server runs. With --port 0 the line is how it learns the port.
    std::fflush(stdout);
    std::fprintf(stderr, "tollivar-backend: %s, database %s\n", server.baseUrl().c_str(),
                 options.dbPath.c_str());

    int received = 0;
    // Main sleeps here while the server's threads work. Stop then runs as ordinary code, free of
    // the limits on a signal handler.
    sigwait(&stopSignals, &received);
    server.Stop();
    return 0;
}
