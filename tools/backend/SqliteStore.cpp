/*
 * Keeps user rows in an SQLite file and answers lookups and updates on them. The constructor
 * prepares the file, its WAL mode and its schema on a connection of its own, then builds the pool.
 * A query borrows a connection, gets a cached statement from it, binds and steps. The locals
 * unwind in reverse, so the statement is reset before its connection goes back and before a
 * writer's lock is released. Writers take that lock before they borrow, so a queued writer holds
 * no connection; readers skip it. SQL failures are thrown as std::runtime_error.
 */
#include "SqliteStore.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <stdexcept>
#include <unordered_map>

#include "PrivateCode.h"

namespace backend {

namespace {

// The list's own conditions are the index's, so the best 100 are read off it in order instead
// of sorting the whole table. Run at every start: an older file gains the index.
constexpr const char* kSchema = R"(
CREATE TABLE IF NOT EXISTS users (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL UNIQUE,
    code_hash BLOB NOT NULL,
    highscore INTEGER NOT NULL DEFAULT 0,
    show_highscore INTEGER NOT NULL DEFAULT 1,
    gems INTEGER NOT NULL DEFAULT 0,
    consent INTEGER NOT NULL DEFAULT 1,
    last_connection INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS users_highscores ON users (highscore DESC, id)
    WHERE show_highscore = 1 AND consent = 1;)";

// A statement of the connection's cache, reset for its next use when this ends.
class Statement {
public:
    Statement(sqlite3* db, sqlite3_stmt* stmt) : _db(db), _stmt(stmt) {}
    // Without the reset a SELECT left on its row would keep its read transaction open on a pooled
    // connection, and the next use would inherit old bindings.
    ~Statement() {
        sqlite3_reset(_stmt);
        sqlite3_clear_bindings(_stmt);
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& Bind(int index, const std::string& text) {
        sqlite3_bind_text(_stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& Bind(int index, long long value) {
        sqlite3_bind_int64(_stmt, index, value);
        return *this;
    }
    Statement& BindBlob(int index, const std::string& bytes) {
        // SQLITE_TRANSIENT makes SQLite copy the bytes: the binding outlives temporaries such as
        // the hash passed by InsertUser, which is gone when that full expression ends.
        sqlite3_bind_blob(_stmt, index, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
        return *this;
    }
    // True while a row is available.
    bool Step() {
        int rc = sqlite3_step(_stmt);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        throw std::runtime_error(std::string("SQL step failed: ") + sqlite3_errmsg(_db));
    }
    long long Int(int column) const { return sqlite3_column_int64(_stmt, column); }
    std::string Text(int column) const {
        auto* text = reinterpret_cast<const char*>(sqlite3_column_text(_stmt, column));
        return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(_stmt, column)))
                    : std::string();
    }
    // Rows changed by the statement that just ran.
    int Changes() const { return sqlite3_changes(_db); }

private:
    sqlite3* _db;
    sqlite3_stmt* _stmt;
};

// Created by us with mode 0600 before SQLite opens it, so its journal files get the same mode.
void CreatePrivateFile(const std::string& path) {
    // O_CREAT without O_TRUNC leaves an existing file's content alone. Its mode applies to a new
    // file, so the fchmod narrows an older one too. A failure is left for sqlite3_open_v2 to meet.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd >= 0) {
        fchmod(fd, S_IRUSR | S_IWUSR);
        ::close(fd);
    }
}

void Exec(sqlite3* db, const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        std::string text = message ? message : "unknown error";
        sqlite3_free(message);
        throw std::runtime_error("SQL failed: " + text);
    }
}

}  // namespace

// An open database handle with its prepared statements. NOMUTEX leaves out SQLite's own locking of
// the handle, so a connection must be used by one thread at a time.
struct SqliteStore::Connection {
    explicit Connection(const std::string& path) {
        int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
        if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
            std::string message = db ? sqlite3_errmsg(db) : "out of memory";
            // SQLite can hand back a handle even when opening fails, and it must be closed by
            // hand: the destructor does not run for an object whose constructor throws.
            sqlite3_close(db);
            throw std::runtime_error("cannot open database " + path + ": " + message);
        }
        // Writers of other connections and processes are waited for, not failed.
        sqlite3_busy_timeout(db, 5000);
        // A setting of each connection, not of the file: without it every commit of a pooled
        // connection would wait for an fsync. In WAL mode a crash then loses at most the last
        // commits, never the file.
        try {
            Exec(db, "PRAGMA synchronous=NORMAL");
        } catch (...) {
            sqlite3_close(db);
            throw;
        }
    }
    ~Connection() {
        // Statements go first: sqlite3_close refuses with SQLITE_BUSY while one is not finalized.
        for (auto& [sql, stmt] : statements) sqlite3_finalize(stmt);
        sqlite3_close(db);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Each statement is prepared once per connection.
    Statement Prepare(const char* sql) {
        // A reference to the map's slot, null when just inserted, so prepare fills the cache
        // directly. Because the key is an address, sql must stay alive and unchanged as long as
        // the connection. Two live Statements for the same literal would share a cursor, so finish
        // one before preparing it again.
        sqlite3_stmt*& stmt = statements[sql];
        if (!stmt && sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
            statements.erase(sql);
            throw std::runtime_error(std::string("SQL prepare failed: ") + sqlite3_errmsg(db));
        }
        return Statement(db, stmt);
    }

    sqlite3* db = nullptr;
    std::unordered_map<const char*, sqlite3_stmt*> statements;  // keyed by the literal's address
};

SqliteStore::SqliteStore(const std::string& path, int connections) {
    CreatePrivateFile(path);
    {
        Connection first(path);
        // WAL is recorded in the file, so the pool's connections find it set. It cannot be
        // switched on inside a transaction, hence before BEGIN.
        Exec(first.db, "PRAGMA journal_mode=WAL");
        // Takes the write lock at once, so two processes that start together create the schema one
        // after the other. If a statement throws, closing the connection rolls back.
        Exec(first.db, "BEGIN IMMEDIATE");
        Exec(first.db, kSchema);
        Exec(first.db, "COMMIT");
    }
    _pool = std::make_unique<ConnectionPool<Connection>>(
        connections, [path] { return std::make_unique<Connection>(path); });
}

// Defined here, where Connection is complete, because destroying the pool needs its destructor.
SqliteStore::~SqliteStore() = default;

std::optional<std::string> SqliteStore::InsertUser(const std::string& name) {
    std::lock_guard writing(_writer);
    auto connection = _pool->Borrow();
    std::string code = PrivateCode::New();
    Statement insert = connection->Prepare(
        "INSERT OR IGNORE INTO users (name, code_hash, last_connection) VALUES (?, ?, ?)");
    insert.Bind(1, name).BindBlob(2, PrivateCode::Hash(code)).Bind(3, PrivateCode::NowSeconds()).Step();
    // A taken name makes OR IGNORE skip the row: zero changes, so the new code is dropped.
    // Otherwise the caller gets the plain code, of which the table holds just the hash.
    if (insert.Changes() != 1) return std::nullopt;
    return code;
}

std::optional<long long> SqliteStore::FindId(const std::string& name) {
    auto connection = _pool->Borrow();
    Statement select = connection->Prepare("SELECT id FROM users WHERE name = ?");
    if (!select.Bind(1, name).Step()) return std::nullopt;
    return select.Int(0);
}

std::optional<int> SqliteStore::ShowHighscore(const std::string& name) {
    auto connection = _pool->Borrow();
    Statement select = connection->Prepare("SELECT show_highscore FROM users WHERE name = ?");
    if (!select.Bind(1, name).Step()) return std::nullopt;
    return static_cast<int>(select.Int(0));
}

std::vector<BackendStore::Score> SqliteStore::Highscores(int limit) {
    auto connection = _pool->Borrow();
    Statement select = connection->Prepare(
        "SELECT name, highscore FROM users WHERE show_highscore = 1 AND consent = 1 "
        "ORDER BY highscore DESC, id ASC LIMIT ?");
    // Equal scores go to the lower id: 50 for id 3, 90 for id 7 and 50 for id 1 come out as ids 7,
    // 1, 3. A negative limit means no limit to SQLite.
    select.Bind(1, static_cast<long long>(limit));
    std::vector<Score> scores;
    while (select.Step()) scores.push_back({select.Text(0), select.Int(1)});
    return scores;
}

bool SqliteStore::SetHighscore(long long id, const std::string& name, long long score) {
    std::lock_guard writing(_writer);
    auto connection = _pool->Borrow();
    Statement update = connection->Prepare("UPDATE users SET highscore = ? WHERE id = ? AND name = ?");
    update.Bind(1, score).Bind(2, id).Bind(3, name).Step();
    // SQLite counts rows matched, not values altered, so storing the same score again still
    // returns true; false means that no row has both this id and this name.
    return update.Changes() == 1;
}

bool SqliteStore::SetShowHighscore(long long id, bool show) {
    std::lock_guard writing(_writer);
    auto connection = _pool->Borrow();
    Statement update = connection->Prepare("UPDATE users SET show_highscore = ? WHERE id = ?");
    update.Bind(1, show ? 1LL : 0LL).Bind(2, id).Step();
    return update.Changes() == 1;
}

bool SqliteStore::SetGems(long long id, long long gems) {
    std::lock_guard writing(_writer);
    auto connection = _pool->Borrow();
    Statement update = connection->Prepare("UPDATE users SET gems = ? WHERE id = ?");
    update.Bind(1, gems).Bind(2, id).Step();
    return update.Changes() == 1;
}

bool SqliteStore::SetConsent(long long id, const std::string& code, bool consent) {
    std::lock_guard writing(_writer);
    auto connection = _pool->Borrow();
    Statement update = connection->Prepare("UPDATE users SET consent = ? WHERE id = ? AND code_hash = ?");
    // The code is checked by its hash inside the UPDATE, so check and change are one step. An
    // unknown id and a wrong code both return false.
    update.Bind(1, consent ? 1LL : 0LL).Bind(2, id).BindBlob(3, PrivateCode::Hash(code)).Step();
    return update.Changes() == 1;
}

bool SqliteStore::Touch(long long id) {
    std::lock_guard writing(_writer);
    auto connection = _pool->Borrow();
    Statement update = connection->Prepare("UPDATE users SET last_connection = ? WHERE id = ?");
    update.Bind(1, PrivateCode::NowSeconds()).Bind(2, id).Step();
    return update.Changes() == 1;
}

bool SqliteStore::Delete(long long id, const std::string& code) {
    std::lock_guard writing(_writer);
    auto connection = _pool->Borrow();
    Statement remove = connection->Prepare("DELETE FROM users WHERE id = ? AND code_hash = ?");
    remove.Bind(1, id).BindBlob(2, PrivateCode::Hash(code)).Step();
    return remove.Changes() == 1;
}

}  // namespace backend
