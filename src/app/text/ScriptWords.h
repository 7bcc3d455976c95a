#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace game {

// Limits of scripts and replays alike, so that a typo (or a hostile file) cannot run for days.
inline constexpr std::uint64_t kMaxFramesPerCommand = 1'000'000;  // frames N, seconds T, frame T xN
inline constexpr float kMaxFrameTime = 1.f;                       // frame-time T, in seconds

// The words of one line of a scenario script or a replay file: separated by blanks, a word with
// blanks in double quotes (\n, \" and \\ escapes), "#" starts a comment. On an unterminated quote,
// nothing and `error` says so.
std::vector<std::string> TokenizeLine(const std::string& line, std::string& error);
// A word in double quotes with the escapes that TokenizeLine reads back.
std::string Quote(const std::string& word);

// One line of a script or a replay as the reader gives it: its number from 1, its words, or why
// it cannot be read. Blank lines and comments are left out.
struct ScriptLine {
    int number = 0;
    std::vector<std::string> words;
    std::string error;
};
// Every line of a script or a replay file: Windows line ends are line ends, any other control
// character (a stray carriage return among them) is an error of its line.
std::vector<ScriptLine> ReadScriptLines(const std::string& text);

}  // namespace game
