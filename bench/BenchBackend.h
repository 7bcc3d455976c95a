/*
 * Runs a backend server inside the benchmark process, over a database file in a freshly made temp
 * folder, and gives benchmarks its addresses and a way to register a user. Start has to succeed
 * before baseUrl, apiUrl or InsertUser is used, since all three go through the server it creates.
 */
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "BackendServer.h"
#include "online/BrindleConstants.h"
#include "online/DataBlock.h"
#include "online/Http.h"
#include "platform/net/HttpClient.h"

namespace bench {

// The local backend in process on a free loopback port, its store in a temp folder that goes
// with it.
class BenchBackend {
public:
    BenchBackend() = default;
    ~BenchBackend() {
        // The server goes before the folder that holds its database; the error_code overload keeps
        // a filesystem error from being thrown out of the destructor.
        _server.reset();
        std::error_code ignored;
        if (!_dir.empty()) std::filesystem::remove_all(_dir, ignored);
    }
    BenchBackend(const BenchBackend&) = delete;
    BenchBackend& operator=(const BenchBackend&) = delete;

    bool Start(std::string& error) {
        std::string dir = (std::filesystem::temp_directory_path() / "tollivar-bench-XXXXXX").string();
        // mkdtemp replaces the X's in place, so dir then holds the real name. _dir is set only
        // after success, which leaves the destructor nothing to remove otherwise.
        if (!mkdtemp(dir.data())) {
            error = "mkdtemp failed";
            return false;
        }
        _dir = dir;
        backend::BackendOptions options;
        options.dbPath = _dir + "/backend.db";
        _server = std::make_unique<backend::BackendServer>(options);
        return _server->Start(error);
    }

    std::string baseUrl() const { return _server->baseUrl(); }
    std::string apiUrl() const {
        return baseUrl() + "/Apps/" + game::BrindleConstants::GAME_NAME + "/api.php";
    }

    void InsertUser(engine::HttpClient& client, const std::string& name) const {
        game::Http::Post(
            client, apiUrl(),
            {{"api_method", "insertUser"}, {"api_data", game::DataBlock{name, "", ""}.ToJson()}});
    }

private:
    std::string _dir;
    std::unique_ptr<backend::BackendServer> _server;
};

}  // namespace bench
