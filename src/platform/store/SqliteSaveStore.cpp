#include "platform/store/SqliteSaveStore.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>
#include <thread>
#include <utility>

#include "platform/base/DataDir.h"

namespace engine {

namespace {

// Marks a file as ours in the database header, so a foreign database is never mistaken for a save.
constexpr int kApplicationId = 0x546c7653;
constexpr int kSchemaVersion = 1;
// How long an open or a set waits for another program that is writing the file. Its writes take
// well under a millisecond each, so only a stuck writer makes a set wait this long, and then only
// once: while writes are failing, sets do not wait (they stay pending instead).
constexpr int kBusyMs = 1000;
constexpr int kRetryMs = 2;
constexpr mode_t kFileMode = 0600;
// Small pages keep the write-ahead log small: one set appends one page.
constexpr int kPageSize = 1024;

bool IsDamage(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

std::string Errno(int err) {
    return std::strerror(err);
}

bool Exists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

bool IsEmptyFile(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0;
}

// "file:" and the path with every byte that could mean something in a URI escaped.
std::string FileUri(const std::string& path, const std::string& query) {
    static const char* kHex = "0123456789ABCDEF";
    std::string uri = "file:";
    for (unsigned char c : path) {
        const bool plain = std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~';
        if (plain) {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += kHex[c >> 4];
            uri += kHex[c & 15];
        }
    }
    return uri + "?" + query;
}

int Exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

// Runs a write statement and makes it ready for the next run.
int StepReset(sqlite3_stmt* stmt) {
    int rc = sqlite3_step(stmt);
    sqlite3_reset(stmt);
    return rc == SQLITE_ROW ? SQLITE_DONE : rc;
}

// Renames without replacing an existing target.
bool RenameNoReplace(const std::string& from, const std::string& to, int& err) {
#ifdef __EMSCRIPTEN__
    err = ENOSYS;  // the browser's file system has no renameat2
#else
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    err = errno;
#endif
    if (err != EINVAL && err != ENOSYS) return false;
    // The file system cannot refuse atomically; the folder is the player's own, so a check will do.
    if (Exists(to)) {
        err = EEXIST;
        return false;
    }
    if (::rename(from.c_str(), to.c_str()) == 0) return true;
    err = errno;
    return false;
}

// Moves the damaged file (and its write-ahead log, which belongs to it) to a name not used before.
bool MoveAside(const std::string& path, std::string& aside, std::string& reason) {
    const std::string base = path + ".damaged-" + std::to_string(std::time(nullptr));
    for (int n = 1; n <= 100; ++n) {
        aside = n == 1 ? base : base + "." + std::to_string(n);
        int err = 0;
        if (RenameNoReplace(path, aside, err)) {
            // The log belongs to the damaged file; left here, SQLite would replay it into the new one.
            int walErr = 0;
            if (Exists(path + "-wal") && !RenameNoReplace(path + "-wal", aside + "-wal", walErr))
                ::unlink((path + "-wal").c_str());
            ::unlink((path + "-shm").c_str());
            return true;
        }
        if (err != EEXIST) {
            reason = Errno(err);
            return false;
        }
    }
    reason = "too many damaged copies beside it";
    return false;
}

// Runs a statement that returns at most one row and gives its first column as text.
int QueryText(sqlite3* db, const char* sql, std::string& out) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    if (rc != SQLITE_OK) return rc;
    rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(stmt, 0);
        out = text ? reinterpret_cast<const char*>(text) : "";
        rc = SQLITE_OK;
    } else if (rc == SQLITE_DONE) {
        out.clear();
        rc = SQLITE_OK;
    }
    sqlite3_finalize(stmt);
    return rc;
}

std::string ColumnBytes(sqlite3_stmt* stmt, int column) {
    const void* bytes = sqlite3_column_blob(stmt, column);
    if (!bytes) return {};
    return std::string(static_cast<const char*>(bytes),
                       static_cast<size_t>(sqlite3_column_bytes(stmt, column)));
}

int QueryInt(sqlite3* db, const char* sql, int& out) {
    std::string text;
    int rc = QueryText(db, sql, text);
    if (rc == SQLITE_OK) out = std::atoi(text.c_str());
    return rc;
}

}  // namespace

