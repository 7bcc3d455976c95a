#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace engine {

// The files of a folder with the given extension (".json"), sorted by name so that loading is
// the same on every machine; none when the folder is missing.
std::vector<std::filesystem::path> SortedFiles(const std::filesystem::path& folder,
                                               const std::string& extension);

// A whole file as text; empty when it cannot be read.
std::string ReadTextFile(const std::filesystem::path& file);

struct TextFile {
    std::string stem;      // file name without its extension: the name of what it describes
    std::string fileName;  // with the extension
    std::string text;
    std::string refused;  // why it was not read (too large, unreadable); empty when it was
};

// Every *.json file of a folder, in name order, read whole; none when the folder is missing. A
// file larger than maxBytes is not read, so that a stray huge file cannot exhaust memory.
std::vector<TextFile> ReadJsonFiles(const std::string& directory, std::uintmax_t maxBytes);

// Writes a file the user named (a screenshot, a replay), readable by its owner only. A regular
// file (or none yet) is written beside it and renamed over it, so a reader never sees half of it;
// a symlink is followed, so the link stays and its target gets the bytes; a pipe or a character
// device (/dev/stdout) is written through. Anything else (a folder, a block device) is refused.
// False with the reason in `error`.
bool WriteOutputFile(const std::string& path, const std::string& bytes, std::string& error);

}  // namespace engine
