#include "app/session/Replay.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <sstream>

#include "app/session/InputStream.h"
#include "app/text/NumberText.h"
#include "app/text/SavedValueText.h"
#include "app/text/ScriptWords.h"
#include "platform/base/Files.h"
#include "platform/base/Input.h"
#include "platform/core/Runtime.h"
#include "platform/core/StateHash.h"
#include "platform/core/ValueParse.h"
#include "state/Keys.h"

namespace game {

using Entry = engine::SaveStore::Entry;
using Type = engine::SaveStore::Type;

namespace {

constexpr const char* MAGIC = "tollivar-replay";
// As the reports' redaction: a shorter secret is replaced only where it is a word of its own.
constexpr std::size_t kMinHiddenLength = 4;

// Nine significant digits give a float back exactly.
std::string FloatText(float f) {
    // 0.1f comes out as 0.100000001. The longest finite form, such as -1.17549435e-38, has 15
    // characters, so the buffer holds it.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(f));
    return buf;
}

constexpr const char* kFrameUsage = "expected \"frame SECONDS [xN]\"";

// The secret saved keys of the game; their values never enter a replay.
const std::vector<std::string>& SecretKeys() {
    static const std::vector<std::string> kKeys = {KEY_PRIVATE_CODE};
    return kKeys;
}

// A word as the tokenizer reads it back: bare when it can be, else quoted.
std::string Word(const std::string& w) {
    // An empty word must be quoted or it would vanish from the line, and one with a blank would be
    // split in two.
    const bool bare = !w.empty() && w.find_first_of(" \t\"\\#\n\r") == std::string::npos;
    return bare ? w : Quote(w);
}

ReplayStep& NewStep(Replay& replay, ReplayStep::Kind kind, int line) {
    ReplayStep& s = replay.steps.emplace_back();
    s.kind = kind;
    s.line = line;
    return s;
}

}  // namespace

std::string HashHex(std::uint64_t hash) {
    char buf[20];
    // Padded with zeros to the 16 digits an end line has: 255 becomes 00000000000000ff.
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(hash));
    return buf;
}

engine::Secrets GameSecrets(engine::Runtime& rt) {
    return engine::Secrets(rt.prefs(), SecretKeys());
}

bool IsReplayCommand(const std::string& command) {
    static const std::set<std::string> kCommands = {"prefs", "spawn", "call", "set", "place", "ad"};
    return kCommands.count(command) > 0;
}

std::uint64_t GameStateHash(engine::Runtime& rt) {
    return engine::StateHash(rt, GameSecrets(rt));
}

void RestoreStore(engine::SaveStore& store, const std::vector<Entry>& entries) {
    // Emptied first, so that a key missing from the entries does not keep an old value and change
    // the run.
    store.DeleteAll();
    for (const Entry& e : entries) {
        if (e.type == Type::Int)
            store.SetInt(e.key, e.i);
        else if (e.type == Type::Float)
            store.SetFloat(e.key, e.f);
        else
            store.SetString(e.key, e.text);
    }
}

