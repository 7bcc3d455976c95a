#include "platform/base/Files.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace engine {

namespace fs = std::filesystem;

std::vector<fs::path> SortedFiles(const fs::path& folder, const std::string& extension) {
    std::vector<fs::path> files;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return files;
    for (const auto& e : fs::directory_iterator(folder, ec))
        if (e.path().extension() == extension) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

std::string ReadTextFile(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::vector<TextFile> ReadJsonFiles(const std::string& directory) {
    std::vector<TextFile> out;
    for (const auto& f : SortedFiles(directory, ".json"))
        out.push_back({f.stem().string(), f.filename().string(), ReadTextFile(f)});
    return out;
}

}  // namespace engine
