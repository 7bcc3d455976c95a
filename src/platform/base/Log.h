#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace engine {

// The debug log: plain lines, echoed to stderr and the run's log file, kept in memory so that
// tests and the scenario runner can look at them.
class Log {
public:
    Log() = default;
    ~Log();
    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;

    void Write(const std::string& line);

    // Lines written since the last Clear.
    const std::vector<std::string>& Lines() const { return _lines; }
    bool Contains(const std::string& line) const;
    void Clear() { _lines.clear(); }

    void SetEcho(bool echo) { _echo = echo; }
    // Appends every line to this file as well; false when it cannot be opened.
    bool OpenFile(const std::string& path);

private:
    std::vector<std::string> _lines;
    bool _echo = true;
    std::FILE* _file = nullptr;
};

}  // namespace engine
