#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/base/Log.h"
#include "platform/store/MemorySaveStore.h"
#include "platform/store/SaveStore.h"

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

// The save store on one SQLite file. Every set is committed at once to the write-ahead log, so a
// crash of the game loses nothing that was set; the log is folded into the file only at
// Checkpoint (scene loads), so no set pays for it. Reads come from an in-memory copy that is
// loaded at open and kept in step with every set.
//
// A set that finds the file busy (another program writing it) waits a bounded time. A set the
// file does not take stays pending, is logged once, and is written with the next set that gets
// through, or at Checkpoint and close; whatever is still unsaved at close is logged.
class SqliteSaveStore : public SaveStore {
public:
    // Opens or creates the save file (and its folder). A damaged file is moved aside to
    // "<path>.damaged-<unix time>" and a new one started. A file that can be read but not written
    // is opened read-only: reads work, sets are kept in memory only. Null when no file can be
    // used; the reason is in the log.
    static std::unique_ptr<SqliteSaveStore> Open(const std::string& path, Log& log);

    ~SqliteSaveStore() override;
    SqliteSaveStore(const SqliteSaveStore&) = delete;
    SqliteSaveStore& operator=(const SqliteSaveStore&) = delete;

    int GetInt(const std::string& key) const override;
    float GetFloat(const std::string& key) const override;
    std::string GetString(const std::string& key) const override;
    void SetInt(const std::string& key, int value) override;
    void SetFloat(const std::string& key, float value) override;
    void SetString(const std::string& key, const std::string& value) override;
    bool HasKey(const std::string& key) const override;
    void DeleteAll() override;
    std::vector<Entry> All() const override;
    void Checkpoint() override;
    std::size_t Close() override;
    // "N changes could not be saved to PATH", as the log and the front ends say it.
    static std::string UnsavedLine(std::size_t unsaved, const std::string& path);

    bool readOnly() const { return _readOnly; }

private:
    enum class OpenResult { Ok, Damaged, Failed };

    SqliteSaveStore(std::string path, Log& log);
    // Opens the file at _path; on failure reason says why.
    OpenResult Init(std::string& reason);
    OpenResult InitFile(std::string& reason);
    OpenResult InitReadOnly(std::string& reason);
    // Checks the file is this game's and sound, then readies it for writing: the log, the table
    // when new, the statements.
    OpenResult InitSchema(std::string& reason);
    OpenResult CheckHeader(bool& fresh, std::string& reason);
    OpenResult SetUpJournal(bool fresh, std::string& reason);
    OpenResult CreateTable(std::string& reason);
    OpenResult PrepareStatements(std::string& reason);
    // The result of a failed call: the error's text in reason; damage or a plain failure.
    OpenResult Failure(int rc, std::string& reason) const;
    OpenResult Load(std::string& reason);
    void Persist(const Entry& entry);
    // Binds the entry to the set statement and runs it; the SQLite result.
    int WriteEntry(const Entry& entry);
    // Writes every pending change in one transaction; false when the file refused it.
    bool Flush(const std::string& what);
    void Saved();
    void Unsaved(const std::string& what, int rc);
    void Refuse(const std::string& what);

    std::string _path;
    Log& _log;
    sqlite3* _db = nullptr;
    sqlite3_stmt* _set = nullptr;
    sqlite3_stmt* _deleteAll = nullptr;
    MemorySaveStore _cache;
    // Changes the file has not taken yet: keys whose cached value is newer than the file's, and a
    // delete of every key to run before them.
    std::set<std::string, std::less<>> _pending;
    bool _pendingDeleteAll = false;
    bool _ready = false;  // opened and checked; only then is the file ever checkpointed
    bool _writesFailing = false;
    bool _readOnly = false;
    bool _refusalLogged = false;
    bool _startedFromEmpty = false;  // the file was there with no bytes in it
    std::string _writeError;         // why a read-only file cannot be written
};

}  // namespace engine
