#pragma once

#include <memory>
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
class SqliteSaveStore : public SaveStore {
public:
    // Opens or creates the save file (and its folder). A damaged file is moved aside to
    // "<path>.damaged-<unix time>" and a new one started. Null when no file can be used; the
    // reason is in the log.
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

private:
    enum class OpenResult { Ok, Damaged, Failed };

    SqliteSaveStore(std::string path, Log& log);
    // Opens the file at _path; on failure reason says why.
    OpenResult Init(std::string& reason);
    OpenResult InitFile(std::string& reason);
    OpenResult InitSchema(std::string& reason);
    OpenResult Load(std::string& reason);
    void Persist(const Entry& entry);
    // Steps a write statement; a failure is logged, and the game goes on.
    void Run(sqlite3_stmt* stmt, const std::string& what);

    std::string _path;
    Log& _log;
    sqlite3* _db = nullptr;
    sqlite3_stmt* _set = nullptr;
    sqlite3_stmt* _deleteAll = nullptr;
    MemorySaveStore _cache;
    bool _ready = false;  // opened and checked; only then is the file ever checkpointed
    bool _writesFailing = false;
};

}  // namespace engine
