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

std::vector<TextFile> ReadJsonFiles(const std::string& directory, std::uintmax_t maxBytes) {
    std::vector<TextFile> out;
    for (const auto& f : SortedFiles(directory, ".json")) {
        TextFile file{f.stem().string(), f.filename().string(), {}, {}};
        std::error_code ec;
        const auto size = fs::file_size(f, ec);
        if (ec)
            file.refused = "cannot read: " + ec.message();
        else if (size > maxBytes)
            file.refused = "larger than " + std::to_string(maxBytes) + " bytes";
        else
            file.text = ReadTextFile(f);
        out.push_back(std::move(file));
    }
    return out;
}

}  // namespace engine
