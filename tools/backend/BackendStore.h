#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace backend {

// The backend's users on SQLite. Private codes are kept only as SHA-256 hashes: a stolen database
// file gives no way to act for a player. Safe to call from the server's worker threads.
class BackendStore {
public:
    struct Score {
        std::string name;
        long long score = 0;
    };

    // Opens or creates the database file (mode 0600); throws std::runtime_error when it cannot.
    explicit BackendStore(const std::string& path);
    ~BackendStore();
    BackendStore(const BackendStore&) = delete;
    BackendStore& operator=(const BackendStore&) = delete;

    // Registers a name and returns its new private code (32 hex digits from the system's
    // cryptographic random source); nullopt when the name is taken.
    std::optional<std::string> InsertUser(const std::string& name);
    std::optional<long long> FindId(const std::string& name);
    std::optional<int> ShowHighscore(const std::string& name);
    // Shown players with consent, best first.
    std::vector<Score> Highscores(int limit);

    // Each of these is false when no user matches (for the code-checked ones: id and code together).
    bool SetHighscore(long long id, const std::string& name, long long score);
    bool SetShowHighscore(long long id, bool show);
    bool SetGems(long long id, long long gems);
    bool SetConsent(long long id, const std::string& code, bool consent);
    bool Touch(long long id);
    bool Delete(long long id, const std::string& code);

private:
    sqlite3* _db = nullptr;
    std::mutex _mutex;
};

}  // namespace backend