namespace {

// Where the reader stands: what has been read so far and how a script step is checked.
struct ReplayReading {
    // This and checkScript refer to a local and an argument of ParseReplay, so a ReplayReading
    // must not outlive that call.
    Replay& replay;
    int number;
    const ReplayScriptCheck& checkScript;
    bool ended = false;
};

using Words = std::vector<std::string>;
// Reads one line after its first word; false with what is wrong with it.
using LineReader = bool (*)(const Words& w, ReplayReading& at, std::string& error);

// Returns false so that a reader can set its error and fail in one return statement.
bool Refuse(std::string& error, const std::string& what) {
    error = what;
    return false;
}

bool ReadSeed(const Words& w, ReplayReading& at, std::string& error) {
    if (w.size() != 2) return Refuse(error, "expected \"seed N\"");
    std::string why;
    // Refuse runs only when parsing fails. A second seed line replaces the first.
    return ParseCount(w[1], UINT64_MAX, at.replay.seed, why) || Refuse(error, "seed: " + why);
}

// Read as the script's "prefs set" reads its values.
bool ReadStore(const Words& w, ReplayReading& at, std::string& error) {
    if (w.size() != 4) return Refuse(error, "expected \"store int|float|text KEY VALUE\"");
    Entry e;
    if (!SavedEntryFromWords(w[1], w[2], w[3], e, error)) return false;
    at.replay.store.push_back(std::move(e));
    return true;
}

bool ReadScene(const Words& w, ReplayReading& at, std::string& error) {
    if (w.size() != 2) return Refuse(error, "expected \"scene NAME\"");
    // Whether the scene exists is not asked here, as there is no runtime yet; PlayReplay asks it.
    NewStep(at.replay, ReplayStep::Kind::Scene, at.number).scene = w[1];
    return true;
}

bool ReadInput(const Words& w, ReplayReading& at, std::string& error) {
    InputEvent input;
    // The order of these tests matters: the size guards w[1], and the kind must have been read
    // before InputHasTarget looks at it.
    if (w.size() < 2 || !InputKindFromWord(w[1], input.kind) || (w.size() < 3 && InputHasTarget(input.kind)))
        return Refuse(error, "expected \"input KIND TARGET\"");
    const bool withTarget = InputHasTarget(input.kind), withText = InputHasText(input.kind);
    // The flags count as 0 or 1: a kind with a target and a text needs 2 + 1 + 1 = 4 words, one
    // with a target alone needs 3. The reads of w by index below rely on this count.
    if (w.size() != 2u + withTarget + withText)
        return Refuse(error, "wrong number of words for input " + w[1]);
    const bool key = input.kind == InputEvent::Kind::KeyDown || input.kind == InputEvent::Kind::KeyUp;
    if (key && !engine::Input::IsKeyName(w[2]))
        return Refuse(error, "unknown key " + Quote(w[2]) + " (Left, Right, Space or a letter A-Z)");
    if (input.kind == InputEvent::Kind::Toggle && w[3] != "on" && w[3] != "off")
        return Refuse(error, "expected on|off, got " + Quote(w[3]));
    if (withTarget) input.target = w[2];
    // The text is word 3 after a target and word 2 without one.
    if (withText) input.text = w[2 + withTarget];
    NewStep(at.replay, ReplayStep::Kind::Input, at.number).input = std::move(input);
    return true;
}

bool ReadScript(const Words& w, ReplayReading& at, std::string& error) {
    if (w.size() < 2) return Refuse(error, "expected \"script COMMAND ...\"");
    // The word "script" is dropped, so words[0] is the command, here and in the stored step that
    // PlayReplay hands to its hook.
    const Words words(w.begin() + 1, w.end());
    if (!IsReplayCommand(words[0]))
        return Refuse(error, "script " + words[0] +
                                 ": a replay changes only the run it plays; it holds no such command");
    std::string why;
    // Without a checker the words are stored as they are, and a mistake in them shows only when
    // the step is played.
    if (at.checkScript && !at.checkScript(words, why))
        return Refuse(error, "script " + words[0] + ": " + why);
    NewStep(at.replay, ReplayStep::Kind::Script, at.number).words = words;
    return true;
}

bool ReadFrame(const Words& w, ReplayReading& at, std::string& error) {
    if (w.size() < 2 || w.size() > 3) return Refuse(error, kFrameUsage);
    float frameTime = 0.f;
    std::string why;
    if (!ParseFinite(w[1], frameTime, why)) return Refuse(error, std::string(kFrameUsage) + ": " + why);
    // The accepted range is written out and negated, so a value that fails every comparison, as
    // NaN does, would be refused too.
    if (!(frameTime > 0.f && frameTime <= kMaxFrameTime))
        return Refuse(error, "frame time must be above 0 and at most " + FloatText(kMaxFrameTime) +
                                 " seconds, got " + w[1]);
    std::uint64_t n = 1;
    // A lone "x" is too short and is refused here. For "x3" the digits after the x are parsed and
    // n becomes 3; without a third word n stays 1.
    if (w.size() == 3 && (w[2].size() < 2 || w[2][0] != 'x'))
        return Refuse(error, "expected a frame count \"xN\", got " + Quote(w[2]));
    if (w.size() == 3 && !ParseCount(w[2].substr(1), kMaxFramesPerCommand, n, why))
        return Refuse(error, "frame count: " + why);
    if (n < 1) return Refuse(error, "expected a frame count \"xN\" with N >= 1");
    ReplayStep& s = NewStep(at.replay, ReplayStep::Kind::Frames, at.number);
    s.frameTime = frameTime;
    // The limit given to ParseCount also bounds this cast.
    s.count = static_cast<long>(n);
    return true;
}

bool ReadEnd(const Words& w, ReplayReading& at, std::string& error) {
    std::uint64_t h;
    std::string why;
    if (w.size() != 2 || !ParseHash(w[1], h, why))
        return Refuse(error, "expected \"end HASH\" with 16 hex digits");
    at.replay.endHash = h;
    // From here on ReadLine refuses whatever follows, so the hash stands for all the steps in the
    // file.
    at.ended = true;
    return true;
}

// One entry per line word after the version line.
struct LineWord {
    const char* word;
    LineReader read;
};
// ReadLine looks the first word up here and refuses one it does not find. A new kind of line needs
// a reader in this table and matching output in WriteReplay; a new kind of step also needs a case
// in PlayReplay.
constexpr LineWord kLineWords[] = {
    {"seed", ReadSeed},     {"store", ReadStore}, {"scene", ReadScene}, {"input", ReadInput},
    {"script", ReadScript}, {"frame", ReadFrame}, {"end", ReadEnd},
};

bool ReadVersion(const Words& w, std::string& error) {
    // The line must hold at least one word. The magic word is tested before the word count, so a
    // file of another sort is called no replay instead of a bad version line.
    if (w[0] != MAGIC) return Refuse(error, "not a replay file (it must start with \"tollivar-replay 1\")");
    if (w.size() != 2) return Refuse(error, "the version line is \"tollivar-replay VERSION\"");
    // Compared as text, so "01" does not pass for version 1.
    if (w[1] != std::to_string(REPLAY_VERSION))
        return Refuse(
            error, "replay version " + w[1] + ", this game reads version " + std::to_string(REPLAY_VERSION));
    return true;
}

bool ReadLine(const Words& w, ReplayReading& at, std::string& error) {
    if (at.ended) return Refuse(error, "nothing may follow the end line");
    for (const LineWord& line : kLineWords)
        if (w[0] == line.word) return line.read(w, at, error);
    return Refuse(error, "unknown line " + Quote(w[0]));
}

}  // namespace

