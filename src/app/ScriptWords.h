#pragma once

#include <string>
#include <vector>

namespace game {

// The words of one line of a scenario script or a replay file: separated by blanks, a word with
// blanks in double quotes (\n, \" and \\ escapes), "#" starts a comment. On an unterminated quote,
// nothing and `error` says so.
std::vector<std::string> TokenizeLine(const std::string& line, std::string& error);
// A word in double quotes with the escapes that TokenizeLine reads back.
std::string Quote(const std::string& word);

}  // namespace game
