// The backend's store, the same cases on SQLite and on a throwaway PostgreSQL cluster.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BackendStore.h"
#include "support/PostgresCluster.h"
#include "support/TempDir.h"

namespace {

using backend::BackendStore;

// The test parameter picks the engine. Each case opens its store on a fresh SQLite file or on a
// new database in one PostgreSQL cluster, which the cases share through a static pointer.
class BackendStoreTest : public ::testing::TestWithParam<std::string> {
protected:
    // PostgresStoreTest inherits this and the same static pointer, so whichever suite runs next
    // finds it null and its SetUp starts a new cluster.
    static void TearDownTestSuite() { _cluster.reset(); }

    bool postgres() const { return GetParam() == "postgres"; }

    void SetUp() override {
        if (postgres()) {
            // Started by the first PostgreSQL case, so a run of SQLite cases alone starts none. If
            // it did not come up, the assertion below ends SetUp and the case's body is not run.
            if (!_cluster) _cluster = std::make_unique<tests::PostgresCluster>();
            ASSERT_TRUE(_cluster->ok()) << _cluster->error();
            // A database of its own for each case.
            const std::string name = "store" + std::to_string(++_databases);
            ASSERT_EQ(_cluster->Query("CREATE DATABASE " + name), "");
            location.db = _cluster->uri(name);
        } else {
            location.db = _dir.File("backend.db");
        }
        // The database is still empty here, so Open has to create the schema that the cases use at
        // once.
        store = BackendStore::Open(location);
    }

    // Runs SQL beside the store, in the case's own database: the name is what follows the last
    // slash of the URI, such as "store3". Only for PostgreSQL cases, since SetUp starts no cluster
    // for the others.
    std::string Query(const std::string& sql) const {
        return _cluster->Query(sql, location.db.substr(location.db.rfind('/') + 1));
    }