std::optional<Replay> ParseReplay(const std::string& text, const std::string& name, std::string& error,
                                  const ReplayScriptCheck& checkScript) {
    Replay replay;
    ReplayReading at{replay, 0, checkScript};
    bool header = false;
    // Reads at.number when called, so the message carries the number of the line being read at
    // that moment.
    auto fail = [&](const std::string& what) {
        error = name + ":" + std::to_string(at.number) + ": " + what;
        return std::nullopt;
    };
    std::string why;
    for (const ScriptLine& read : ReadScriptLines(text)) {
        at.number = read.number;
        if (!read.error.empty()) return fail(read.error);
        // The first line goes to ReadVersion and each later one to ReadLine; header turns true
        // only once the version line has passed.
        if (!(header ? ReadLine(read.words, at, why) : ReadVersion(read.words, why))) return fail(why);
        header = true;
    }
    // No line was read, so the message carries number 0.
    if (!header) return fail("empty file: not a replay");
    // A file cut between two lines has only well-formed lines, so the missing end line is the one
    // sign of it. The number given is that of the last line read.
    if (!at.ended) return fail("the file ends before its \"end HASH\" line (cut short?)");
    return replay;
}

// Writes the seed and the store before the steps and the end line last, as ReadLine takes nothing
// after it. Keys, texts and names go through Word so that each is read back as a single word.
std::string WriteReplay(const Replay& r) {
    std::ostringstream out;
    out << MAGIC << " " << REPLAY_VERSION << "\n";
    out << "seed " << r.seed << "\n";
    for (const Entry& e : r.store) {
        out << "store " << SavedTypeWord(e.type) << " " << Word(e.key) << " ";
        if (e.type == Type::Int)
            out << e.i;
        else if (e.type == Type::Float)
            out << FloatText(e.f);
        else
            out << Word(e.text);
        out << "\n";
    }
    for (const ReplayStep& s : r.steps) {
        switch (s.kind) {
            case ReplayStep::Kind::Scene:
                out << "scene " << Word(s.scene) << "\n";
                break;
            case ReplayStep::Kind::Input:
                out << "input " << InputKindWord(s.input.kind);
                if (InputHasTarget(s.input.kind)) out << " " << Word(s.input.target);
                if (InputHasText(s.input.kind)) out << " " << Word(s.input.text);
                out << "\n";
                break;
            case ReplayStep::Kind::Script:
                out << "script";
                for (const std::string& w : s.words) out << " " << Word(w);
                out << "\n";
                break;
            case ReplayStep::Kind::Frames:
                out << "frame " << FloatText(s.frameTime);
                // A count of 1 is left out, and ReadFrame takes a missing count as 1.
                if (s.count > 1) out << " x" << s.count;
                out << "\n";
                break;
        }
    }
    // A replay without a hash gets no end line, and ParseReplay would refuse that text as cut
    // short.
    if (r.endHash) out << "end " << HashHex(*r.endHash) << "\n";
    return out.str();
}

