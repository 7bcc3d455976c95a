/*
 * Splits a script line into words and, the other way, quotes a word so that TokenizeLine reads it
 * back unchanged as one word.
 */
#include "app/ScriptWords.h"

namespace game {

std::string Quote(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        // A raw line break would split the word over two script lines; a tab can stay, since
        // quotes keep blanks.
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
        // "#" counts only where a word would start, so a#b stays one word.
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
                    // Any other escaped character stands for itself, which covers \" and \\.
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
        // An empty pair of quotes still gives a word, and "a"b gives two: a and b.
        words.push_back(std::move(w));
    }
    return words;
}

}  // namespace game
