#pragma once

#include <string>
#include <vector>

namespace engine {

struct TextFile {
    std::string stem;      // file name without its extension: the name of what it describes
    std::string fileName;  // with the extension
    std::string text;
};

// Every *.json file of a folder, in name order, read whole; none when the folder is missing.
std::vector<TextFile> ReadJsonFiles(const std::string& directory);

}  // namespace engine
