#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "BackendStore.h"
#include "ConnectionPool.h"

struct sqlite3;

namespace backend {

// The users in one SQLite file (WAL), one connection per thread at a time: readers never wait for
// each other, writers for each other only. Several processes may open the same file.
class SqliteStore : public BackendStore {
public:
    // Opens or creates the file (mode 0600) and brings its schema up to date.
    SqliteStore(const std::string& path, int connections);
    ~SqliteStore() override;

    std::optional<std::string> InsertUser(const std::string& name) override;
    std::optional<long long> FindId(const std::string& name) override;
    std::optional<int> ShowHighscore(const std::string& name) override;
    std::vector<Score> Highscores(int limit) override;
    bool SetHighscore(long long id, const std::string& name, long long score) override;
    bool SetShowHighscore(long long id, bool show) override;
    bool SetGems(long long id, long long gems) override;
    bool SetConsent(long long id, const std::string& code, bool consent) override;
    bool Touch(long long id) override;
    bool Delete(long long id, const std::string& code) override;

    struct Connection;

private:
    std::unique_ptr<ConnectionPool<Connection>> _pool;
    // SQLite takes one writer at a time: this process's writers queue here instead of in the
    // busy handler's sleeps, which made a write wait tens of milliseconds under load.
    std::mutex _writer;
};

}  // namespace backend
