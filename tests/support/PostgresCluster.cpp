/*
 * Brings up a database server through a shell script held by a HeldProcess, and runs single
 * queries against it. Start makes a folder, picks a port, launches the script and waits for it to
 * print "ready"; only then are _script and _port set, so ok() stays false after a failure. Query
 * opens a connection of its own for each call, so session settings don't carry over to the next.
 */
#include "support/PostgresCluster.h"

#include <libpq-fe.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <vector>

namespace tests {

PostgresCluster::PostgresCluster(int primaryPort) {
    Start(primaryPort > 0 ? "replica" : "primary", primaryPort);
}

void PostgresCluster::Start(const char* mode, int fromPort) {
    // A port taken between our look and the server's bind: try another.
    for (int attempt = 0; attempt < 3 && _port == 0; ++attempt) {
        // mkdtemp replaces the X's in place, so dir holds the real name afterwards, and each
        // attempt gets a new folder.
        std::string dir = (std::filesystem::temp_directory_path() / "tollivar-pg-XXXXXX").string();
        if (!::mkdtemp(dir.data())) {
            _error = "mkdtemp failed";
            return;
        }
        const int port = HeldProcess::FreePort();
        // If "ready" doesn't come, this object is destroyed at the end of the round, which closes
        // the script's input and waits for it before the next attempt.
        auto script = std::make_unique<HeldProcess>(
            std::vector<std::string>{"/bin/sh", TOLLIVAR_SOURCE_DIR "/tests/support/pg-cluster.sh", dir,
                                     std::to_string(port), mode, std::to_string(fromPort)},
            false);
        // initdb, or a base backup, and the start: some seconds on a busy machine.
        if (script->started() && script->ReadLine(std::chrono::seconds(90)) == "ready") {
            _script = std::move(script);
            _port = port;
            return;
        }
        _error = "the cluster did not start (its reasons are on stderr)";
    }
}

PostgresCluster::~PostgresCluster() = default;  // the script's trap stops the server, removes the folder

std::string PostgresCluster::uri(const std::string& database) const {
    return "postgresql://postgres@127.0.0.1:" + std::to_string(_port) + "/" + database;
}

std::string PostgresCluster::Query(const std::string& sql, const std::string& database) const {
    PGconn* connection = PQconnectdb(uri(database).c_str());
    std::string answer;
    if (PQstatus(connection) != CONNECTION_OK) {
        answer = std::string("ERROR: ") + PQerrorMessage(connection);
    } else {
        PGresult* result = PQexec(connection, sql.c_str());
        const auto status = PQresultStatus(result);
        // A NULL value also reads as "", so it looks the same as a result without rows.
        if (status == PGRES_TUPLES_OK && PQntuples(result) > 0 && PQnfields(result) > 0) {
            answer = PQgetvalue(result, 0, 0);
        } else if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
            answer = std::string("ERROR: ") + PQresultErrorMessage(result);
        }
        PQclear(result);
    }
    // Needed after a failed connection too; the error text belongs to the connection, so it was
    // copied into answer before this.
    PQfinish(connection);
    return answer;
}

}  // namespace tests
