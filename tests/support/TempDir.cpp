/*
 * Creates a uniquely named folder, whose final name mkdtemp writes into the pattern itself, and
 * deletes it again.
 */
#include "support/TempDir.h"

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>

namespace tests {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tollivar-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    _path = pattern;
}

TempDir::~TempDir() {
    // With an error code, a failed removal doesn't throw out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(_path, ignored);
}

}  // namespace tests
