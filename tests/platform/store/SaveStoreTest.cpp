/*
 * Puts an in-memory and a SQLite save store through one shared contract, then tests what concerns
 * the file: its modes, its write-ahead log, damaged or locked files, several processes writing at
 * once and a writer that is killed. The store tests work in a temporary folder of their own and
 * collect messages in an engine::Log, whose lines are checked along with the values. Many of them
 * take the same path: prepare the file, open a store, write, reset the pointer so that the file is
 * closed, then open it again and read back. The last test covers how the data folder is chosen
 * from environment variables.
 */
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <pwd.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/base/DataDir.h"
#include "platform/base/Log.h"
#include "platform/store/MemorySaveStore.h"
#include "platform/store/SqliteSaveStore.h"

namespace {

using engine::SaveStore;
using Type = SaveStore::Type;
namespace fs = std::filesystem;

// A fresh folder per test, removed with everything in it.
class TempDir {
public:
    // mkdtemp replaces the XXXXXX in place and creates the folder, so it needs a writable string;
    // the finished name is kept afterwards.
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "tollivar-store-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        _path = pattern;
    }
    // Uses the error_code form because a destructor must not throw; a folder that cannot be
    // removed is left behind.
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(_path, ec);
    }
    // A copy would remove the folder while the other object still uses it.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return _path; }

private:
    std::string _path;
};

// A missing or unreadable file gives an empty string and no error, so a caller that cares about
// the difference has to check for the file itself.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Works on a connection of its own, which lets a test change a save file without going through the
// store.
void RunSql(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    // The message belongs to the caller. It is null when the statements succeeded, and
    // sqlite3_free accepts that.
    sqlite3_free(error);
    sqlite3_close(db);
}

// Gives the permission bits without the file type, and 0 when stat fails, which reads the same as
// a file with no permissions.
mode_t ModeOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return 0;
    return st.st_mode & 0777;
}

using Value = SaveStore::Entry;

// The three builders fill the member of their own type and leave the other two at zero or empty,
// in the order key, type, int, float, text.
Value Int(const std::string& key, int i) {
    return {key, Type::Int, i, 0.f, {}};
}
Value Float(const std::string& key, float f) {
    return {key, Type::Float, 0, f, {}};
}
Value Text(const std::string& key, const std::string& text) {
    return {key, Type::Text, 0, 0.f, text};
}

void Set(SaveStore& store, const Value& v) {
    switch (v.type) {
        case Type::Int:
            store.SetInt(v.key, v.i);
            break;
        case Type::Float:
            store.SetFloat(v.key, v.f);
            break;
        case Type::Text:
            store.SetString(v.key, v.text);
            break;
    }
}

// The key reads back with its own type and as the default with the two others.
void ExpectHolds(const SaveStore& store, const Value& v) {
    SCOPED_TRACE("key \"" + v.key + "\"");
    EXPECT_TRUE(store.HasKey(v.key));
    // Types are not converted: a key that holds the int 5 must read as 0.f through GetFloat, not
    // as 5.f.
    EXPECT_EQ(store.GetInt(v.key), v.type == Type::Int ? v.i : 0);
    EXPECT_EQ(store.GetFloat(v.key), v.type == Type::Float ? v.f : 0.f);
    EXPECT_EQ(store.GetString(v.key), v.type == Type::Text ? v.text : "");
}

// The getters answer alike for a missing key and a stored zero; HasKey is what tells them apart.
void ExpectAbsent(const SaveStore& store, const std::string& key) {
    SCOPED_TRACE("key \"" + key + "\"");
    EXPECT_FALSE(store.HasKey(key));
    EXPECT_EQ(store.GetInt(key), 0);
    EXPECT_EQ(store.GetFloat(key), 0.f);
    EXPECT_EQ(store.GetString(key), "");
}

// Gives the memory store the Open signature that the fixture calls; folder and log go unused. With
// persistent false the fixture skips the reopen step.
struct MemoryStore {
    static constexpr bool persistent = false;
    static std::unique_ptr<SaveStore> Open(const std::string&, engine::Log&) {
        return std::make_unique<engine::MemorySaveStore>();
    }
};

// The file name is fixed within the folder, so a second Open with the same folder reaches the same
// save.
struct SqliteStore {
    static constexpr bool persistent = true;
    static std::unique_ptr<SaveStore> Open(const std::string& dir, engine::Log& log) {
        return engine::SqliteSaveStore::Open(dir + "/save.db", log);
    }
};

