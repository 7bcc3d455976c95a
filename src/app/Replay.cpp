/*
 * Converts a run to replay text and back, and plays it through an InputStream. ParseReplay and
 * WriteReplay share one line format, in which the order of the steps is the order of the run.
 * ReplayRecorder builds the same Replay while a run goes on: Begin takes the starting seed and
 * store, the step methods append, and Finish adds the hash and writes the file. PlayReplay handles
 * the steps alone, so the caller seeds the runtime and calls RestoreStore first.
 */
#include "app/Replay.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "app/InputStream.h"
#include "app/ScriptWords.h"
#include "platform/core/Runtime.h"
#include "platform/core/StateHash.h"
#include "state/Keys.h"

namespace game {

using Entry = engine::SaveStore::Entry;
using Type = engine::SaveStore::Type;

namespace {

constexpr const char* MAGIC = "tollivar-replay";

// Nine significant digits give a float back exactly.
std::string FloatText(float f) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(f));
    return buf;
}

// The whole word must be a number: "12x" stops at the x and is refused. strtoll reports overflow
// through errno alone, which is why errno is cleared first.
bool ReadInt(const std::string& s, long long& out) {
    char* end = nullptr;
    errno = 0;
    out = std::strtoll(s.c_str(), &end, 10);
    return !s.empty() && *end == '\0' && errno == 0;
}

bool ReadUnsigned(const std::string& s, int base, std::uint64_t& out) {
    char* end = nullptr;
    errno = 0;
    // strtoull accepts a minus sign and wraps the value, so "-1" would come back as
    // 18446744073709551615.
    if (s.empty() || s[0] == '-') return false;
    out = std::strtoull(s.c_str(), &end, base);
    return *end == '\0' && errno == 0;
}

bool ReadFloat(const std::string& s, float& out) {
    char* end = nullptr;
    errno = 0;
    out = std::strtof(s.c_str(), &end);
    return !s.empty() && *end == '\0' && errno == 0;
}

// A word as the tokenizer reads it back: bare when it can be, else quoted.
std::string Word(const std::string& w) {
    // An empty word has to be quoted, or it would vanish from the line and leave it one word short
    // when read back.
    const bool bare = !w.empty() && w.find_first_of(" \t\"\\#\n\r") == std::string::npos;
    return bare ? w : Quote(w);
}

// Appends a step and returns it for the caller to fill in. The reference holds until the next step
// is appended, since the vector may then move its elements.
ReplayStep& NewStep(Replay& replay, ReplayStep::Kind kind, int line) {
    ReplayStep& s = replay.steps.emplace_back();
    s.kind = kind;
    s.line = line;
    return s;
}

}  // namespace

std::string HashHex(std::uint64_t hash) {
    char buf[20];
    // Padding to 16 digits keeps the length fixed, as the end line requires: 255 becomes
    // 00000000000000ff.
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(hash));
    return buf;
}

engine::Secrets GameSecrets(engine::Runtime& rt) {
    return engine::Secrets(rt.Prefs(), {KEY_PRIVATE_CODE});
}

std::uint64_t GameStateHash(engine::Runtime& rt) {
    return engine::StateHash(rt, GameSecrets(rt));
}

