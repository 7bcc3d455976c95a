#pragma once

#include <memory>
#include <string>

#include "support/HeldProcess.h"

namespace tests {

// A throwaway PostgreSQL cluster on a free loopback port (tests/support/pg-cluster.sh): stopped
// and removed when this ends, and also when the test process dies, since the script stops it once
// its standard input closes.
class PostgresCluster {
public:
    // A fresh cluster, or with a port a streaming replica of the cluster there.
    explicit PostgresCluster(int primaryPort = 0);
    ~PostgresCluster();
    PostgresCluster(const PostgresCluster&) = delete;
    PostgresCluster& operator=(const PostgresCluster&) = delete;

    bool ok() const { return _port > 0; }
    const std::string& error() const { return _error; }
    int port() const { return _port; }
    std::string uri(const std::string& database = "postgres") const;
    // Runs SQL over libpq: the first value of the first row, "" for none, or "ERROR: ..." text.
    std::string Query(const std::string& sql, const std::string& database = "postgres") const;

private:
    void Start(const char* mode, int fromPort);

    int _port = 0;
    std::unique_ptr<HeldProcess> _script;
    std::string _error;
};

}  // namespace tests
