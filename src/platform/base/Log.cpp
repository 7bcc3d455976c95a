/*
 * Keeps each log line in memory and copies it to stderr and an optional file.
 */
#include "platform/base/Log.h"

#include <algorithm>

namespace engine {

Log::~Log() {
    if (_file) std::fclose(_file);
}

void Log::Write(const std::string& line) {
    _lines.push_back(line);
    if (_echo) std::fprintf(stderr, "%s\n", line.c_str());
    // Flushed line by line, so what was logged before a crash is already in the file.
    if (_file) {
        std::fprintf(_file, "%s\n", line.c_str());
        std::fflush(_file);
    }
}

bool Log::Contains(const std::string& line) const {
    return std::find(_lines.begin(), _lines.end(), line) != _lines.end();
}

bool Log::OpenFile(const std::string& path) {
    // An earlier file is closed first; if the new one fails to open, logging goes on without a
    // file.
    if (_file) std::fclose(_file);
    _file = std::fopen(path.c_str(), "a");
    return _file != nullptr;
}

}  // namespace engine