void RestoreStore(engine::SaveStore& store, const std::vector<Entry>& entries) {
    // A key left over from an earlier run would change the state that the steps start from.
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

// Reads line by line with two states: before the version line nothing else is accepted, and after
// the end line nothing more is. Lines without words are skipped but still counted, so the numbers
// in errors match the file. The first bad line ends the reading, and no half-read replay is
// returned.
std::optional<Replay> ParseReplay(const std::string& text, const std::string& name, std::string& error) {
    Replay replay;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    bool header = false, ended = false;
    // Returns nullopt, so that a check can set the error and leave in one statement.
    auto fail = [&](const std::string& what) {
        error = name + ":" + std::to_string(number) + ": " + what;
        return std::nullopt;
    };
    while (std::getline(lines, line)) {
        ++number;
        std::string tokenError;
        const std::vector<std::string> w = TokenizeLine(line, tokenError);
        if (!tokenError.empty()) return fail(tokenError);
        if (w.empty()) continue;
        if (!header) {
            if (w[0] != MAGIC) return fail("not a replay file (it must start with \"tollivar-replay 1\")");
            if (w.size() != 2) return fail("the version line is \"tollivar-replay VERSION\"");
            // The version is compared as text, so "01" is refused even though it means 1.
            if (w[1] != std::to_string(REPLAY_VERSION))
                return fail("replay version " + w[1] + ", this game reads version " +
                            std::to_string(REPLAY_VERSION));
            header = true;
            continue;
        }
        if (ended) return fail("nothing may follow the end line");
        const std::string& what = w[0];
        if (what == "seed") {
            if (w.size() != 2 || !ReadUnsigned(w[1], 10, replay.seed)) return fail("expected \"seed N\"");
        } else if (what == "store") {
            if (w.size() != 4) return fail("expected \"store int|float|text KEY VALUE\"");
            Entry e;
            e.key = w[2];
            long long i;
            if (w[1] == "int") {
                // The value is read in 64 bits and checked before it is narrowed: 2147483648 is
                // refused here instead of wrapping to a negative int.
                if (!ReadInt(w[3], i) || i < INT32_MIN || i > INT32_MAX) return fail("expected an integer");
                e.type = Type::Int;
                e.i = static_cast<int>(i);
            } else if (w[1] == "float") {
                e.type = Type::Float;
                if (!ReadFloat(w[3], e.f)) return fail("expected a number");
            } else if (w[1] == "text") {
                e.type = Type::Text;
                e.text = w[3];
            } else {
                return fail("unknown store type " + Quote(w[1]));
            }
            replay.store.push_back(std::move(e));
        } else if (what == "scene") {
            if (w.size() != 2) return fail("expected \"scene NAME\"");
            NewStep(replay, ReplayStep::Kind::Scene, number).scene = w[1];
        } else if (what == "input") {
            ReplayStep s;
            s.kind = ReplayStep::Kind::Input;
            s.line = number;
            if (w.size() < 3 || !InputKindFromWord(w[1], s.input.kind))
                return fail("expected \"input KIND TARGET\"");
            const bool withText = InputHasText(s.input.kind);
            // The count must match exactly, so a text with spaces that was left unquoted is an
            // error and is not cut to its first word.
            if (w.size() != (withText ? 4u : 3u)) return fail("wrong number of words for input " + w[1]);
            s.input.target = w[2];
            if (withText) s.input.text = w[3];
            replay.steps.push_back(std::move(s));
        } else if (what == "script") {
            if (w.size() < 2) return fail("expected \"script COMMAND ...\"");
            // The leading "script" is dropped, which leaves a command the scenario runner can
            // execute as it stands. The size check above guarantees words[0], which PlayReplay
            // uses in its error text.
            NewStep(replay, ReplayStep::Kind::Script, number).words.assign(w.begin() + 1, w.end());
        } else if (what == "frame") {
            ReplayStep s;
            s.kind = ReplayStep::Kind::Frames;
            s.line = number;
            s.count = 1;
            // Written as !(x > 0) so that NaN is refused too; a plain x <= 0 would let it through.
            if (w.size() < 2 || w.size() > 3 || !ReadFloat(w[1], s.frameTime) || !(s.frameTime > 0.f) ||
                s.frameTime > 10.f)
                return fail("expected \"frame SECONDS [xN]\" with 0 < SECONDS <= 10");
            long long n = 1;
            // "x60" passes "60" to ReadInt and gives n = 60, while "x" and "x0" are refused.
            // Without a third word n stays 1.
            if (w.size() == 3 && (w[2].size() < 2 || w[2][0] != 'x' || !ReadInt(w[2].substr(1), n) || n < 1))
                return fail("expected a frame count \"xN\" with N >= 1");
            s.count = static_cast<long>(n);
            replay.steps.push_back(std::move(s));
        } else if (what == "end") {
            std::uint64_t h;
            // The length is checked because a shortened hash would still be a valid number.
            if (w.size() != 2 || w[1].size() != 16 || !ReadUnsigned(w[1], 16, h))
                return fail("expected \"end HASH\" with 16 hex digits");
            replay.endHash = h;
            ended = true;
        } else {
            return fail("unknown line " + Quote(what));
        }
    }
    if (!header) return fail("empty file: not a replay");
    if (!ended) return fail("the file ends before its \"end HASH\" line (cut short?)");
    return replay;
}

// Writes the seed and store before the steps. Without endHash the text gets no end line, and
// ParseReplay will not accept it.
std::string WriteReplay(const Replay& r) {
    std::ostringstream out;
    out << MAGIC << " " << REPLAY_VERSION << "\n";
    out << "seed " << r.seed << "\n";
    for (const Entry& e : r.store) {
        out << "store ";
        if (e.type == Type::Int)
            out << "int " << Word(e.key) << " " << e.i;
        else if (e.type == Type::Float)
            out << "float " << Word(e.key) << " " << FloatText(e.f);
        else
            out << "text " << Word(e.key) << " " << Word(e.text);
        out << "\n";
    }
    for (const ReplayStep& s : r.steps) {
        switch (s.kind) {
            case ReplayStep::Kind::Scene:
                out << "scene " << Word(s.scene) << "\n";
                break;
            case ReplayStep::Kind::Input:
                out << "input " << InputKindWord(s.input.kind) << " " << Word(s.input.target);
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
                // A run of 60 frames at 1/60 second is written as "frame 0.0166666675 x60"; a
                // single frame leaves the count out.
                if (s.count > 1) out << " x" << s.count;
                out << "\n";
                break;
        }
    }
    if (r.endHash) out << "end " << HashHex(*r.endHash) << "\n";
    return out.str();
}

// Stops at the first step that cannot be played. The steps before it stay applied, so the runtime
// is then somewhere in the middle of the run.
bool PlayReplay(InputStream& stream, const Replay& replay, const ReplayScript& script,
                const std::string& name, std::string& error) {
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
                    if (!rt.HasScene(s.scene)) return fail("no scene " + Quote(s.scene));
                    stream.LoadScene(s.scene);
                }
                break;
            case ReplayStep::Kind::Input: {
                const InputResult r = stream.Apply(s.input);
                if (r == InputResult::NoObject) return fail("no object " + Quote(s.input.target));
                if (r == InputResult::NoControl) return fail("no control on " + Quote(s.input.target));
                break;
            }
            case ReplayStep::Kind::Script:
                // Calling an empty std::function would throw, so a front end without a scenario
                // runner gets a plain error here.
                if (!script) return fail("this replay needs the scenario runner");
                // Scenario commands report trouble by throwing. It is turned into the same
                // "FILE:LINE:" error as the other steps give.
                try {
                    script(s.words);
                } catch (const std::exception& e) {
                    return fail(s.words[0] + ": " + e.what());
                }
                break;
            case ReplayStep::Kind::Frames:
                for (long i = 0; i < s.count; ++i) stream.Step(s.frameTime);
                break;
        }
    }
    return true;
}

