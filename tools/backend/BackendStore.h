#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace backend {

// The backend's users, in SQLite or PostgreSQL. Every operation is one statement, so several
// backend processes may share one database: no state of a player lives in a process. Safe to call
// from any number of threads; each implementation keeps a pool of connections.
class BackendStore {
public:
    struct Score {
        std::string name;
        long long score = 0;
    };
    // Where the users live: a file path, or a postgresql:// (postgres://) connection URI; reads that
    // may lag behind (the list, a name's id and its show flag) go to readLocation when given.
    struct Location {
        std::string db;
        std::string readDb;
        int connections = 4;
    };

    // Throws std::runtime_error when the database cannot be opened or created.
    static std::unique_ptr<BackendStore> Open(const Location& location);
    static bool IsPostgres(const std::string& db);

    virtual ~BackendStore() = default;

    // Registers a name and returns its new private code; nullopt when the name is taken, also when
    // another process registers it at the same moment.
    virtual std::optional<std::string> InsertUser(const std::string& name) = 0;
    virtual std::optional<long long> FindId(const std::string& name) = 0;
    virtual std::optional<int> ShowHighscore(const std::string& name) = 0;
    // Shown players with consent, best first, ties by registration.
    virtual std::vector<Score> Highscores(int limit) = 0;

    // Each of these is false when no user matches (for the code-checked ones: id and code together).
    virtual bool SetHighscore(long long id, const std::string& name, long long score) = 0;
    virtual bool SetShowHighscore(long long id, bool show) = 0;
    virtual bool SetGems(long long id, long long gems) = 0;
    virtual bool SetConsent(long long id, const std::string& code, bool consent) = 0;
    virtual bool Touch(long long id) = 0;
    virtual bool Delete(long long id, const std::string& code) = 0;
};

}  // namespace backend
