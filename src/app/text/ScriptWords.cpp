/*
 * Splits script text into numbered lines and lines into words, and writes a word back in the
 * quoted form the splitter reads. ReadScriptLines checks for control characters before it
 * tokenizes, and either failure lands in that line's own error, so one bad line does not stop the
 * others from being read.
 */
#include "app/text/ScriptWords.h"

#include <algorithm>
#include <sstream>

namespace game {

// A newline must be escaped because ReadScriptLines would split the line there; a tab may stay as
// it is, since blanks inside quotes are kept.
std::string Quote(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '\n')
            out += "\\n";
        else if (c == '"')
            out += "\\\"";
        else if (c == '\\')
            out += "\\\\";
        else
            out += c;
    }
    return out + "\"";
}

std::vector<std::string> TokenizeLine(const std::string& line, std::string& error) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        // The "#" counts only where a word would begin: a#b is one word.
        if (i >= line.size() || line[i] == '#') break;
        std::string w;
        if (line[i] == '"') {
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char c = line[i++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                if (c == '\\' && i < line.size()) {
                    const char e = line[i++];
                    c = e == 'n' ? '\n' : e == 't' ? '\t' : e;
                }
                w += c;
            }
            if (!closed) {
                error = "unterminated quote";
                return {};
            }
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t') w += line[i++];
        }
        // An empty pair of quotes still adds a word, the empty one.
        words.push_back(std::move(w));
    }
    return words;
}

std::vector<ScriptLine> ReadScriptLines(const std::string& text) {
    std::vector<ScriptLine> lines;
    std::istringstream in(text);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        ScriptLine read;
        read.number = number;
        const auto control = std::find_if(line.begin(), line.end(), [](char c) {
            return static_cast<unsigned char>(c) < 0x20 && c != '\t';
        });
        if (control != line.end())
            read.error = *control == '\r' ? std::string("stray carriage return")
                                          : "control character " + std::to_string(static_cast<int>(*control));
        else
            read.words = TokenizeLine(line, read.error);
        // Skipped lines were still counted, so the numbers match the text.
        if (!read.error.empty() || !read.words.empty()) lines.push_back(std::move(read));
    }
    return lines;
}

}  // namespace game
