#include "platform/base/Files.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace engine {

namespace fs = std::filesystem;

std::vector<TextFile> ReadJsonFiles(const std::string& directory) {
    std::vector<TextFile> out;
    std::error_code ec;
    if (!fs::is_directory(directory, ec)) return out;
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(directory, ec))
        if (e.path().extension() == ".json") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    for (const auto& f : files) {
        std::ifstream in(f);
        std::stringstream ss;
        ss << in.rdbuf();
        out.push_back({f.stem().string(), f.filename().string(), ss.str()});
    }
    return out;
}

}  // namespace engine
