/*
 * Picks the database implementation from the form of the location string and rejects read-database
 * settings that do not fit it, before any store is constructed.
 */
#include "BackendStore.h"

#include <stdexcept>

#include "PostgresStore.h"
#include "SqliteStore.h"

namespace backend {

// The match is case-sensitive and only at the start; any other string, even an empty one, is taken
// as a SQLite path.
bool BackendStore::IsPostgres(const std::string& db) {
    return db.rfind("postgresql://", 0) == 0 || db.rfind("postgres://", 0) == 0;
}

std::unique_ptr<BackendStore> BackendStore::Open(const Location& location) {
    if (IsPostgres(location.db)) {
        if (!location.readDb.empty() && !IsPostgres(location.readDb))
            throw std::runtime_error("the read database of a PostgreSQL store is a postgresql:// URI too");
        return std::make_unique<PostgresStore>(location.db, location.readDb, location.connections);
    }
    // SQLite's readers never wait for its writer, so a replica would gain nothing.
    if (!location.readDb.empty()) throw std::runtime_error("a read database needs a PostgreSQL store");
    return std::make_unique<SqliteStore>(location.db, location.connections);
}

}  // namespace backend