    BackendStore::Location location;
    std::unique_ptr<BackendStore> store;
    static std::unique_ptr<tests::PostgresCluster> _cluster;

private:
    tests::TempDir _dir;
    // Never reset, not even with a new cluster, so the names store1, store2 and so on do not
    // repeat within a run.
    static int _databases;
};

std::unique_ptr<tests::PostgresCluster> BackendStoreTest::_cluster;
int BackendStoreTest::_databases = 0;

// The name mixes quotes, a backslash, SQL and multi-byte letters: it must be kept as plain data
// and found again byte for byte.
TEST_P(BackendStoreTest, RegistersANameOnceAndFindsItByTheExactName) {
    const std::string name = "Zoë \"the\" \\ ' ; DROP TABLE users; -- 名前";
    auto code = store->InsertUser(name);
    ASSERT_TRUE(code);
    EXPECT_EQ(code->size(), 32u);
    // A name already taken gives an empty result, not an exception.
    EXPECT_FALSE(store->InsertUser(name));
    auto other = store->InsertUser("second");
    ASSERT_TRUE(other);
    EXPECT_NE(*other, *code);

    auto id = store->FindId(name);
    ASSERT_TRUE(id);
    EXPECT_NE(store->FindId("second"), id);
    // Each of these would match if the lookup folded case, matched prefixes or ignored trailing
    // blanks.
    for (const char* near : {"zoë \"the\" \\ ' ; DROP TABLE users; -- 名前", "Zoë", "", "second "})
        EXPECT_FALSE(store->FindId(near)) << near;
    // A new user is shown by default. An unknown name gives an empty result, which differs from
    // the 0 of a hidden user.
    EXPECT_EQ(store->ShowHighscore(name), 1);
    EXPECT_FALSE(store->ShowHighscore("nobody"));
}

TEST_P(BackendStoreTest, ChangesReachOnlyTheUserTheyName) {
    const std::string code = *store->InsertUser("a");
    const std::string otherCode = *store->InsertUser("b");
    const long long id = *store->FindId("a");
    // The database holds only the two users above, so this id belongs to nobody.
    const long long missing = id + 1000;

    EXPECT_TRUE(store->SetHighscore(id, "a", 50));
    // The id and the name must belong to the same row: the id of "a" with the name "b" changes
    // nothing.
    EXPECT_FALSE(store->SetHighscore(id, "b", 60));
    EXPECT_FALSE(store->SetHighscore(missing, "a", 60));
    EXPECT_TRUE(store->SetShowHighscore(id, false));
    EXPECT_EQ(store->ShowHighscore("a"), 0);
    EXPECT_FALSE(store->SetShowHighscore(missing, true));
    EXPECT_TRUE(store->SetGems(id, 9));
    EXPECT_FALSE(store->SetGems(missing, 9));
    EXPECT_TRUE(store->Touch(id));
    EXPECT_FALSE(store->Touch(missing));

    // Another user's valid code, no code, and the right code without its first character: the code
    // must match whole and belong to this id.
    for (const std::string& wrong : {otherCode, std::string(), code.substr(1)}) {
        EXPECT_FALSE(store->SetConsent(id, wrong, false));
        EXPECT_FALSE(store->Delete(id, wrong));
    }
    EXPECT_TRUE(store->SetConsent(id, code, false));
    EXPECT_TRUE(store->Delete(id, code));
    // The code was right a moment ago, but the row is gone, so the second delete reports false.
    EXPECT_FALSE(store->Delete(id, code));
    EXPECT_FALSE(store->FindId("a"));
    EXPECT_TRUE(store->FindId("b"));
    // A name set free again gets a new id.
    ASSERT_TRUE(store->InsertUser("a"));
    // SetGems, SetShowHighscore and Touch take the id alone, so a reused id would let a holder of
    // the old one change the new account.
    EXPECT_NE(store->FindId("a"), id);
}

TEST_P(BackendStoreTest, TheListHasTheBestShownConsentingPlayersTiesByRegistration) {
    struct Player {
        const char* name;
        long long score;
        bool show;
        bool consent;
    };
    // The two players to be left out have the highest scores, so a lost filter would put them
    // first. p2 and p3 tie at 30 to show the order of registration, and p4 is below zero to show
    // that negative scores are listed.
    const Player players[] = {
        {"p1", 10, true, true},      {"p2", 30, true, true},    {"p3", 30, true, true},
        {"hidden", 99, false, true}, {"gone", 98, true, false}, {"p4", -5, true, true},
        {"p5", 20, true, true},
    };
    for (const Player& p : players) {
        const std::string code = *store->InsertUser(p.name);
        const long long id = *store->FindId(p.name);
        ASSERT_TRUE(store->SetHighscore(id, p.name, p.score));
        // The setter runs only for a player who is to be hidden; the others rely on the defaults
        // of a new user, shown and consenting.
        ASSERT_TRUE(p.show || store->SetShowHighscore(id, false));
        ASSERT_TRUE(p.consent || store->SetConsent(id, code, false));
    }
    auto list = store->Highscores(100);
    std::vector<std::string> names;
    for (const auto& score : list) names.push_back(score.name + "=" + std::to_string(score.score));
    EXPECT_EQ(names, (std::vector<std::string>{"p2=30", "p3=30", "p5=20", "p1=10", "p4=-5"}));
    EXPECT_EQ(store->Highscores(2).size(), 2u);
}

// Two stores on one database stand for two backend processes, each with its pool.
TEST_P(BackendStoreTest, OneNameRegisteredAtOnceEverywhereHasOneWinner) {
    // The first store already made the schema, so Open must also accept a database that has it.
    auto second = BackendStore::Open(location);
    constexpr int kNames = 12;
    constexpr int kThreads = 8;
    std::vector<std::atomic<int>> wins(kNames);
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    // Even threads use the first store and odd ones the second, four each. All walk the names in
    // the same order, so they collide on each: 96 attempts for 12 wins.
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            BackendStore& mine = t % 2 ? *second : *store;
            for (int n = 0; n < kNames; ++n) {
                // An exception leaving a thread would end the whole process, so it is counted
                // instead. Losing the race must show as an empty result, never as a database
                // error.
                try {
                    if (mine.InsertUser("racer" + std::to_string(n))) ++wins[static_cast<size_t>(n)];
                } catch (const std::exception&) {
                    ++failures;
                }
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(failures.load(), 0);
    for (int n = 0; n < kNames; ++n) EXPECT_EQ(wins[static_cast<size_t>(n)].load(), 1) << "racer" << n;
    // Both see one user per name with one id.
    for (int n = 0; n < kNames; ++n)
        EXPECT_EQ(store->FindId("racer" + std::to_string(n)), second->FindId("racer" + std::to_string(n)));
}

TEST_P(BackendStoreTest, TheListIsReadOffItsIndex) {
    if (postgres()) {
        // Here the index definition is checked, not a query plan. PostgreSQL prints it in its own
        // normal form, hence the added parentheses.
        EXPECT_NE(Query("SELECT indexdef FROM pg_indexes WHERE indexname = 'users_highscores'")
                      .find("(highscore DESC, id) WHERE ((show_highscore = 1) AND (consent = 1))"),
                  std::string::npos);
        return;
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(location.db.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* plan = nullptr;
    // The statement is spelled out here, so it speaks for Highscores only while the store's own
    // query reads alike.
    ASSERT_EQ(sqlite3_prepare_v2(
                  db,
                  "EXPLAIN QUERY PLAN SELECT name, highscore FROM users WHERE show_highscore = 1 AND "
                  "consent = 1 ORDER BY highscore DESC, id ASC LIMIT 100",
                  -1, &plan, nullptr),
              SQLITE_OK);
    std::string steps;
    // Column 3 of each plan row is the readable description of the step.
    while (sqlite3_step(plan) == SQLITE_ROW)
        steps += std::string(reinterpret_cast<const char*>(sqlite3_column_text(plan, 3))) + ";";
    sqlite3_finalize(plan);
    sqlite3_close(db);
    EXPECT_NE(steps.find("USING INDEX users_highscores"), std::string::npos) << steps;
    // SQLite names this step when it must sort. Without it the rows come in index order, and the
    // LIMIT can stop the scan early.
    EXPECT_EQ(steps.find("TEMP B-TREE"), std::string::npos) << "the list sorts: " << steps;
}

// The server ends every connection of the pool (a restart, a failover): reads and updates go on
// over new ones; a registration cut off is not repeated, since it may have run.
class PostgresStoreTest : public BackendStoreTest {};

TEST_P(PostgresStoreTest, ConnectionsTheServerEndsAreReplaced) {
    ASSERT_TRUE(store->InsertUser("kept"));
    const long long id = *store->FindId("kept");
    // The filter finds the pool by its application name and spares the connection that runs this
    // query. A count of "0" would mean nothing was cut and the checks below prove nothing.
    const std::string ended = Query(
        "SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity WHERE application_name = "
        "'tollivar-backend' AND pid <> pg_backend_pid()");
    ASSERT_NE(ended, "0") << ended;
    EXPECT_EQ(store->FindId("kept"), id);
    EXPECT_TRUE(store->SetHighscore(id, "kept", 5));
    EXPECT_EQ(store->Highscores(10).size(), 1u);
    // Cut a second time, because the calls above have already put a working connection in place.
    Query(
        "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE application_name = 'tollivar-backend'");
    // The broken connection fails this one registration and is dropped; the next one is fresh.
    bool registered = false;
    try {
        registered = store->InsertUser("after").has_value();
    } catch (const std::runtime_error&) {
    }
    // The second attempt runs only if the first threw or returned nothing; after a success it
    // would be refused as a duplicate.
    EXPECT_TRUE(registered || store->InsertUser("after"));
    EXPECT_TRUE(store->FindId("after"));
}

INSTANTIATE_TEST_SUITE_P(Stores, BackendStoreTest, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return info.param; });
// Only the derived suite's own case runs here; those of BackendStoreTest are not repeated.
INSTANTIATE_TEST_SUITE_P(Stores, PostgresStoreTest, ::testing::Values("postgres"),
                         [](const auto& info) { return info.param; });

// A database file of the version before the index opens, keeps its users and gains the index.
TEST(BackendStoreUpgrade, AnOlderFileGainsTheIndex) {
    tests::TempDir dir;
    const std::string path = dir.File("old.db");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // The table has the columns but no users_highscores index. The row takes the defaults for
    // showing and consent, so it belongs in the list.
    ASSERT_EQ(sqlite3_exec(
                  db,
                  "CREATE TABLE users (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL UNIQUE, "
                  "code_hash BLOB NOT NULL, highscore INTEGER NOT NULL DEFAULT 0, show_highscore INTEGER "
                  "NOT NULL DEFAULT 1, gems INTEGER NOT NULL DEFAULT 0, consent INTEGER NOT NULL DEFAULT 1, "
                  "last_connection INTEGER NOT NULL DEFAULT 0);"
                  "INSERT INTO users (name, code_hash, highscore) VALUES ('old', x'00', 7);",
                  nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);

    auto store = BackendStore::Open({path, "", 2});
    ASSERT_EQ(store->Highscores(10).size(), 1u);
    EXPECT_EQ(store->Highscores(10)[0].name, "old");
    EXPECT_FALSE(store->InsertUser("old"));
    // Closes the store before the file is inspected directly.
    store.reset();

    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* found = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT sql FROM sqlite_master WHERE name = 'users_highscores'", -1,
                                 &found, nullptr),
              SQLITE_OK);
    // A row here means that Open created the index. SQLite keeps the statement's text as it was
    // written, so the condition has no added parentheses.
    ASSERT_EQ(sqlite3_step(found), SQLITE_ROW);
    EXPECT_NE(std::string(reinterpret_cast<const char*>(sqlite3_column_text(found, 0)))
                  .find("WHERE show_highscore = 1 AND consent = 1"),
              std::string::npos);
    sqlite3_finalize(found);
    sqlite3_close(db);
}

// Open reports failure by throwing, before any store is handed out. SQLite can create a file but
// not the folders leading to it.
TEST(BackendStoreOpen, WrongLocationsAreRefusedAtOnce) {
    tests::TempDir dir;
    EXPECT_THROW(BackendStore::Open({dir.File("no/such/folder/x.db"), "", 1}), std::runtime_error);
    EXPECT_THROW(BackendStore::Open({dir.File("x.db"), "postgresql://127.0.0.1:1/x", 1}), std::runtime_error);
    // Nothing listens on port 1.
    EXPECT_THROW(BackendStore::Open({"postgresql://postgres@127.0.0.1:1/postgres?connect_timeout=2", "", 1}),
                 std::runtime_error);
}

}  // namespace
