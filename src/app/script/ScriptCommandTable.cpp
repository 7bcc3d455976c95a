/*
 * Defines the script language: one table gives each command its name, its parameters, the method
 * that runs it and, where needed, its phase. While a script is parsed, Lookup finds the row for a
 * line and CheckArgs holds the words against its parameters, so mistakes surface before the game
 * is touched. The number helpers convert words when a command runs, by the same parse functions
 * the checks use, and throw where the checks return false with an error text. A new command needs
 * a row here and a method in ScenarioRunner.
 */
#include "app/script/ScriptCommandTable.h"

#include <cmath>
#include <sstream>
#include <stdexcept>

#include "app/text/NumberText.h"
#include "app/text/ScriptWords.h"
#include "platform/base/Input.h"
#include "platform/core/Value.h"

namespace game {

using engine::Value;

// `n` counts the words of the command's name too. It is a minimum only: extra words pass.
void NeedWords(const std::vector<std::string>& w, std::size_t n, const char* usage) {
    if (w.size() < n) throw std::runtime_error(std::string("usage: ") + usage);
}

// `f` is read only after a successful parse; a bad word leaves by the exception, which RunText
// reports under the command's name.
float Number(const std::string& s) {
    float f;
    std::string error;
    if (!ParseFinite(s, f, error)) throw std::runtime_error(error);
    return f;
}

std::uint64_t Count(const std::string& s, std::uint64_t max) {
    std::uint64_t n;
    std::string error;
    if (!ParseCount(s, max, n, error)) throw std::runtime_error(error);
    return n;
}

int Integer(const std::string& s) {
    int i;
    std::string error;
    if (!ParseInt(s, i, error)) throw std::runtime_error(error);
    return i;
}

// Rounds up, so a wait is never shorter than asked beyond the tiny slack: 1.2 seconds at 0.5 is
// 2.4 and gives 3 frames.
std::uint64_t FramesFor(float seconds, float frameTime) {
    // The slack keeps float rounding from adding a frame. 0.3 over 0.1 as floats comes to about
    // 3.00000007, which would round up to 4; less 1e-6 it gives 3.
    const double frames = std::ceil(static_cast<double>(seconds) / frameTime - 1e-6);
    // Compared as a double before the cast below, because converting a double too large for the
    // integer type is undefined.
    if (frames > static_cast<double>(kMaxFramesPerCommand))
        throw std::runtime_error("seconds " + Value::Float(seconds).ToString() + " at a frame time of " +
                                 Value::Float(frameTime).ToString() + " are more than " +
                                 std::to_string(kMaxFramesPerCommand) + " frames");
    // Zero seconds gives ceil(-0.000001), which is not above 0, so no frame is played.
    return frames > 0 ? static_cast<std::uint64_t>(frames) : 0;
}

namespace {

// Only judges the word: the parsed `n` and `f` are dropped, and the command converts the word
// again when it runs.
bool CheckArg(const Param& p, const std::string& word, std::string& error) {
    std::uint64_t n;
    float f;
    switch (p.kind) {
        case Arg::Word:
        case Arg::Rest:
            return true;
        case Arg::Choice: {
            // The parameter's name doubles as the list of allowed words: "on|off" is split at the
            // bar and accepts exactly on or off, in that case. Changing the name in the table thus
            // changes what is accepted.
            std::istringstream choices(std::string(p.name));
            std::string choice;
            while (std::getline(choices, choice, '|'))
                if (choice == word) return true;
            error = "expected " + std::string(p.name) + ", got " + Quote(word);
            return false;
        }
        case Arg::Frames:
            return ParseCount(word, kMaxFramesPerCommand, n, error);
        case Arg::Count:
            return ParseCount(word, static_cast<std::uint64_t>(INT32_MAX), n, error);
        case Arg::Seed:
            return ParseCount(word, UINT64_MAX, n, error);
        case Arg::Number:
            return ParseFinite(word, f, error);
        case Arg::Seconds:
        case Arg::Tolerance:
            if (!ParseFinite(word, f, error)) return false;
            // Zero passes; -1 for a parameter named SECONDS gives "SECONDS cannot be negative, got
            // -1".
            if (f < 0.f) error = std::string(p.name) + " cannot be negative, got " + word;
            return f >= 0.f;
        case Arg::FrameTime:
            if (!ParseFinite(word, f, error)) return false;
            if (!(f > 0.f && f <= kMaxFrameTime))
                error = "frame time must be above 0 and at most " + Value::Float(kMaxFrameTime).ToString() +
                        " seconds, got " + word;
            return f > 0.f && f <= kMaxFrameTime;
        case Arg::Key:
            if (engine::Input::IsKeyName(word)) return true;
            error = "unknown key " + Quote(word) + " (Left, Right, Space or a letter A-Z)";
            return false;
        case Arg::Hash:
            return ParseHash(word, n, error);
    }
    // An Arg kind added without a case above ends here and has every word refused.
    return false;
}

}  // namespace

// Walks parameters and words side by side, starting after the command's name. For `spawn T` it
// starts at word 1, accepts T as TEMPLATE, then finds no word for the optional NAME and accepts
// the line. A missing optional parameter ends the check at once, so optional ones must stand last
// in a row; the same goes for Arg::Rest, which accepts whatever is left.
bool CheckArgs(const ScenarioRunner::Command& c, const std::vector<std::string>& words, std::string& error) {
    std::size_t at = c.nameWords();
    for (const Param& p : c.params) {
        if (p.kind == Arg::Rest) return true;
        if (at >= words.size()) {
            if (p.optional) return true;
            error = "usage: " + c.Usage();
            return false;
        }
        if (!CheckArg(p, words[at], error)) return false;
        ++at;
    }
    if (at < words.size()) {
        error = "too many words (usage: " + c.Usage() + ")";
        return false;
    }
    return true;
}

const std::vector<ScenarioRunner::Command>& ScenarioRunner::Commands() {
    using R = ScenarioRunner;
    const Param object{"OBJECT"};
    const Param trueFalse{"true|false", Arg::Choice};
    // Built once, on the first call, and unchanged after that: Lookup hands out pointers into it
    // and parsed lines keep them. The method receives the whole line, name included, so one can
    // serve several rows, as CmdPointer does for click, press and release.
    static const std::vector<Command> kCommands = {
        {"seed", {{"N", Arg::Seed}}, &R::CmdSeed, Phase::SetUp},
        {"data-dir", {{"DIR"}}, &R::CmdDataDir, Phase::SetUp},
        {"backend", {{"URL|local"}}, &R::CmdBackend, Phase::SetUp},
        {"frame-time", {{"T", Arg::FrameTime}}, &R::CmdFrameTime, Phase::Anywhere},
        {"prefs clear", {}, &R::CmdPrefs},
        {"prefs set", {{"int|float|text", Arg::Choice}, {"KEY"}, {"VALUE"}}, &R::CmdPrefs},
        {"scene", {{"NAME|empty"}}, &R::CmdScene},
        {"spawn", {{"TEMPLATE"}, {"NAME", Arg::Word, true}}, &R::CmdSpawn},
        {"frames", {{"N", Arg::Frames}}, &R::CmdFrames},
        {"seconds", {{"T", Arg::Seconds}}, &R::CmdSeconds},
        {"key", {{"down|up", Arg::Choice}, {"KEY", Arg::Key}}, &R::CmdKey},
        {"click", {object}, &R::CmdPointer},
        {"press", {object}, &R::CmdPointer},
        {"release", {object}, &R::CmdPointer},
        {"toggle", {object, {"on|off", Arg::Choice}}, &R::CmdToggle},
        {"focus-lost", {}, &R::CmdUntargeted},
        {"ad-skip", {}, &R::CmdUntargeted},
        {"type", {object, {"TEXT"}}, &R::CmdType},
        {"call", {object, {"COMPONENT"}, {"OPERATION"}, {"ARG", Arg::Word, true}}, &R::CmdCall},
        {"set", {object, {"COMPONENT"}, {"FIELD"}, {"VALUE"}}, &R::CmdSet},
        {"place", {object, {"X", Arg::Number}, {"Y", Arg::Number}, {"Z", Arg::Number, true}}, &R::CmdPlace},
        {"ad ready", {{"PLACEMENT"}, {"on|off", Arg::Choice}}, &R::CmdAdReady},
        {"ad finish", {{"PLACEMENT"}, {"Finished|Skipped|Failed", Arg::Choice}}, &R::CmdAdFinish},
        {"ad fill-delay", {{"SECONDS", Arg::Seconds}}, &R::CmdAdFillDelay},
        {"wait-transfers", {{"SECONDS", Arg::Seconds, true}}, &R::CmdWaitTransfers},
        {"screenshot", {{"FILE"}}, &R::CmdScreenshot},
        {"log clear", {}, &R::CmdLogClear},
        {"dump prefs", {}, &R::CmdDumpPrefs},
        {"dump object", {object}, &R::CmdDumpObject},
        {"hash", {}, &R::CmdHash},
        {"expect prefs", {{"KEY"}, {"VALUE|absent"}}, &R::ExpectPrefs},
        {"expect text", {object, {"TEXT"}}, &R::ExpectText},
        {"expect active", {object, trueFalse}, &R::ExpectActive},
        {"expect exists", {object, trueFalse}, &R::ExpectExists},
        {"expect interactable", {object, trueFalse}, &R::ExpectInteractable},
        {"expect field", {object, {"COMPONENT"}, {"FIELD"}, {"VALUE"}}, &R::ExpectField},
        {"expect log", {{"TEXT"}}, &R::ExpectLog},
        {"expect nolog", {{"TEXT"}}, &R::ExpectNoLog},
        {"expect scene", {{"NAME"}}, &R::ExpectScene},
        {"expect timescale", {{"V", Arg::Number}}, &R::ExpectTimescale},
        {"expect count-tag", {{"TAG"}, {"N", Arg::Count}}, &R::ExpectCountTag},
        {"expect position",
         {object, {"X", Arg::Number}, {"Y", Arg::Number}, {"TOLERANCE", Arg::Tolerance, true}},
         &R::ExpectPosition},
        {"expect hash", {{"HEX", Arg::Hash}}, &R::ExpectHash},
        {"expect ad-shown", {{"PLACEMENT"}, {"N", Arg::Count}}, &R::ExpectAdShown},
        {"expect ad-initialised", {{"GAMEID"}, {"testmode|live", Arg::Choice}}, &R::ExpectAdInitialised},
        {"expect opened", {{"URL"}}, &R::ExpectOpened},
        {"expect opened-count", {{"N", Arg::Count}}, &R::ExpectOpenedCount},
    };
    return kCommands;
}

// Needs at least one word. On a miss, `subs` holds the second words known for the first one, which
// shapes the error: `prefs` alone gives "usage: prefs clear|set", and `prefs get` is refused with
// the same list.
const ScenarioRunner::Command* ScenarioRunner::Lookup(const std::vector<std::string>& words,
                                                      std::string& error) {
    const auto& all = Commands();
    std::string subs;
    for (const Command& c : all) {
        // A one-word name matches on the first word alone, so it must not also be the first word
        // of a two-word name: the row that comes first would hide the later ones.
        if (c.name == words[0]) return &c;
        // The blank is part of the comparison, so `pre` does not match "prefs clear".
        if (c.nameWords() == 2 && c.name.compare(0, words[0].size() + 1, words[0] + " ") == 0) {
            const std::string sub = c.name.substr(words[0].size() + 1);
            if (words.size() > 1 && words[1] == sub) return &c;
            subs += (subs.empty() ? "" : "|") + sub;
        }
    }
    if (subs.empty())
        error = "unknown command " + Quote(words[0]);
    else if (words.size() < 2)
        error = "usage: " + words[0] + " " + subs;
    else
        error = "unknown " + words[0] + " command " + Quote(words[1]) + " (" + words[0] + " " + subs + ")";
    return nullptr;
}

}  // namespace game