void ReplayRecorder::Begin(std::uint64_t seed, std::vector<Entry> store) {
    _replay.seed = seed;
    _replay.store = std::move(store);
}

void ReplayRecorder::Scene(const std::string& name) {
    NewStep(_replay, ReplayStep::Kind::Scene, 0).scene = name;
}

void ReplayRecorder::Input(const InputEvent& event) {
    NewStep(_replay, ReplayStep::Kind::Input, 0).input = event;
}

void ReplayRecorder::Script(const std::vector<std::string>& words) {
    NewStep(_replay, ReplayStep::Kind::Script, 0).words = words;
}

void ReplayRecorder::Frame(float frameTime) {
    auto& steps = _replay.steps;
    // Frame times are compared exactly, since a near match would replay with a different time.
    // Three calls with 0.02 give one step with count 3; an input after the second call would split
    // them into counts 2 and 1.
    if (!steps.empty() && steps.back().kind == ReplayStep::Kind::Frames &&
        steps.back().frameTime == frameTime) {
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
    _replay.endHash = hash;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << WriteReplay(_replay);
    // Closing flushes what is still buffered, so a full disk may show only now. The stream is
    // tested after this for that reason.
    out.close();
    if (!out) {
        error = "cannot write the replay " + path;
        return false;
    }
    return true;
}

}  // namespace game