// The contract every store keeps. The file-backed one must keep it after a reopen as well.
template <typename Store>
class SaveStoreContract : public ::testing::Test {
protected:
    // Done here and not in a constructor, because the ASSERT macros return from the function,
    // which a constructor does not allow.
    void SetUp() override {
        log.SetEcho(false);
        store = Store::Open(dir.path(), log);
        ASSERT_NE(store, nullptr);
    }
    // Runs the check now and, for a store that persists, again on a reopened store.
    void CheckNowAndAfterReopen(const std::function<void(const SaveStore&)>& check) {
        check(*store);
        if (!Store::persistent) return;
        // The old store has to go first. Assigning the new one directly would open the file a
        // second time while the first store still held it.
        store.reset();
        store = Store::Open(dir.path(), log);
        ASSERT_NE(store, nullptr);
        SCOPED_TRACE("after reopen");
        check(*store);
    }

    // Members are destroyed in reverse order: the store closes its file and may still write to the
    // log, and the folder is removed last.
    TempDir dir;
    engine::Log log;
    std::unique_ptr<SaveStore> store;
};

// No name generator: ctest's discovery names a typed case by its type only when gtest numbers it.
using Stores = ::testing::Types<MemoryStore, SqliteStore>;
TYPED_TEST_SUITE(SaveStoreContract, Stores);

TYPED_TEST(SaveStoreContract, AbsentKeysReadAsDefaults) {
    // this-> is needed in typed tests, because the base class depends on the template parameter
    // and its members are not found by their bare names.
    ExpectAbsent(*this->store, "Money");
    EXPECT_TRUE(this->store->All().empty());
}

TYPED_TEST(SaveStoreContract, ValuesReadBackOnlyWithTheirOwnType) {
    // The list holds both ends of the int range, a float below the smallest normal one (about
    // 1.2e-38), quotes and SQL in a text and in a key, UTF-8 bytes and a zero byte. WithNul states
    // its length of 3, as a string built from the bare literal would end after "a".
    const std::vector<Value> values = {
        Int("Money", INT_MAX),
        Int("Debt", INT_MIN),
        Int("Zero", 0),  // stored 0 is still a key
        Float("SwordLength", 2.1f),
        Float("Tiny", 1e-40f),
        Text("USRNM", "Zo\xc3\xab \"x\" '); DROP TABLE entries;--"),
        Text("Blank", ""),
        Text("WithNul", std::string("a\0b", 3)),
        Int("'); DELETE FROM entries;--", 7),
    };
    for (const Value& v : values) Set(*this->store, v);
    this->CheckNowAndAfterReopen([&](const SaveStore& store) {
        for (const Value& v : values) ExpectHolds(store, v);
        // The count shows that the SQL inside the strings neither removed entries nor added any.
        EXPECT_EQ(store.All().size(), values.size());
    });
}

TYPED_TEST(SaveStoreContract, SetReplacesAValueOfAnyType) {
    this->store->SetInt("ActAd", 5);
    this->store->SetString("ActAd", "five");
    ExpectHolds(*this->store, Text("ActAd", "five"));
    this->store->SetFloat("ActAd", 1.5f);
    this->store->SetInt("Money", 1);
    this->store->SetInt("Money", 2);
    this->CheckNowAndAfterReopen([](const SaveStore& store) {
        ExpectHolds(store, Float("ActAd", 1.5f));
        ExpectHolds(store, Int("Money", 2));
        // Five sets on two keys leave two entries: a new type takes the place of the old one and
        // is not stored beside it.
        EXPECT_EQ(store.All().size(), 2u);
    });
}

TYPED_TEST(SaveStoreContract, DeleteAllRemovesEveryKeyAndTheStoreGoesOn) {
    this->store->SetInt("Money", 100);
    this->store->SetFloat("SwordLength", 3.f);
    this->store->SetString("PrivateCode", "secret");
    this->store->DeleteAll();
    for (const char* key : {"Money", "SwordLength", "PrivateCode"}) ExpectAbsent(*this->store, key);
    // A write after the wipe shows that the store still takes keys. The reopen then shows that the
    // wipe itself reached the file.
    this->store->SetInt("NumberOfPortals", 1);
    this->CheckNowAndAfterReopen([](const SaveStore& store) {
        ExpectAbsent(store, "Money");
        ExpectHolds(store, Int("NumberOfPortals", 1));
        EXPECT_EQ(store.All().size(), 1u);
    });
}

