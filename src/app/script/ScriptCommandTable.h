#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/script/ScenarioRunner.h"

// The runner's command table and the words of its commands, shared by the files of the runner.
namespace game {

// What a word of a command must be; checked when the script is read.
enum class Arg {
    Word,       // anything
    Choice,     // one of the '|'-separated words of the parameter's name
    Frames,     // a whole number, 0 to kMaxFramesPerCommand
    Count,      // a whole number, 0 or more
    Seed,       // a whole number of 64 bits
    Seconds,    // a finite number, 0 or more
    FrameTime,  // a finite number above 0, at most kMaxFrameTime
    Number,     // a finite number
    Tolerance,  // a finite number, 0 or more
    Key,        // a key name
    Hash,       // 16 hex digits, as `hash` prints them
    Rest,       // any further words
};

struct Param {
    const char* name;
    Arg kind = Arg::Word;
    bool optional = false;
};

// Where a command may stand. Set-up commands come before the first command that runs the game,
// as only there they can take effect; that first command starts the runtime.
enum class Phase { SetUp, Anywhere, Run };

// One entry per command: its words, what its parameters must be and its handler.
struct ScenarioRunner::Command {
    std::string name;  // one word, or two for a command with sub-commands ("expect prefs")
    std::vector<Param> params;
    void (ScenarioRunner::*run)(const std::vector<std::string>&);
    Phase phase = Phase::Run;

    std::string Usage() const {
        std::string u = name;
        for (const Param& p : params)
            u += p.kind == Arg::Rest ? std::string(" ...")
                 : p.optional        ? std::string(" [") + p.name + "]"
                                     : std::string(" ") + p.name;
        return u;
    }
    std::size_t nameWords() const { return name.find(' ') == std::string::npos ? 1 : 2; }
};

// Whether a command's words fit its parameters; else the reason.
bool CheckArgs(const ScenarioRunner::Command& c, const std::vector<std::string>& words, std::string& error);

void NeedWords(const std::vector<std::string>& w, std::size_t n, const char* usage);
// A word of the script that the parser has already checked; these cannot fail at run time.
float Number(const std::string& s);
std::uint64_t Count(const std::string& s, std::uint64_t max);
int Integer(const std::string& s);
// The frames of `seconds T`: enough whole frames to cover T.
std::uint64_t FramesFor(float seconds, float frameTime);

}  // namespace game
