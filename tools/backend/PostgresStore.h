#pragma once

#include <memory>
#include <string>

#include "BackendStore.h"
#include "ConnectionPool.h"

namespace backend {

// The users in PostgreSQL, for several backend processes on one database: every operation is one
// statement, the name's uniqueness is the database's (two processes registering one name at once:
// one wins), ids come from the database's identity. Lag-tolerant reads may go to a replica.
class PostgresStore : public BackendStore {
public:
    // uri: the primary; readUri: a replica for the lists and lookups, or empty for the primary.
    // Creates the schema on the primary when missing (several processes starting at once agree).
    PostgresStore(const std::string& uri, const std::string& readUri, int connections);
    ~PostgresStore() override;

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
    std::unique_ptr<ConnectionPool<Connection>> _write;
    std::unique_ptr<ConnectionPool<Connection>> _read;  // the same as _write without a replica
};

}  // namespace backend