TYPED_TEST(SaveStoreContract, AllListsEveryEntrySortedByKey) {
    this->store->SetInt("b", 1);
    this->store->SetInt("HighestStage10", 10);
    this->store->SetString("A", "text");
    this->store->SetInt("HighestStage2", 2);
    this->store->SetFloat("a", 0.5f);
    this->CheckNowAndAfterReopen([](const SaveStore& store) {
        std::vector<SaveStore::Entry> all = store.All();
        std::vector<std::string> keys;
        for (const auto& entry : all) keys.push_back(entry.key);
        // Byte order, not numeric or alphabetical: upper case comes before lower case, and
        // HighestStage10 before HighestStage2 because '1' is below '2'.
        EXPECT_EQ(keys, (std::vector<std::string>{"A", "HighestStage10", "HighestStage2", "a", "b"}));
        ASSERT_EQ(all.size(), 5u);
        EXPECT_EQ(all[0].type, Type::Text);
        EXPECT_EQ(all[0].text, "text");
        EXPECT_EQ(all[1].type, Type::Int);
        EXPECT_EQ(all[1].i, 10);
        EXPECT_EQ(all[3].type, Type::Float);
        EXPECT_EQ(all[3].f, 0.5f);
    });
}

// The store is not opened here, because many tests first put a file of their own at the path. dir
// is declared before path, which is built from it.
class SqliteSaveStoreTest : public ::testing::Test {
protected:
    SqliteSaveStoreTest() : path(dir.path() + "/save.db") { log.SetEcho(false); }

    std::unique_ptr<engine::SqliteSaveStore> Open() { return engine::SqliteSaveStore::Open(path, log); }

    // Looks for a part of a line, so tests can count how often something was said without fixing
    // the whole wording.
    std::vector<std::string> LinesContaining(const std::string& part) const {
        std::vector<std::string> found;
        for (const auto& line : log.Lines())
            if (line.find(part) != std::string::npos) found.push_back(line);
        return found;
    }

    // The moved-aside copies of the save file, without their write-ahead logs.
    std::vector<std::string> DamagedCopies() const {
        std::vector<std::string> copies;
        const std::string prefix = "save.db.damaged-";
        for (const auto& item : fs::directory_iterator(dir.path())) {
            std::string name = item.path().filename().string();
            if (name.rfind(prefix, 0) == 0 && !name.ends_with("-wal")) copies.push_back(item.path().string());
        }
        // A directory is listed in no particular order; sorting makes the result repeatable.
        std::sort(copies.begin(), copies.end());
        return copies;
    }

    TempDir dir;
    engine::Log log;
    std::string path;
};

TEST_F(SqliteSaveStoreTest, FilesAndNewFoldersAreOwnerOnlyWhateverTheUmask) {
    // A umask of 0 takes no bits away, so the modes found below are those the store set itself.
    // The mask belongs to the whole process and is put back after the loop.
    mode_t old = ::umask(0);
    const std::string nested = dir.path() + "/a/b/save.db";
    WriteFile(path, "");
    ::chmod(path.c_str(), 0666);  // an existing file is made private too
    for (const std::string& file : {nested, path}) {
        auto store = engine::SqliteSaveStore::Open(file, log);
        ASSERT_NE(store, nullptr);
        store->SetInt("Money", 1);
        // Checked while the store is open, since SQLite removes the log and the shared memory file
        // when the last connection closes cleanly.
        for (const std::string& name : {file, file + "-wal", file + "-shm"}) {
            EXPECT_TRUE(fs::exists(name)) << name;
            EXPECT_EQ(ModeOf(name), 0600u) << name;
        }
    }
    ::umask(old);
    EXPECT_EQ(ModeOf(dir.path() + "/a"), 0700u);
    EXPECT_EQ(ModeOf(dir.path() + "/a/b"), 0700u);
}

TEST_F(SqliteSaveStoreTest, CheckpointKeepsValuesAndEmptiesTheLog) {
    auto store = Open();
    ASSERT_NE(store, nullptr);
    for (int i = 0; i < 100; ++i) store->SetInt("Money", i);
    EXPECT_GT(fs::file_size(path + "-wal"), 0u);
    store->Checkpoint();
    // Folding the log in does not by itself shrink its file; a size of 0 shows that it was cut
    // back as well.
    EXPECT_EQ(fs::file_size(path + "-wal"), 0u);
    // A write after the checkpoint shows that the emptied log is taken into use again.
    store->SetInt("XP", 3);
    store.reset();
    store = Open();
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->GetInt("Money"), 99);
    EXPECT_EQ(store->GetInt("XP"), 3);
}

// How a save file at the path is prepared, whether the store must treat it as damaged, and the
// part of the one log line that reports the replacement.
struct FileCase {
    const char* name;
    std::function<void(const std::string& path)> make;
    bool damaged;
    const char* logged;
};

// gtest finds this by argument-dependent lookup. Without it a parameter would be printed as raw
// bytes.
void PrintTo(const FileCase& c, std::ostream* os) {
    *os << c.name;
}

// Makes a real save with the keys Key0 up to Key(keys - 1) and closes it on return. It logs to a
// log of its own, so the test's log stays empty for counting.
void MakeOwnStore(const std::string& path, int keys) {
    engine::Log log;
    log.SetEcho(false);
    auto store = engine::SqliteSaveStore::Open(path, log);
    ASSERT_NE(store, nullptr);
    for (int i = 0; i < keys; ++i) store->SetString("Key" + std::to_string(i), std::string(40, 'x'));
}