std::unique_ptr<SqliteSaveStore> SqliteSaveStore::Open(const std::string& path, Log& log) {
    std::string reason;
    if (!MakePrivateFolder(std::filesystem::path(path).parent_path().string(), reason)) {
        log.Write("Save store: cannot create the folder for " + path + ": " + reason);
        return nullptr;
    }
    std::unique_ptr<SqliteSaveStore> store(new SqliteSaveStore(path, log));
    OpenResult result = store->Init(reason);
    if (result == OpenResult::Damaged && store->_readOnly) {
        // Not ours to move: whoever made it read-only wants it kept as it is.
        log.Write("Save file " + path + " is damaged (" + reason + ") and cannot be written (" +
                  store->_writeError + "); it is left as it is");
        return nullptr;
    }
    if (result == OpenResult::Damaged) {
        store.reset();  // the file must be closed before it is moved
        std::string aside;
        std::string moveReason;
        if (!MoveAside(path, aside, moveReason)) {
            log.Write("Save file " + path + " is damaged (" + reason + ") and cannot be moved aside (" +
                      moveReason + "); it is left as it is");
            return nullptr;
        }
        log.Write("Save file " + path + " is damaged (" + reason + "); moved it to " + aside +
                  " and started a new one");
        store.reset(new SqliteSaveStore(path, log));
        result = store->Init(reason);
    }
    if (result != OpenResult::Ok) {
        log.Write("Save store: cannot open " + path + ": " + reason);
        return nullptr;
    }
    if (store->_readOnly) {
        log.Write("Save file " + path + " cannot be written (" + store->_writeError +
                  "); reading it, but progress made now is not saved");
    } else if (store->_startedFromEmpty) {
        // Nothing to keep, but the player had a file there and it held no progress.
        log.Write("Save file " + path + " is empty; started a new one");
    }
    return store;
}

SqliteSaveStore::SqliteSaveStore(std::string path, Log& log) : _path(std::move(path)), _log(log) {}

SqliteSaveStore::~SqliteSaveStore() {
    Close();
}

std::size_t SqliteSaveStore::Close() {
    std::size_t unsaved = 0;
    if (_ready) {
        unsaved = _pending.size() + (_pendingDeleteAll ? 1 : 0);
        // One last full wait; a file still refusing then is busy for the checkpoint as well.
        sqlite3_busy_timeout(_db, kBusyMs);
        if (Flush("the last changes")) {
            unsaved = 0;
            Checkpoint();
        } else {
            _log.Write("Save store: " + UnsavedLine(unsaved, _path));
        }
    }
    _ready = false;
    _pending.clear();
    _pendingDeleteAll = false;
    sqlite3_finalize(_set);
    sqlite3_finalize(_deleteAll);
    sqlite3_close(_db);
    _set = _deleteAll = nullptr;
    _db = nullptr;
    return unsaved;
}

std::string SqliteSaveStore::UnsavedLine(std::size_t unsaved, const std::string& path) {
    return std::to_string(unsaved) + " change" + (unsaved == 1 ? "" : "s") + " could not be saved to " + path;
}

