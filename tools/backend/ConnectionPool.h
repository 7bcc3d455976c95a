#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace backend {

// A fixed set of database connections shared by the server's threads: a thread borrows one for a
// statement and gives it back; when all are out it waits. A connection found broken is made anew
// on its next use.
template <typename Connection>
class ConnectionPool {
public:
    using Factory = std::function<std::unique_ptr<Connection>()>;

    // With openFirst, opens one connection at once, so that a wrong location fails at start; the
    // others open on first use.
    ConnectionPool(int size, Factory factory, bool openFirst = true) : _factory(std::move(factory)) {
        _free.resize(static_cast<size_t>(size > 0 ? size : 1));
        if (openFirst) _free[0] = _factory();
    }

    class Lease {
    public:
        Lease(ConnectionPool& pool, std::unique_ptr<Connection> connection)
            : _pool(pool), _connection(std::move(connection)) {}
        ~Lease() { _pool.Return(std::move(_connection)); }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        Connection& operator*() { return *_connection; }
        Connection* operator->() { return _connection.get(); }
        // Dropped instead of returned: the next borrower opens a fresh one.
        void Discard() { _connection.reset(); }

    private:
        ConnectionPool& _pool;
        std::unique_ptr<Connection> _connection;
    };

    Lease Borrow() {
        std::unique_ptr<Connection> connection;
        {
            std::unique_lock lock(_mutex);
            _returned.wait(lock, [this] { return !_free.empty(); });
            connection = std::move(_free.back());
            _free.pop_back();
        }
        if (!connection) {
            try {
                connection = _factory();
            } catch (...) {
                Return(nullptr);
                throw;
            }
        }
        return Lease(*this, std::move(connection));
    }

private:
    void Return(std::unique_ptr<Connection> connection) {
        {
            std::lock_guard lock(_mutex);
            _free.push_back(std::move(connection));
        }
        _returned.notify_one();
    }

    Factory _factory;
    std::mutex _mutex;
    std::condition_variable _returned;
    std::vector<std::unique_ptr<Connection>> _free;  // null: to be opened
};

}  // namespace backend