const FileCase kFileCases[] = {
    {"Garbage", [](const std::string& p) { WriteFile(p, std::string(5000, '\x5a') + "not a database"); },
     true, "damaged"},
    {"ForeignSchema",
     [](const std::string& p) {
         // A sound database of another program: SQLite can read it, so it has to be recognised by
         // its contents.
         RunSql(p, "CREATE TABLE scores (name TEXT, points INT); INSERT INTO scores VALUES ('a', 1)");
     },
     true, "damaged"},
    {"ForeignWithUnfoldedLog",
     [](const std::string& p) {
         // A copy taken while the other program had the file open: its last rows are only in the log.
         const std::string source = p + ".source";
         sqlite3* db = nullptr;
         ASSERT_EQ(sqlite3_open(source.c_str(), &db), SQLITE_OK);
         // Automatic checkpoints are off so that the new table and its row stay in the log.
         sqlite3_exec(db,
                      "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; CREATE TABLE t (x); INSERT INTO "
                      "t VALUES (1)",
                      nullptr, nullptr, nullptr);
         // Both files are copied while the connection is open, because closing the last one would
         // fold the log in and delete it. The log has to carry the new file's name plus "-wal", or
         // SQLite would not pair the two.
         fs::copy_file(source, p);
         fs::copy_file(source + "-wal", p + "-wal");
         sqlite3_close(db);
         fs::remove(source);
     },
     true, "damaged"},
    {"OwnFileWithoutItsTable",
     [](const std::string& p) {
         MakeOwnStore(p, 1);
         // The store made this file, but the table it keeps its entries in is gone under that
         // name.
         RunSql(p, "ALTER TABLE entries RENAME TO other");
     },
     true, "damaged"},
    {"Truncated",
     [](const std::string& p) {
         MakeOwnStore(p, 2000);
         // 2000 texts of 40 characters take at least 80000 bytes, so cutting the file to 8192
         // loses most of its pages.
         fs::resize_file(p, 8192);
     },
     true, "damaged"},
    // Nothing to move aside, but the player is told the file held no progress.
    {"Empty", [](const std::string& p) { WriteFile(p, ""); }, false, "is empty; started a new one"},
};

class SaveFileTest : public SqliteSaveStoreTest, public ::testing::WithParamInterface<FileCase> {};

TEST_P(SaveFileTest, UnusableFileIsReplacedWithALogLine) {
    GetParam().make(path);
    // Read before Open, since opening is what moves the file away.
    const std::string original = ReadFile(path);
    const bool hadLog = fs::exists(path + "-wal");
    const std::string originalLog = hadLog ? ReadFile(path + "-wal") : "";
    auto store = Open();
    ASSERT_NE(store, nullptr);
    EXPECT_TRUE(store->All().empty());

    const std::vector<std::string> copies = DamagedCopies();
    const std::vector<std::string> lines = LinesContaining(GetParam().logged);
    // One line in all and one that matches: the replacement is reported once and nothing else is
    // said.
    EXPECT_EQ(log.Lines().size(), 1u);
    ASSERT_EQ(lines.size(), 1u);
    // The space matters. The moved copy's name begins with the same path, so the bare path would
    // also be found inside that name.
    EXPECT_NE(lines[0].find(path + " "), std::string::npos) << lines[0];
    if (!GetParam().damaged) {
        EXPECT_TRUE(copies.empty());
    } else {
        ASSERT_EQ(copies.size(), 1u);
        // Moved as it was, its unfolded log beside it (compared without printing the bytes).
        EXPECT_TRUE(ReadFile(copies[0]) == original);
        if (hadLog) {
            EXPECT_TRUE(ReadFile(copies[0] + "-wal") == originalLog);
        }
        EXPECT_NE(lines[0].find(copies[0]), std::string::npos) << lines[0];
    }

    // The new store is a working one: it keeps values and is not damaged on the next open.
    store->SetInt("Money", 7);
    store.reset();
    // Cleared after closing, so the final check covers the second open alone.
    log.Clear();
    store = Open();
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->GetInt("Money"), 7);
    EXPECT_TRUE(log.Lines().empty());
}