SqliteSaveStore::OpenResult SqliteSaveStore::Init(std::string& reason) {
    OpenResult result = InitFile(reason);
    if (result == OpenResult::Ok) result = InitSchema(reason);
    if (result == OpenResult::Ok) result = Load(reason);
    if (result != OpenResult::Ok || _readOnly) return result;

    // Fold in whatever a crashed run left in the log, so it does not grow across runs.
    sqlite3_wal_checkpoint_v2(_db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    ::chmod((_path + "-wal").c_str(), kFileMode);
    ::chmod((_path + "-shm").c_str(), kFileMode);
    _ready = true;
    return OpenResult::Ok;
}

SqliteSaveStore::OpenResult SqliteSaveStore::InitFile(std::string& reason) {
    const bool existed = Exists(_path);
    // A file with no bytes and no log beside it holds nothing, yet the player had one there.
    _startedFromEmpty = IsEmptyFile(_path) && (!Exists(_path + "-wal") || IsEmptyFile(_path + "-wal"));
    // Created here rather than by SQLite so that the mode does not depend on the umask.
    int fd = ::open(_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, kFileMode);
    if (fd < 0) {
        int err = errno;
        reason = "cannot be opened: " + Errno(err);
        // A file the player may not write (or on a read-only disk) is not damaged: read it as it is.
        if (existed && (err == EACCES || err == EPERM || err == EROFS)) {
            fd = ::open(_path.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) {
                // Not readable either: still nothing of ours to move aside.
                reason = "cannot be read: " + Errno(errno);
                return OpenResult::Failed;
            }
            _readOnly = true;
            _writeError = Errno(err);
        } else {
            // A folder or a link loop in the file's place is unusable; running out of descriptors
            // is not its fault.
            const bool unusable = err == EISDIR || err == ELOOP;
            return unusable && existed ? OpenResult::Damaged : OpenResult::Failed;
        }
    }
    struct stat st;
    bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    // A file the player may write in a folder he may not (a copy on a read-only medium, a locked
    // folder) cannot have the log and shared-memory files beside it that a write needs; without
    // them it is read as a read-only file is.
    const std::string folder = std::filesystem::path(_path).parent_path().string();
    if (regular && !_readOnly && (!Exists(_path + "-wal") || !Exists(_path + "-shm")) &&
        ::faccessat(AT_FDCWD, folder.empty() ? "." : folder.c_str(), W_OK, AT_EACCESS) != 0) {
        _readOnly = true;
        _writeError = "its folder cannot be written: " + Errno(errno);
    }
    int chmodErr = regular && !_readOnly && ::fchmod(fd, kFileMode) != 0 ? errno : 0;
    ::close(fd);
    if (!regular) {
        reason = "not a regular file";
        return OpenResult::Damaged;
    }
    if (chmodErr != 0) _log.Write("Save store: cannot make " + _path + " private: " + Errno(chmodErr));

    const int flags = (_readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX;
    int rc = sqlite3_open_v2(_path.c_str(), &_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        reason = _db ? sqlite3_errmsg(_db) : sqlite3_errstr(rc);
        return IsDamage(rc) ? OpenResult::Damaged : OpenResult::Failed;
    }
    sqlite3_extended_result_codes(_db, 1);
    // Closing must not fold a log into a file that turns out to be damaged; the destructor
    // checkpoints a good one itself.
    sqlite3_db_config(_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_busy_timeout(_db, kBusyMs);
    if (_readOnly) return InitReadOnly(reason);
    return OpenResult::Ok;
}

SqliteSaveStore::OpenResult SqliteSaveStore::InitReadOnly(std::string& reason) {
    // A file in write-ahead mode needs its shared-memory file, which a read-only folder may lack
    // and cannot get. With no log beside it there is nothing beyond the file itself to read, so
    // it is read as a file that never changes.
    std::string version;
    const int rc = QueryText(_db, "PRAGMA schema_version", version);
    const int primary = rc & 0xff;
    if (rc == SQLITE_OK || (primary != SQLITE_READONLY && primary != SQLITE_CANTOPEN)) return OpenResult::Ok;
    if (Exists(_path + "-wal") && !IsEmptyFile(_path + "-wal")) {
        reason = sqlite3_errmsg(_db);
        return OpenResult::Failed;
    }
    sqlite3_close(_db);
    _db = nullptr;
    const int flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
    if (int open = sqlite3_open_v2(FileUri(_path, "immutable=1").c_str(), &_db, flags, nullptr);
        open != SQLITE_OK) {
        reason = _db ? sqlite3_errmsg(_db) : sqlite3_errstr(open);
        return IsDamage(open) ? OpenResult::Damaged : OpenResult::Failed;
    }
    sqlite3_extended_result_codes(_db, 1);
    return OpenResult::Ok;
}

SqliteSaveStore::OpenResult SqliteSaveStore::Failure(int rc, std::string& reason) const {
    reason = sqlite3_errmsg(_db);
    return IsDamage(rc) ? OpenResult::Damaged : OpenResult::Failed;
}

SqliteSaveStore::OpenResult SqliteSaveStore::InitSchema(std::string& reason) {
    bool fresh = false;
    OpenResult result = CheckHeader(fresh, reason);
    // A read-only file is read as it is; one with no table yet reads as empty.
    if (result != OpenResult::Ok || _readOnly) return result;
    result = SetUpJournal(fresh, reason);
    if (result == OpenResult::Ok && fresh) result = CreateTable(reason);
    if (result == OpenResult::Ok) result = PrepareStatements(reason);
    return result;
}

SqliteSaveStore::OpenResult SqliteSaveStore::CheckHeader(bool& fresh, std::string& reason) {
    std::string check;
    if (int rc = QueryText(_db, "PRAGMA quick_check", check); rc != SQLITE_OK) return Failure(rc, reason);
    if (check != "ok") {
        reason = "integrity check: " + check;
        return OpenResult::Damaged;
    }

    // One statement, so one snapshot: another program may be creating the file meanwhile, and a
    // mix of before and after would look like somebody else's file.
    std::string header;
    if (int rc = QueryText(_db,
                           "SELECT (SELECT application_id FROM pragma_application_id) || ' ' ||"
                           " (SELECT user_version FROM pragma_user_version) || ' ' ||"
                           " (SELECT count(*) FROM sqlite_schema)",
                           header);
        rc != SQLITE_OK)
        return Failure(rc, reason);
    int appId = 0;
    int version = 0;
    int objects = 0;
    if (std::sscanf(header.c_str(), "%d %d %d", &appId, &version, &objects) != 3) {
        reason = "unreadable header: " + header;
        return OpenResult::Failed;
    }
    fresh = appId == 0 && version == 0 && objects == 0;
    if (!fresh && appId != kApplicationId) {
        reason = "not a save file of this game";
        return OpenResult::Damaged;
    }
    if (!fresh && version != kSchemaVersion) {
        reason = "unknown save format " + std::to_string(version);
        return OpenResult::Damaged;
    }
    return OpenResult::Ok;
}

SqliteSaveStore::OpenResult SqliteSaveStore::SetUpJournal(bool fresh, std::string& reason) {
    if (fresh) {
        const std::string pageSize = "PRAGMA page_size=" + std::to_string(kPageSize);
        sqlite3_exec(_db, pageSize.c_str(), nullptr, nullptr, nullptr);
    }
    std::string mode;
    // The switch needs the file to itself and does not wait for another program that is reading
    // it (SQLite's busy wait does not cover it), so it is retried here for as long as a set waits.
    int rc = QueryText(_db, "PRAGMA journal_mode=WAL", mode);
    for (int waited = 0; (rc & 0xff) == SQLITE_BUSY && waited < kBusyMs; waited += kRetryMs) {
        std::this_thread::sleep_for(std::chrono::milliseconds(kRetryMs));
        rc = QueryText(_db, "PRAGMA journal_mode=WAL", mode);
    }
    if (rc != SQLITE_OK) return Failure(rc, reason);
    if (mode != "wal") _log.Write("Save store: " + _path + " runs in journal mode " + mode + ", not wal");
    // NORMAL with the log: a commit is in the log before the set returns, which a crash of the
    // game keeps; only a crash of the system may lose the last sets. No checkpoints during play.
    if (int rc = sqlite3_exec(_db, "PRAGMA synchronous=NORMAL; PRAGMA wal_autocheckpoint=0", nullptr, nullptr,
                              nullptr);
        rc != SQLITE_OK)
        return Failure(rc, reason);
    return OpenResult::Ok;
}

SqliteSaveStore::OpenResult SqliteSaveStore::CreateTable(std::string& reason) {
    // Another program may be creating it at the same moment: the write lock is taken first and
    // the table made only when still missing, so both end up on the same table.
    // The check is a range: an IN list would build a temporary index on every set.
    const std::string create =
        "BEGIN IMMEDIATE;"
        "CREATE TABLE IF NOT EXISTS entries (key TEXT PRIMARY KEY NOT NULL,"
        " type INTEGER NOT NULL CHECK (type BETWEEN 0 AND 2), value) WITHOUT ROWID;"
        "PRAGMA application_id=" +
        std::to_string(kApplicationId) + ";PRAGMA user_version=" + std::to_string(kSchemaVersion) +
        ";COMMIT;";
    if (int rc = sqlite3_exec(_db, create.c_str(), nullptr, nullptr, nullptr); rc != SQLITE_OK) {
        OpenResult result = Failure(rc, reason);
        Exec(_db, "ROLLBACK");
        return result;
    }
    return OpenResult::Ok;
}

SqliteSaveStore::OpenResult SqliteSaveStore::PrepareStatements(std::string& reason) {
    auto prepare = [&](const char* sql, sqlite3_stmt** stmt) {
        int rc = sqlite3_prepare_v3(_db, sql, -1, SQLITE_PREPARE_PERSISTENT, stmt, nullptr);
        if (rc == SQLITE_OK) return OpenResult::Ok;
        reason = std::string("wrong schema: ") + sqlite3_errmsg(_db);
        // A plain error is a missing table or column: the file is ours in name only.
        return (rc & 0xff) == SQLITE_ERROR || IsDamage(rc) ? OpenResult::Damaged : OpenResult::Failed;
    };
    OpenResult result = prepare(
        "INSERT INTO entries (key, type, value) VALUES (?1, ?2, ?3)"
        " ON CONFLICT (key) DO UPDATE SET type = excluded.type, value = excluded.value",
        &_set);
    if (result == OpenResult::Ok) result = prepare("DELETE FROM entries", &_deleteAll);
    return result;
}

SqliteSaveStore::OpenResult SqliteSaveStore::Load(std::string& reason) {
    if (_readOnly) {
        int tables = 0;
        if (QueryInt(_db, "SELECT count(*) FROM sqlite_schema WHERE name = 'entries'", tables) == SQLITE_OK &&
            tables == 0)
            return OpenResult::Ok;
    }
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(_db, "SELECT key, type, value FROM entries", -1, &stmt, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_step(stmt);
    for (; rc == SQLITE_ROW; rc = sqlite3_step(stmt)) {
        Entry entry;
        entry.key = ColumnBytes(stmt, 0);
        switch (sqlite3_column_int(stmt, 1)) {
            case 0:
                entry.type = Type::Int;
                entry.i = sqlite3_column_int(stmt, 2);
                break;
            case 1:
                entry.type = Type::Float;
                // SQLite keeps a NaN as NULL.
                entry.f = sqlite3_column_type(stmt, 2) == SQLITE_NULL
                              ? std::numeric_limits<float>::quiet_NaN()
                              : static_cast<float>(sqlite3_column_double(stmt, 2));
                break;
            default:
                entry.type = Type::Text;
                entry.text = ColumnBytes(stmt, 2);
                break;
        }
        _cache.Put(std::move(entry));
    }
    if (rc != SQLITE_DONE) reason = sqlite3_errmsg(_db);
    sqlite3_finalize(stmt);
    if (rc == SQLITE_DONE) return OpenResult::Ok;
    return IsDamage(rc) || (rc & 0xff) == SQLITE_ERROR ? OpenResult::Damaged : OpenResult::Failed;
}

int SqliteSaveStore::GetInt(const std::string& key) const {
    return _cache.GetInt(key);
}

float SqliteSaveStore::GetFloat(const std::string& key) const {
    return _cache.GetFloat(key);
}

std::string SqliteSaveStore::GetString(const std::string& key) const {
    return _cache.GetString(key);
}

bool SqliteSaveStore::HasKey(const std::string& key) const {
    return _cache.HasKey(key);
}

std::vector<SaveStore::Entry> SqliteSaveStore::All() const {
    return _cache.All();
}

void SqliteSaveStore::SetInt(const std::string& key, int value) {
    Persist(Entry{key, Type::Int, value, 0.f, {}});
}

void SqliteSaveStore::SetFloat(const std::string& key, float value) {
    Persist(Entry{key, Type::Float, 0, value, {}});
}

void SqliteSaveStore::SetString(const std::string& key, const std::string& value) {
    Persist(Entry{key, Type::Text, 0, 0.f, value});
}

void SqliteSaveStore::Persist(const Entry& entry) {
    // The game goes on with the value even when the file refuses it.
    _cache.Put(entry);
    if (_readOnly) return Refuse(entry.key);
    if (!_db) return;  // closed: the game's last moments are kept in memory only
    if (_pending.empty() && !_pendingDeleteAll) {
        const int rc = WriteEntry(entry);
        if (rc == SQLITE_DONE) return Saved();
        _pending.insert(entry.key);
        return Unsaved(entry.key, rc);
    }
    _pending.insert(entry.key);
    Flush(entry.key);
}

void SqliteSaveStore::DeleteAll() {
    _cache.DeleteAll();
    if (_readOnly) return Refuse("the delete of every key");
    if (!_db) return;
    _pending.clear();
    _pendingDeleteAll = true;
    Flush("the delete of every key");
}

int SqliteSaveStore::WriteEntry(const Entry& entry) {
    sqlite3_bind_text(_set, 1, entry.key.data(), static_cast<int>(entry.key.size()), SQLITE_STATIC);
    sqlite3_bind_int(_set, 2, static_cast<int>(entry.type));
    switch (entry.type) {
        case Type::Int:
            sqlite3_bind_int(_set, 3, entry.i);
            break;
        case Type::Float:
            sqlite3_bind_double(_set, 3, entry.f);
            break;
        case Type::Text:
            sqlite3_bind_text(_set, 3, entry.text.data(), static_cast<int>(entry.text.size()), SQLITE_STATIC);
            break;
    }
    const int rc = StepReset(_set);
    sqlite3_clear_bindings(_set);
    return rc;
}

bool SqliteSaveStore::Flush(const std::string& what) {
    if (_pending.empty() && !_pendingDeleteAll) return true;
    int rc = Exec(_db, "BEGIN IMMEDIATE");
    if (rc == SQLITE_OK && _pendingDeleteAll) {
        const int step = StepReset(_deleteAll);
        rc = step == SQLITE_DONE ? SQLITE_OK : step;
    }
    for (auto it = _pending.begin(); rc == SQLITE_OK && it != _pending.end(); ++it) {
        // Every pending key is in the cache: only a delete of every key removes keys, and it
        // clears the pending ones.
        const Entry* entry = _cache.Lookup(*it);
        if (!entry) continue;
        const int step = WriteEntry(*entry);
        rc = step == SQLITE_DONE ? SQLITE_OK : step;
    }
    if (rc == SQLITE_OK) rc = Exec(_db, "COMMIT");
    if (rc != SQLITE_OK) {
        if (!sqlite3_get_autocommit(_db)) Exec(_db, "ROLLBACK");
        Unsaved(what, rc);
        return false;
    }
    _pending.clear();
    _pendingDeleteAll = false;
    Saved();
    return true;
}

void SqliteSaveStore::Saved() {
    if (!_writesFailing) return;
    _writesFailing = false;
    sqlite3_busy_timeout(_db, kBusyMs);
    _log.Write("Save store: " + _path + " takes writes again; the changes it refused are saved now");
}

// One line when writes start failing and one when they work again, not one per set.
void SqliteSaveStore::Unsaved(const std::string& what, int rc) {
    if (_writesFailing) return;
    _writesFailing = true;
    // Later sets stay pending without waiting again, so a stuck writer elsewhere stalls one frame,
    // not every one.
    sqlite3_busy_timeout(_db, 0);
    _log.Write("Save store: cannot save " + what + " to " + _path + ": " + sqlite3_errstr(rc) +
               "; kept, and saved with the next change the file takes (further failures are not logged "
               "until then)");
}

void SqliteSaveStore::Refuse(const std::string& what) {
    if (_refusalLogged) return;
    _refusalLogged = true;
    _log.Write("Save store: not saving " + what + ": " + _path +
               " is read-only (further changes are not logged either)");
}

void SqliteSaveStore::Checkpoint() {
    if (!_ready) return;
    Flush("the pending changes");
    int rc = sqlite3_wal_checkpoint_v2(_db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    // Busy means another reader is in the file; the next scene load tries again.
    if (rc != SQLITE_OK && (rc & 0xff) != SQLITE_BUSY)
        _log.Write("Save store: checkpoint of " + _path + " failed: " + sqlite3_errmsg(_db));
}

}  // namespace engine