// Stops at the first step that cannot be played; the steps before it have already changed the
// runtime and are not undone.
bool PlayReplay(InputStream& stream, const Replay& replay, const ReplayHooks& hooks, const std::string& name,
                std::string& error) {
    engine::Runtime& rt = stream.runtime();
    for (const ReplayStep& s : replay.steps) {
        auto fail = [&](const std::string& what) {
            error = name + ":" + std::to_string(s.line) + ": " + what;
            return false;
        };
        switch (s.kind) {
            case ReplayStep::Kind::Scene:
                if (s.scene.empty()) {
                    stream.LoadEmptyScene();
                } else {
                    // Asked before the load, so that a missing scene reaches neither the sink nor
                    // the runtime.
                    if (!rt.HasScene(s.scene)) return fail("no scene " + Quote(s.scene));
                    stream.LoadScene(s.scene);
                }
                break;
            case ReplayStep::Kind::Input: {
                // Results other than the two below count as played.
                const InputResult r = stream.Apply(s.input);
                if (r == InputResult::NoObject) return fail("no object " + Quote(s.input.target));
                if (r == InputResult::NoControl) return fail("no control on " + Quote(s.input.target));
                break;
            }
            case ReplayStep::Kind::Script:
                if (!hooks.script) return fail("this replay needs the scenario runner");
                // What the script hook throws becomes an error with the step's line. The other
                // cases have no such catch, so exceptions from a scene, an input or a frame go on
                // to the caller.
                try {
                    hooks.script(s);
                } catch (const std::exception& e) {
                    return fail(s.words[0] + ": " + e.what());
                }
                break;
            case ReplayStep::Kind::Frames:
                for (long i = 0; i < s.count; ++i) {
                    // A frame hook takes the place of stream.Step, so it has to run the frame
                    // itself.
                    if (hooks.frame)
                        hooks.frame(s.frameTime);
                    else
                        stream.Step(s.frameTime);
                }
                break;
        }
    }
    return true;
}

void ReplayRecorder::Begin(std::uint64_t seed, std::vector<Entry> store) {
    _replay.seed = seed;
    const auto& secret = SecretKeys();
    for (Entry& e : store)
        if (e.type == Type::Text && !e.text.empty() &&
            std::find(secret.begin(), secret.end(), e.key) != secret.end())
            e.text = StandIn(e.text);
    _replay.store = std::move(store);
}

std::string ReplayRecorder::StandIn(const std::string& secret) {
    for (const auto& [value, standIn] : _standIns)
        if (value == secret) return standIn;
    // Long enough to be hidden inside other texts, as the secret was.
    std::string standIn = "stand-in-" + std::to_string(_standIns.size() + 1);
    _standIns.emplace_back(secret, standIn);
    std::sort(_standIns.begin(), _standIns.end(),
              [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
    return standIn;
}

// Secrets inside a word (a typed text that holds the code), as the runner's reports hide them;
// a word that is a secret whole is its stand-in whatever its length.
std::string ReplayRecorder::Hide(std::string text) const {
    for (const auto& [value, standIn] : _standIns) {
        if (text == value) return standIn;
        if (value.size() < kMinHiddenLength) continue;
        for (auto at = text.find(value); at != std::string::npos; at = text.find(value, at + standIn.size()))
            text.replace(at, value.size(), standIn);
    }
    return text;
}

void ReplayRecorder::Scene(const std::string& name) {
    NewStep(_replay, ReplayStep::Kind::Scene, 0).scene = name;
}

void ReplayRecorder::Input(const InputEvent& event) {
    // The assignment yields the step's own copy, so hiding the text does not touch the caller's
    // event.
    InputEvent& kept = NewStep(_replay, ReplayStep::Kind::Input, 0).input = event;
    kept.text = Hide(kept.text);
}

void ReplayRecorder::Script(const std::vector<std::string>& words) {
    std::vector<std::string>& kept = NewStep(_replay, ReplayStep::Kind::Script, 0).words = words;
    for (std::string& w : kept) w = Hide(w);
}

void ReplayRecorder::Frame(float frameTime) {
    auto& steps = _replay.steps;
    // The times must be exactly equal, and a step of another kind in between starts a new run:
    // frames a, a, a, b become a step with count 3 and one with count 1. A run that reaches the
    // limit is also followed by a new step, because ReadFrame accepts no larger count.
    if (!steps.empty() && steps.back().kind == ReplayStep::Kind::Frames &&
        steps.back().frameTime == frameTime && steps.back().count < static_cast<long>(kMaxFramesPerCommand)) {
        ++steps.back().count;
        return;
    }
    ReplayStep s;
    s.kind = ReplayStep::Kind::Frames;
    s.frameTime = frameTime;
    s.count = 1;
    steps.push_back(std::move(s));
}

bool ReplayRecorder::Finish(std::uint64_t hash, const std::string& path, std::string& error) {
    // Set before the text is made, or the file would lack the end line it needs to be read back.
    _replay.endHash = hash;
    return engine::WriteOutputFile(path, WriteReplay(_replay), error);
}

}  // namespace game