// The case names become part of the test names, for which gtest takes letters and digits but no
// spaces.
INSTANTIATE_TEST_SUITE_P(Files, SaveFileTest, ::testing::ValuesIn(kFileCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SqliteSaveStoreTest, AnEarlierDamagedCopyIsNeverOverwritten) {
    // The rounds follow each other at once, so a copy's name that rested on the current second
    // alone could clash.
    for (const char* bytes : {"first garbage", "second garbage"}) {
        WriteFile(path, std::string(bytes) + std::string(2000, '!'));
        // The store returned here is destroyed at the end of the statement, so the next round
        // overwrites a closed file.
        ASSERT_NE(Open(), nullptr);
    }
    const std::vector<std::string> copies = DamagedCopies();
    ASSERT_EQ(copies.size(), 2u);
    std::vector<std::string> contents = {ReadFile(copies[0]).substr(0, 5), ReadFile(copies[1]).substr(0, 5)};
    // Which copy sorts first is not fixed, so the contents are sorted too. Five characters are
    // enough to tell them apart.
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (std::vector<std::string>{"first", "secon"}));
}

TEST_F(SqliteSaveStoreTest, UnusableFolderGivesNoStoreAndALogLine) {
    // A plain file stands where the folder should be. That makes opening fail for root as well,
    // with no need to change permissions.
    WriteFile(dir.path() + "/file", "x");
    EXPECT_EQ(engine::SqliteSaveStore::Open(dir.path() + "/file/save.db", log), nullptr);
    EXPECT_EQ(LinesContaining(dir.path() + "/file/save.db").size(), 1u);
}

