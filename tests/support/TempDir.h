#pragma once

#include <string>

namespace tests {

// A fresh folder below the system's temp folder, removed with everything in it on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return _path; }
    std::string File(const std::string& name) const { return _path + "/" + name; }

private:
    std::string _path;
};

}  // namespace tests