// Another connection that holds the write lock, as a second program writing the file would.
class WriteLockHolder {
public:
    explicit WriteLockHolder(const std::string& path) {
        EXPECT_EQ(sqlite3_open(path.c_str(), &_db), SQLITE_OK);
        // IMMEDIATE takes the write lock at once; a plain BEGIN would hold nothing until its first
        // write.
        EXPECT_EQ(sqlite3_exec(_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    ~WriteLockHolder() { Release(); }
    // May be called early and again by the destructor; the null pointer marks the lock as
    // released. The rollback leaves the file as it was.
    void Release() {
        if (!_db) return;
        sqlite3_exec(_db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(_db);
        _db = nullptr;
    }

private:
    sqlite3* _db = nullptr;
};

TEST_F(SqliteSaveStoreTest, SetWaitsForAnotherWriterAndIsSaved) {
    auto store = Open();
    ASSERT_NE(store, nullptr);
    WriteLockHolder other(path);
    // Lets go of the lock after 200 ms, while SetInt below is waiting for it on the test's own
    // thread.
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        other.Release();
    });
    store->SetInt("Money", 5);
    // The thread uses other by reference and must have ended before that goes away; destroying an
    // unjoined thread would also end the program.
    release.join();
    EXPECT_TRUE(log.Lines().empty());
    store.reset();
    store = Open();
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->GetInt("Money"), 5);
}

TEST_F(SqliteSaveStoreTest, ChangesTheFileRefusesAreLoggedOnceKeptAndSavedLater) {
    auto store = Open();
    ASSERT_NE(store, nullptr);
    store->SetInt("Keep", 1);
    {
        // The lock is held to the end of this block, so the changes below cannot reach the file.
        // The store keeps them in memory and answers from there.
        WriteLockHolder other(path);
        store->SetInt("Money", 5);
        store->SetInt("Money", 6);
        store->DeleteAll();
        store->SetInt("XP", 2);
        EXPECT_EQ(store->GetInt("Money"), 0);
        EXPECT_EQ(store->GetInt("XP"), 2);
        // Four changes are refused, but one line is logged, and it names the first of them.
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_EQ(LinesContaining("cannot save Money").size(), 1u);
    }
    store->SetInt("Level", 3);  // the file takes writes again: everything kept goes in with it
    EXPECT_EQ(LinesContaining("takes writes again").size(), 1u);
    EXPECT_EQ(log.Lines().size(), 2u);
    store.reset();
    store = Open();
    ASSERT_NE(store, nullptr);
    // The kept changes must go in by their order: DeleteAll came after Keep and Money but before
    // XP, so the first two are gone and XP stays.
    EXPECT_FALSE(store->HasKey("Keep"));
    EXPECT_FALSE(store->HasKey("Money"));
    EXPECT_EQ(store->GetInt("XP"), 2);
    EXPECT_EQ(store->GetInt("Level"), 3);

    // Still refused when the game ends: said, not dropped silently.
    log.Clear();
    {
        WriteLockHolder other(path);
        store->SetInt("Money", 9);
        // Closed while the other connection still holds the lock, so the last attempt to save
        // fails too and the one pending change, Money, is reported as lost.
        store.reset();
    }
    EXPECT_EQ(LinesContaining("1 change could not be saved to " + path).size(), 1u);
    store = Open();
    ASSERT_NE(store, nullptr);
    EXPECT_FALSE(store->HasKey("Money"));
}

// Runs body in count child processes that start together; true when every child exited 0.
bool RunCopiesAtOnce(int count, const std::function<int(int copy)>& body) {
    // The pipe is a starting gate: the children block in read until the last write end is closed,
    // and then see the end of the file at nearly the same moment.
    int gate[2];
    if (::pipe(gate) != 0) return false;
    std::vector<pid_t> children;
    for (int copy = 0; copy < count; ++copy) {
        pid_t child = ::fork();
        // No more copies are started after a failed fork. Those already running are still released
        // and waited for, and the count below makes the result false.
        if (child < 0) break;
        // The child closes its own write end first, or its read would never see the end. It leaves
        // through _exit, which runs no destructors, so it does not remove the parent's temporary
        // folder.
        if (child == 0) {
            ::close(gate[1]);
            char go;
            const bool opened = ::read(gate[0], &go, 1) == 0;  // the parent closes the pipe to start them
            ::_exit(opened ? body(copy) : 100);
        }
        children.push_back(child);
    }
    ::close(gate[0]);
    ::close(gate[1]);
    bool ok = static_cast<int>(children.size()) == count;
    for (pid_t child : children) {
        int status = 0;
        // waitpid stands first and ok last, so that the remaining children are still waited for
        // after one has failed.
        ok = ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0 && ok;
        if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
            ADD_FAILURE() << "copy exited " << WEXITSTATUS(status);
    }
    return ok;
}

// Exit codes of a copy: 2 no store, 3 a change lost (said at close), 0 all saved. Waits that ran
// out on a busy machine are logged and the change kept for the next write: no failure as long as
// nothing is lost, which the callers check in the file itself. A copy that finds the file its twin
// has just created, still without a byte, says it is empty; no failure either.
int WriteKeys(const std::string& path, int copy, int keys) {
    engine::Log log;
    log.SetEcho(false);
    auto store = engine::SqliteSaveStore::Open(path, log);
    if (!store) {
        // A gtest failure inside a child would not reach the parent's result, so a copy prints to
        // stderr and answers with its exit code.
        for (const auto& line : log.Lines()) std::fprintf(stderr, "copy %d: %s\n", copy, line.c_str());
        return 2;
    }
    // The copy's number is part of the key, so copies do not overwrite one another and the entries
    // can be counted afterwards.
    for (int i = 0; i < keys; ++i) store->SetInt("Copy" + std::to_string(copy) + "-" + std::to_string(i), i);
    // Closing is the last chance to save kept changes and logs what is lost, so the lines are read
    // after it.
    store.reset();
    int result = 0;
    for (const auto& line : log.Lines()) {
        std::fprintf(stderr, "copy %d: %s\n", copy, line.c_str());
        if (line.find("could not be saved") != std::string::npos) result = 3;
    }
    return result;
}

TEST_F(SqliteSaveStoreTest, CopiesCreatingTheFileAtOnceShareOneTable) {
    // Repeated on fresh files, because a clash while creating one may not show in a single round.
    // Six copies write one key apiece; fewer than 6 entries would mean that a copy's write ended
    // up elsewhere or was replaced.
    for (int round = 0; round < 5; ++round) {
        const std::string file = dir.path() + "/round" + std::to_string(round) + ".db";
        ASSERT_TRUE(RunCopiesAtOnce(6, [&](int copy) { return WriteKeys(file, copy, 1); }))
            << "round " << round;
        auto store = engine::SqliteSaveStore::Open(file, log);
        ASSERT_NE(store, nullptr);
        EXPECT_EQ(store->All().size(), 6u) << "round " << round;
    }
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(SqliteSaveStoreTest, TwoCopiesWritingAtOnceLoseNothing) {
    constexpr int kKeys = 5000;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(RunCopiesAtOnce(2, [&](int copy) { return WriteKeys(path, copy, kKeys); }));
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    auto store = Open();
    ASSERT_NE(store, nullptr);
    int missing = 0;
    for (int copy = 0; copy < 2; ++copy)
        for (int i = 0; i < kKeys; ++i)
            if (store->GetInt("Copy" + std::to_string(copy) + "-" + std::to_string(i)) != i) ++missing;
    EXPECT_EQ(missing, 0) << "of " << 2 * kKeys << " sets";
    // The time goes into the test report and is not checked, as it depends on the machine.
    RecordProperty("two_copies_ms", static_cast<int>(ms.count()));
}

// Root passes every permission check; without these capabilities the file modes apply to it as to
// a player. Capabilities belong to the thread, so only the test's own thread loses them, and they
// stay permitted, so they are raised again at the end.
class FileModesApply {
public:
    FileModesApply() {
        // File modes already bind an ordinary user, so there is nothing to lower.
        if (::geteuid() != 0) return;
        // This version of the interface splits the capability sets into two 32-bit words, hence
        // the arrays of two.
        _header.version = _LINUX_CAPABILITY_VERSION_3;
        if (::syscall(SYS_capget, &_header, _saved) != 0) return;
        __user_cap_data_struct lowered[2] = {_saved[0], _saved[1]};
        // Both capability numbers are below 32, so their bits are in the first word.
        lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        // The header's pid is still 0, which stands for the calling thread.
        _lowered = ::syscall(SYS_capset, &_header, lowered) == 0;
    }
    ~FileModesApply() {
        if (_lowered) ::syscall(SYS_capset, &_header, _saved);
    }
    FileModesApply(const FileModesApply&) = delete;
    FileModesApply& operator=(const FileModesApply&) = delete;
    // False when running as root and the capabilities could not be dropped.
    bool active() const { return ::geteuid() != 0 || _lowered; }

private:
    __user_cap_header_struct _header{};
    __user_cap_data_struct _saved[2]{};
    bool _lowered = false;
};

// A save with no log beside it in a folder that cannot be written.
void MakeStoreInReadOnlyFolder(const std::string& p) {
    MakeOwnStore(p, 3);
    // Removes the two files if they are there; a missing one is no error. This has to come before
    // the chmod, since deleting a file needs write permission on its folder.
    fs::remove(p + "-wal");
    fs::remove(p + "-shm");
    ::chmod(fs::path(p).parent_path().c_str(), 0555);
}

struct LockedFileCase {
    const char* name;
    std::function<void(const std::string& path)> make;
    mode_t mode;
    bool opens;  // read-only with its values, else no store
    const char* logged;
};

void PrintTo(const LockedFileCase& c, std::ostream* os) {
    *os << c.name;
}

// The two folder cases share a maker and differ in the file's own mode, 0444 or 0600. The log has
// to tell a file that cannot be written from a folder that cannot.
const LockedFileCase kLockedFiles[] = {
    {"ReadOnly", [](const std::string& p) { MakeOwnStore(p, 3); }, 0444, true, "cannot be written"},
    {"ReadOnlyAndDamaged", [](const std::string& p) { WriteFile(p, std::string(5000, 'z')); }, 0444, false,
     "is damaged"},
    {"Unreadable", [](const std::string& p) { MakeOwnStore(p, 3); }, 0000, false, "cannot be read"},
    // A copy on a read-only medium: no log beside it, and none can be made.
    {"ReadOnlyFolderWithoutLog", MakeStoreInReadOnlyFolder, 0444, true, "cannot be written"},
    // The file itself may be written, its folder not: the log and shared memory cannot be made.
    {"WritableFileInReadOnlyFolderWithoutLog", MakeStoreInReadOnlyFolder, 0600, true,
     "its folder cannot be written"},
};

class LockedFileTest : public SqliteSaveStoreTest, public ::testing::WithParamInterface<LockedFileCase> {};

// A file the player may not write is not damaged: it is read as it is and never moved.
TEST_P(LockedFileTest, IsNeverMovedAndNotWritten) {
    const LockedFileCase& c = GetParam();
    c.make(path);
    ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
    // Read outside the scope below, where root still has its full rights and can read even a file
    // of mode 0000.
    const std::string before = ReadFile(path);
    {
        // Has to come before the store: it must be in force when the file is opened, and the
        // store, destroyed first, closes under the same limits.
        FileModesApply modes;
        ASSERT_TRUE(modes.active());
        auto store = Open();
        ASSERT_EQ(LinesContaining(c.logged).size(), 1u);
        EXPECT_NE(LinesContaining(c.logged)[0].find(path), std::string::npos);
        if (c.opens) {
            ASSERT_NE(store, nullptr);
            EXPECT_TRUE(store->readOnly());
            EXPECT_EQ(store->All().size(), 3u);
            EXPECT_EQ(store->GetString("Key0"), std::string(40, 'x'));
            store->SetInt("Money", 1);
            store->SetInt("Money", 2);
            store->DeleteAll();
            store->SetInt("XP", 4);
            EXPECT_EQ(store->GetInt("XP"), 4);  // the game goes on with its values
            EXPECT_EQ(LinesContaining("not saving Money").size(), 1u);
            // One line from opening and one for the first change that was not saved. The three
            // changes after it add nothing.
            EXPECT_EQ(log.Lines().size(), 2u);
        } else {
            EXPECT_EQ(store, nullptr);
            EXPECT_EQ(log.Lines().size(), 1u);
        }
    }
    ::chmod(dir.path().c_str(), 0700);
    // These hold whether or not the store opened: no copy set aside, the same mode and the same
    // bytes.
    EXPECT_TRUE(DamagedCopies().empty());
    EXPECT_EQ(ModeOf(path), c.mode);
    EXPECT_TRUE(ReadFile(path) == before);
}

INSTANTIATE_TEST_SUITE_P(Files, LockedFileTest, ::testing::ValuesIn(kLockedFiles),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SqliteSaveStoreTest, EveryAcknowledgedWriteSurvivesAKill) {
    // The child sends an index after SetInt has returned for it, so an index that arrives here
    // stands for a write the store had accepted.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(fds[0]);
        engine::Log childLog;
        childLog.SetEcho(false);
        auto store = engine::SqliteSaveStore::Open(path, childLog);
        if (!store) ::_exit(2);
        // Far more rounds than it should get through, so the kill lands in the middle of the
        // burst. If the loop ended first, the check for a signal below would fail.
        for (int i = 0; i < 10'000'000; ++i) {
            store->SetInt("Burst" + std::to_string(i), i);
            store->SetInt("Last", i);
            if (::write(fds[1], &i, sizeof i) != sizeof i) ::_exit(3);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    std::vector<int> acked;
    int index = 0;
    // The parent has closed its own write end, so read returns 0 if the child dies early and the
    // loop ends instead of waiting forever.
    while (acked.size() < 2000 && ::read(fds[0], &index, sizeof index) == sizeof index)
        acked.push_back(index);
    ::kill(child, SIGKILL);
    // Acknowledgements already in the pipe count as well.
    while (::read(fds[0], &index, sizeof index) == sizeof index) acked.push_back(index);
    ::close(fds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the burst ended before the kill, status " << status;
    ASSERT_GE(acked.size(), 2000u);

    auto store = Open();
    ASSERT_NE(store, nullptr);
    // A kill in the middle of a write must leave a file that opens as intact, not one that is set
    // aside.
    EXPECT_TRUE(LinesContaining("damaged").empty());
    int missing = 0;
    for (int i : acked) {
        const std::string key = "Burst" + std::to_string(i);
        if (!store->HasKey(key) || store->GetInt(key) != i) ++missing;
    }
    EXPECT_EQ(missing, 0) << "of " << acked.size() << " acknowledged writes";
    // At least, not equal: the child may have stored further values between its last
    // acknowledgement and the kill.
    EXPECT_GE(store->GetInt("Last"), acked.back());
}

// Sets environment variables for one scope and puts the old values back.
class ScopedEnv {
public:
    // A null value removes the variable. The old value is copied before the change, as setenv may
    // invalidate what getenv returned; nullopt records that the variable was not set at all, which
    // differs from being empty.
    void Set(const char* name, const char* value) {
        const char* old = std::getenv(name);
        _saved.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv() {
        // Undone in reverse, so that for a name set twice the value from before the first Set is
        // put back last.
        for (auto it = _saved.rbegin(); it != _saved.rend(); ++it) {
            if (it->second)
                ::setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                ::unsetenv(it->first.c_str());
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> _saved;
};

TEST(DefaultDataDir, FollowsXdgThenHomeThenTheAccountsHome) {
    struct Case {
        const char* xdg;
        const char* home;
        std::string expected;
    };
    // Without HOME, ~ is the home folder of the user's account.
    const passwd* account = getpwuid(getuid());
    ASSERT_NE(account, nullptr);
    // Copied at once, because getpwuid returns storage that a later call may overwrite.
    const std::string accountDir = std::string(account->pw_dir) + "/.local/share/tollivar";
    // An absolute XDG_DATA_HOME wins. Unset, empty or relative, it gives way to HOME, and an unset
    // or empty HOME gives way to the account's folder.
    const Case cases[] = {
        {"/xdg", "/home/p", "/xdg/tollivar"},
        {nullptr, "/home/p", "/home/p/.local/share/tollivar"},
        {"", "/home/p", "/home/p/.local/share/tollivar"},
        {"relative", "/home/p", "/home/p/.local/share/tollivar"},
        {nullptr, nullptr, accountDir},
        {nullptr, "", accountDir},
    };
    for (const Case& c : cases) {
        // A new object for each case puts both variables back before the next one begins.
        ScopedEnv env;
        env.Set("XDG_DATA_HOME", c.xdg);
        env.Set("HOME", c.home);
        EXPECT_EQ(engine::DefaultDataDir(), c.expected)
            << "XDG_DATA_HOME=" << (c.xdg ? c.xdg : "(unset)") << " HOME=" << (c.home ? c.home : "(unset)");
        EXPECT_EQ(engine::DefaultBackendDataDir(), c.expected + "/backend");
    }
    // No home folder at all: no guess.
    EXPECT_EQ(engine::DataDirFor(nullptr, nullptr), "");
    // A relative XDG path is not used even as a last resort, as it would depend on the current
    // folder.
    EXPECT_EQ(engine::DataDirFor("relative", ""), "");
}

}  // namespace
