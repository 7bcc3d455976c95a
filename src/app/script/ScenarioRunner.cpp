#include "app/script/ScenarioRunner.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "app/session/RuntimeSetup.h"
#include "app/text/NumberText.h"
#include "app/text/SavedValueText.h"
#include "app/text/ScriptWords.h"
#include "platform/ads/LocalAdService.h"
#include "platform/base/Input.h"
#include "platform/base/Numbers.h"
#include "platform/content/FieldWord.h"
#include "platform/core/Content.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflection.h"
#include "platform/core/Runtime.h"
#include "platform/core/Secrets.h"
#include "platform/core/StateHash.h"
#include "platform/core/ValueParse.h"
#include "platform/net/BackgroundDownloader.h"
#include "platform/store/SaveStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "platform/urls/RecordingUrlOpener.h"
#include "state/Keys.h"

namespace game {

namespace fs = std::filesystem;
using engine::Component;
using engine::FieldInfo;
using engine::FieldKind;
using engine::GameObject;
using engine::Value;

namespace {

// The run cannot go on at all (its data folder is another copy's): it ends at once.
struct RunRefused : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The saved values a dump, a failure message or the state hash never shows.

// Numbers compare as numbers (floats within 1e-4), anything else as text.
bool SameValue(const std::string& actual, const std::string& expected) {
    if (actual == expected) return true;
    float a, e;
    if (engine::FloatFromText(actual, a) && engine::FloatFromText(expected, e))
        return std::fabs(a - e) <= 1e-4f;
    // Vectors and colours: word by word.
    std::istringstream as(actual), es(expected);
    std::string aw, ew;
    bool any = false;
    while (true) {
        const bool ha = static_cast<bool>(as >> aw), he = static_cast<bool>(es >> ew);
        if (!ha || !he) return !ha && !he && any;
        if (!(engine::FloatFromText(aw, a) && engine::FloatFromText(ew, e) && std::fabs(a - e) <= 1e-4f))
            return false;
        any = true;
    }
}

// "field" or "field[3]".
bool SplitIndex(const std::string& fieldRef, std::string& name, int& index) {
    index = -1;
    const auto open = fieldRef.find('[');
    if (open == std::string::npos) {
        name = fieldRef;
        return true;
    }
    if (fieldRef.back() != ']') return false;
    name = fieldRef.substr(0, open);
    // The largest index is checked where the field is written, with the field's name.
    return engine::IntFromText(fieldRef.substr(open + 1, fieldRef.size() - open - 2), index) && index >= 0;
}

void NeedWords(const std::vector<std::string>& w, std::size_t n, const char* usage) {
    if (w.size() < n) throw std::runtime_error(std::string("usage: ") + usage);
}

// A word of the script that the parser has already checked; these cannot fail at run time.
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

// The frames of `seconds T`: enough whole frames to cover T.
std::uint64_t FramesFor(float seconds, float frameTime) {
    const double frames = std::ceil(static_cast<double>(seconds) / frameTime - 1e-6);
    if (frames > static_cast<double>(kMaxFramesPerCommand))
        throw std::runtime_error("seconds " + Value::Float(seconds).ToString() + " at a frame time of " +
                                 Value::Float(frameTime).ToString() + " are more than " +
                                 std::to_string(kMaxFramesPerCommand) + " frames");
    return frames > 0 ? static_cast<std::uint64_t>(frames) : 0;
}

}  // namespace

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

namespace {

bool CheckArg(const Param& p, const std::string& word, std::string& error) {
    std::uint64_t n;
    float f;
    switch (p.kind) {
        case Arg::Word:
        case Arg::Rest:
            return true;
        case Arg::Choice: {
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
    return false;
}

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

}  // namespace

const std::vector<ScenarioRunner::Command>& ScenarioRunner::Commands() {
    using R = ScenarioRunner;
    const Param object{"OBJECT"};
    const Param trueFalse{"true|false", Arg::Choice};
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

const ScenarioRunner::Command* ScenarioRunner::Lookup(const std::vector<std::string>& words,
                                                      std::string& error) {
    const auto& all = Commands();
    std::string subs;
    for (const Command& c : all) {
        if (c.name == words[0]) return &c;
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

ScenarioRunner::ScenarioRunner(std::shared_ptr<const engine::Content> content, RunOptions options,
                               std::ostream& out)
    : _content(std::move(content)), _options(std::move(options)), _out(out) {
    _dataDir = _options.dataDir;
}

ScenarioRunner::~ScenarioRunner() {
    // Changes the save file never took are lost with the run: the report says so.
    if (started())
        if (const std::string unsaved = CloseGameStore(_session->runtime()); !unsaved.empty())
            _out << "save store: " << unsaved << std::endl;
    _session.reset();
}

std::vector<std::string> ScenarioRunner::Tokenize(const std::string& line, std::string& error) {
    return TokenizeLine(line, error);
}

engine::Runtime& ScenarioRunner::runtime() {
    if (!started()) {
        Session& session = OpenSession();
        engine::Services services;
        auto ads = std::make_unique<engine::LocalAdService>();
        auto urls = std::make_unique<engine::RecordingUrlOpener>();
        _ads = ads.get();
        _urls = urls.get();
        services.ads = std::move(ads);
        services.urls = std::move(urls);
        std::string error;
        if (!session.Lock(error)) throw RunRefused(error);
        session.Start(_content, std::move(services), _options);
        NoteStoreSecrets();
        if (!_options.record.empty()) session.Record(_options.seed);
    }
    return _session->runtime();
}

Session& ScenarioRunner::OpenSession() {
    if (!_session) {
        auto session = std::make_unique<Session>(_dataDir);
        if (!session->temporary()) session->MakeFolder();
        _session = std::move(session);
        _dataDir = _session->dataDir();
    }
    return *_session;
}

bool ScenarioRunner::RunFile(const std::string& path) {
    std::error_code ec;
    if (fs::is_directory(path, ec)) {
        _where = path;
        Fail("a folder, not a script");
        Summary();
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    if (in) ss << in.rdbuf();
    if (!in) {
        _where = path;
        Fail(std::string("cannot read: ") + std::strerror(errno));
        Summary();
        return false;
    }
    return RunText(ss.str(), path);
}

bool ScenarioRunner::Parse(const std::string& text, const std::string& name, std::vector<Line>& lines) {
    const int failedBefore = _failed;
    std::string startedAt = started() ? "before this script" : "";
    float frameTime = _frameTime;
    bool localBackend = _session && _session->backend().running();
    for (ScriptLine& read : ReadScriptLines(text)) {
        const int number = read.number;
        _where = name + ":" + std::to_string(number);
        if (!read.error.empty()) {
            Fail(read.error);
            continue;
        }
        std::vector<std::string>& words = read.words;
        std::string error;
        const Command* c = Lookup(words, error);
        if (!c) {
            Fail(error);
            continue;
        }
        if (!CheckArgs(*c, words, error)) {
            Fail(c->name + ": " + error);
            continue;
        }
        if (c->phase == Phase::SetUp && !startedAt.empty()) {
            Fail(c->name + " must come before the first command that runs the game (" + startedAt + ")");
            continue;
        }
        // The local backend keeps its database in the data folder it was started with.
        if (c->name == "data-dir" && localBackend) {
            Fail("data-dir must come before backend local");
            continue;
        }
        if (c->name == "backend" && words[1] == "local") localBackend = true;
        if (c->phase == Phase::Run && startedAt.empty()) startedAt = "line " + std::to_string(number);
        try {
            if (c->name == "frame-time") frameTime = Number(words[1]);
            if (c->name == "seconds") FramesFor(Number(words[1]), frameTime);
        } catch (const std::exception& e) {
            Fail(c->name + ": " + e.what());
            continue;
        }
        lines.push_back({_where, std::move(words), c});
    }
    if (lines.empty() && _failed == failedBefore) {
        _where = name;
        Fail("no commands in the script");
    }
    return _failed == failedBefore;
}

bool ScenarioRunner::RunText(const std::string& text, const std::string& name) {
    std::vector<Line> lines;
    // A script with a line the runner does not understand does not run at all.
    if (Parse(text, name, lines)) {
        try {
            for (const Line& line : lines) {
                ThrowIfStopped();
                _where = line.where;
                try {
                    if (line.command->phase == Phase::Run) runtime();
                    (this->*line.command->run)(line.words);
                    NoteSecrets(line.words);
                    RecordScript(line.words);
                } catch (const RunRefused& e) {
                    Fail(e.what());
                    break;
                } catch (const std::exception& e) {
                    Fail(line.command->name + ": " + e.what());
                }
            }
        } catch (const Stopped&) {
            Fail("stopped by a signal");
        }
    }
    Summary();
    return _failed == 0;
}

void ScenarioRunner::Summary() {
    _out << _passed << " passed, " << _failed << " failed\n";
    if (!_options.record.empty()) {
        const std::uint64_t hash = StateHashNow();
        std::string error;
        if (!_session->recorder().Finish(hash, _options.record, error)) {
            ++_failed;
            _out << error << "\n";
        }
        _out << "hash " << game::HashHex(hash) << "\n";
    }
    _out.flush();
}

// A replay holds what changed the game beyond inputs, frames and scene loads (those pass the
// input stream): the commands below. Checks, dumps and the log change nothing there is to replay;
// the set-up and the screenshot reach outside the run, which a replay may not.
void ScenarioRunner::RecordScript(const std::vector<std::string>& words) {
    if (_options.record.empty() || !IsReplayCommand(words[0])) return;
    std::vector<std::string> kept = words;
    if (WritesSecret(words)) kept[4] = _session->recorder().StandIn(words[4]);
    _session->recorder().Script(kept);
}

bool ScenarioRunner::WritesSecret(const std::vector<std::string>& words) {
    if (words.size() != 5) return false;
    if (words[0] == "prefs") return words[2] == "text" && CurrentSecrets().IsSecretKey(words[3]);
    if (words[0] != "set") return false;
    GameObject* o = Resolve(words[1]);
    Component* c = o ? o->GetComponent(words[2]) : nullptr;
    std::string name;
    int index;
    const FieldInfo* f = c && SplitIndex(words[3], name, index) ? c->type().FindField(name) : nullptr;
    return f && f->secret;
}

// A secret the run has held stays out of the state hash even after it was replaced (a label may
// still show it). A replay holds stand-ins for them and notes those the same way.
void ScenarioRunner::NoteSecrets(const std::vector<std::string>& words) {
    if (WritesSecret(words)) _secretsSeen.push_back(words[4]);
}

void ScenarioRunner::NoteStoreSecrets() {
    const engine::Secrets secrets = CurrentSecrets();
    for (const auto& e : _session->runtime().prefs().All())
        if (e.type == engine::SaveStore::Type::Text && secrets.IsSecretKey(e.key))
            _secretsSeen.push_back(e.text);
}

bool ScenarioRunner::RunReplay(const std::string& path) {
    // A replay comes from somebody else: it plays on a fresh store of its own and nowhere else.
    if (!_options.dataDir.empty() || !_dataDir.empty()) {
        _out << "replay refused: a replay plays on a temporary save store of its own, not on "
             << (_dataDir.empty() ? _options.dataDir : _dataDir) << "\n";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    if (in) ss << in.rdbuf();
    if (!in) {
        _out << "cannot read " << path << ": " << std::strerror(errno) << "\n";
        return false;
    }
    // Script steps are read as a script's lines are, before anything runs.
    auto check = [](const std::vector<std::string>& words, std::string& why) {
        const Command* c = Lookup(words, why);
        return c && CheckArgs(*c, words, why);
    };
    std::string error;
    const std::optional<Replay> replay = ParseReplay(ss.str(), path, error, check);
    if (!replay) {
        _out << "replay refused: " << error << "\n";
        return false;
    }
    _options.seed = replay->seed;
    auto& rt = runtime();
    RestoreStore(rt.prefs(), replay->store);
    NoteStoreSecrets();
    const int failedBefore = _failed;
    ReplayHooks hooks;
    hooks.script = [&](const ReplayStep& step) {
        std::string why;
        const Command* c = Lookup(step.words, why);
        _where = path + ":" + std::to_string(step.line);
        (this->*c->run)(step.words);
        NoteSecrets(step.words);
    };
    hooks.frame = [&](float frameTime) {
        ThrowIfStopped();
        _session->stream().Step(frameTime);
        if (_options.afterFrame) _options.afterFrame(_session->stream());
    };
    bool played = false;
    try {
        played = PlayReplay(_session->stream(), *replay, hooks, path, error);
        if (!played) _out << "replay stopped: " << error << "\n";
    } catch (const Stopped&) {
        _out << "replay stopped: stopped by a signal\n";
    }
    const std::uint64_t hash = StateHashNow();
    const bool same = played && _failed == failedBefore && (!replay->endHash || *replay->endHash == hash);
    if (played && !same)
        _out << "replay ends in another state than the recording: recorded "
             << game::HashHex(*replay->endHash) << "\n";
    _out << "hash " << game::HashHex(hash) << "\n";
    _out.flush();
    return same;
}

void ScenarioRunner::ThrowIfStopped() const {
    if (_options.stop && *_options.stop) throw Stopped{};
}

void ScenarioRunner::Check(bool ok, const std::string& what) {
    if (ok)
        ++_passed;
    else
        Fail(what);
}

void ScenarioRunner::Fail(const std::string& what) {
    ++_failed;
    Print("FAIL " + _where + ": " + what);
}

// Everything the runner prints about the game's state passes here, so no secret reaches a report.
void ScenarioRunner::Print(const std::string& line) {
    // Flushed line by line: a report of a run that hangs or is stopped still shows how far it got.
    _out << (started() ? CurrentSecrets().Redact(line) : line) << std::endl;
}

engine::Secrets ScenarioRunner::CurrentSecrets() {
    return GameSecrets(runtime());
}

GameObject* ScenarioRunner::Resolve(const std::string& path) {
    return runtime().FindPath(path);
}

GameObject* ScenarioRunner::Need(const std::string& path) {
    GameObject* o = Resolve(path);
    if (!o) throw std::runtime_error("no object " + Quote(path));
    return o;
}

Component* ScenarioRunner::NeedComponent(GameObject& o, const std::string& type) {
    Component* c = o.GetComponent(type);
    if (!c) throw std::runtime_error("no component " + type + " on " + Quote(o.Path()));
    return c;
}

void ScenarioRunner::Step() {
    runtime();
    _session->stream().Step(_frameTime);
    if (_options.afterFrame) _options.afterFrame(_session->stream());
}

void ScenarioRunner::Frames(std::uint64_t n) {
    for (std::uint64_t i = 0; i < n; ++i) {
        ThrowIfStopped();
        Step();
    }
}

void ScenarioRunner::CmdScreenshot(const std::vector<std::string>& w) {
    if (!_options.screenshot) throw std::runtime_error("this run has no renderer");
    std::string error;
    if (!_options.screenshot(runtime(), w[1], error)) Fail("screenshot " + Quote(w[1]) + ": " + error);
}

std::string ScenarioRunner::ReadField(Component& c, const std::string& fieldRef, bool& ok, bool& secret) {
    std::string name;
    int index;
    ok = false;
    secret = false;
    if (!SplitIndex(fieldRef, name, index)) return "bad field " + fieldRef;
    const FieldInfo* f = c.type().FindField(name);
    if (!f) return "no field " + c.type().name + "." + name;
    Value v = f->get(c);
    if (index >= 0) {
        if (!f->array || static_cast<std::size_t>(index) >= v.items.size()) return "no element " + fieldRef;
        v = v.items[static_cast<std::size_t>(index)];
    }
    ok = true;
    secret = f->secret;
    return v.ToString();
}

bool ScenarioRunner::WriteField(Component& c, const std::string& fieldRef, const std::string& text,
                                std::string& error) {
    std::string name;
    int index;
    if (!SplitIndex(fieldRef, name, index)) {
        error = "bad field " + fieldRef;
        return false;
    }
    const FieldInfo* f = c.type().FindField(name);
    if (!f) {
        error = "no field " + c.type().name + "." + name;
        return false;
    }
    if (f->array && index < 0) {
        error = name + " is an array: set " + name + "[i]";
        return false;
    }
    if (index >= static_cast<int>(engine::kMaxArrayLength)) {
        error = c.type().name + "." + name + ": index " + std::to_string(index) + " above the largest, " +
                std::to_string(engine::kMaxArrayLength - 1);
        return false;
    }
    Value v;
    if (f->kind == FieldKind::Object || f->kind == FieldKind::Component) {
        // A script names objects as its other commands do; content writes node paths.
        GameObject* target = text == "null" ? nullptr : Resolve(text);
        if (!target && text != "null") return error = "no object " + Quote(text), false;
        v = !target                        ? Value::Obj({})
            : f->kind == FieldKind::Object ? Value::Obj(target->ref())
                                           : Value::Comp(target->ref(), target->GetComponent(f->refType));
    } else if (f->kind == FieldKind::Binding) {
        return error = "bindings cannot be set from a script", false;
    } else if (!engine::FieldValueFromWord(*_content, *f, text, v, error)) {
        error = c.type().name + "." + name + ": " + error;
        return false;
    }
    if (index >= 0) {
        Value all = f->get(c);
        if (static_cast<std::size_t>(index) >= all.items.size())
            all.items.resize(static_cast<std::size_t>(index) + 1);
        all.items[static_cast<std::size_t>(index)] = v;
        f->set(c, all);
    } else {
        f->set(c, v);
    }
    return true;
}

void ScenarioRunner::CmdSeed(const std::vector<std::string>& w) {
    _options.seed = Count(w[1], UINT64_MAX);
}

void ScenarioRunner::CmdDataDir(const std::vector<std::string>& w) {
    _dataDir = w[1];
}

void ScenarioRunner::CmdBackend(const std::vector<std::string>& w) {
    std::string url = w[1];
    if (url == "local") {
        std::string error;
        if (!OpenSession().StartBackend(_options.backendBinary, error)) throw std::runtime_error(error);
        url = _session->backend().url();
        _localBackendUrl = url;
    }
    _options.backendUrl = url;
}

void ScenarioRunner::CmdFrameTime(const std::vector<std::string>& w) {
    _frameTime = Number(w[1]);
}

void ScenarioRunner::CmdPrefs(const std::vector<std::string>& w) {
    NeedWords(w, 2, "prefs clear | prefs set TYPE KEY VALUE");
    auto& store = runtime().prefs();
    if (w[1] == "clear") {
        store.DeleteAll();
    } else if (w[1] == "set") {
        NeedWords(w, 5, "prefs set int|float|text KEY VALUE");
        engine::SaveStore::Entry e;
        std::string error;
        if (!SavedEntryFromWords(w[2], w[3], w[4], e, error)) throw std::runtime_error(error);
        if (e.type == engine::SaveStore::Type::Int)
            store.SetInt(e.key, e.i);
        else if (e.type == engine::SaveStore::Type::Float)
            store.SetFloat(e.key, e.f);
        else
            store.SetString(e.key, e.text);
    } else {
        throw std::runtime_error("unknown prefs command " + w[1]);
    }
}

void ScenarioRunner::CmdScene(const std::vector<std::string>& w) {
    auto& rt = runtime();
    if (w[1] == "empty") {
        _session->stream().LoadEmptyScene();
    } else {
        if (!rt.HasScene(w[1])) throw std::runtime_error("no scene " + Quote(w[1]));
        _session->stream().LoadScene(w[1]);
    }
    Frames(1);
}

void ScenarioRunner::CmdSpawn(const std::vector<std::string>& w) {
    const engine::Template* t = _content->FindTemplate(w[1]);
    if (!t) throw std::runtime_error("no template " + Quote(w[1]));
    auto& rt = runtime();
    GameObject* o = rt.Instantiate(*t);
    if (o && w.size() > 2) o->SetName(w[2]);
    rt.RunPendingStarts();
}

void ScenarioRunner::CmdFrames(const std::vector<std::string>& w) {
    Frames(Count(w[1], kMaxFramesPerCommand));
}

void ScenarioRunner::CmdSeconds(const std::vector<std::string>& w) {
    Frames(FramesFor(Number(w[1]), _frameTime));
}

void ScenarioRunner::Input(InputEvent event, const char* control) {
    runtime();
    switch (_session->stream().Apply(event)) {
        case InputResult::NoObject:
            throw std::runtime_error("no object " + Quote(event.target));
        case InputResult::NoControl:
            throw std::runtime_error(std::string("no ") + control + " on " + Quote(event.target));
        default:
            break;
    }
}

void ScenarioRunner::CmdKey(const std::vector<std::string>& w) {
    Input({w[1] == "down" ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp, w[2], {}}, "key");
}

void ScenarioRunner::CmdPointer(const std::vector<std::string>& w) {
    InputEvent::Kind kind;
    InputKindFromWord(w[0], kind);
    Input({kind, w[1], {}}, "button");
}

void ScenarioRunner::CmdUntargeted(const std::vector<std::string>& w) {
    InputEvent::Kind kind;
    InputKindFromWord(w[0], kind);
    Input({kind, {}, {}}, "control");
}

void ScenarioRunner::CmdToggle(const std::vector<std::string>& w) {
    Input({InputEvent::Kind::Toggle, w[1], w[2] == "on" ? "on" : "off"}, "toggle");
}

void ScenarioRunner::CmdType(const std::vector<std::string>& w) {
    Input({InputEvent::Kind::Type, w[1], w[2]}, "input field");
}

void ScenarioRunner::CmdCall(const std::vector<std::string>& w) {
    NeedWords(w, 4, "call OBJECT COMPONENT OPERATION [ARG]");
    Component* c = NeedComponent(*Need(w[1]), w[2]);
    const engine::OpInfo* op = c->type().FindOp(w[3]);
    if (!op) throw std::runtime_error("no operation " + w[2] + "." + w[3]);
    Value arg;
    if (op->arg != Value::Kind::None) {
        if (w.size() < 5) throw std::runtime_error(w[3] + " needs an argument");
        std::string error;
        if (!engine::ValueFromWord(op->arg, w[4], arg, error))
            throw std::runtime_error(engine::ArgumentName(w[2], w[3]) + ": " + error);
    }
    runtime().CallOperation(*c, w[3], arg);
}

void ScenarioRunner::CmdSet(const std::vector<std::string>& w) {
    NeedWords(w, 5, "set OBJECT COMPONENT FIELD VALUE");
    Component* c = NeedComponent(*Need(w[1]), w[2]);
    std::string error;
    if (!WriteField(*c, w[3], w[4], error)) throw std::runtime_error(error);
}

void ScenarioRunner::CmdPlace(const std::vector<std::string>& w) {
    GameObject* o = Need(w[1]);
    o->SetPosition({Number(w[2]), Number(w[3]), w.size() > 4 ? Number(w[4]) : o->position().z});
}

void ScenarioRunner::CmdAdReady(const std::vector<std::string>& w) {
    runtime();
    _ads->ForceReady(w[2], w[3] == "on");
}

void ScenarioRunner::CmdAdFinish(const std::vector<std::string>& w) {
    runtime();
    const engine::ShowResult result = w[3] == "Finished"  ? engine::ShowResult::Finished
                                      : w[3] == "Skipped" ? engine::ShowResult::Skipped
                                                          : engine::ShowResult::Failed;
    _ads->DeliverFinish(w[2], result);
}

void ScenarioRunner::CmdAdFillDelay(const std::vector<std::string>& w) {
    runtime();
    _ads->SetFillDelay(Number(w[2]));
}

// Headless frames take no wall-clock time, so a transfer would look endless. No frame passes while
// a transfer runs; once they have all ended, frames run until the game has taken them up (and
// started and finished any that follow). The frames a script sees therefore do not depend on how
// fast the network was, and a run stays the same run. A wall-clock time-out bounds the wait.
void ScenarioRunner::CmdWaitTransfers(const std::vector<std::string>& w) {
    const float limit = w.size() > 1 ? Number(w[1]) : 10.f;
    auto& rt = runtime();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<float>(limit);
    while (rt.downloads().inFlight() > 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            Fail("transfers still running after " + Value::Float(limit).ToString() + " seconds");
            return;
        }
        if (rt.downloads().running() > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        else
            Step();
    }
}

void ScenarioRunner::ExpectAdShown(const std::vector<std::string>& w) {
    runtime();
    const int shown = _ads->shownCount(w[2]);
    Check(shown == Integer(w[3]),
          "expected " + w[3] + " shows of " + w[2] + ", got " + std::to_string(shown));
}

void ScenarioRunner::ExpectAdInitialised(const std::vector<std::string>& w) {
    runtime();
    const std::string actual = !_ads->initialised()
                                   ? "not initialised"
                                   : _ads->gameId() + (_ads->testMode() ? " testmode" : " live");
    Check(actual == w[2] + " " + w[3],
          "expected ad service initialised " + w[2] + " " + w[3] + ", got " + actual);
}

void ScenarioRunner::ExpectOpened(const std::vector<std::string>& w) {
    runtime();
    const auto& opened = _urls->opened();
    Check(std::find(opened.begin(), opened.end(), w[2]) != opened.end(), "expected opened " + Quote(w[2]));
}

void ScenarioRunner::ExpectOpenedCount(const std::vector<std::string>& w) {
    runtime();
    const long count = static_cast<long>(_urls->opened().size());
    Check(count == Integer(w[2]), "expected " + w[2] + " URLs opened, got " + std::to_string(count));
}

void ScenarioRunner::CmdLogClear(const std::vector<std::string>&) {
    runtime().log().Clear();
}

void ScenarioRunner::CmdDumpPrefs(const std::vector<std::string>&) {
    const engine::Secrets secrets = CurrentSecrets();
    for (const auto& e : runtime().prefs().All()) {
        std::ostringstream line;
        line << "pref " << e.key << " = ";
        if (e.type == engine::SaveStore::Type::Int)
            line << "int " << e.i;
        else if (e.type == engine::SaveStore::Type::Float)
            line << "float " << e.f;
        else if (secrets.IsSecretKey(e.key))
            line << "text " << engine::Secrets::Hidden(e.text);
        else
            line << "text " << Quote(e.text);
        Print(line.str());
    }
}

void ScenarioRunner::CmdDumpObject(const std::vector<std::string>& w) {
    GameObject* o = Need(w[2]);
    Print("object " + o->Path() + " active=" + (o->activeInHierarchy() ? "true" : "false") +
          " tag=" + o->tag() + " position=" + Value::Vector(o->position()).ToString());
    for (const auto& c : o->components())
        for (const auto& f : c->type().fields) {
            const std::string value = f.get(*c).ToString();
            Print("  " + c->type().name + "." + f.name + " = " +
                  (f.secret ? engine::Secrets::Hidden(value) : value));
        }
}

std::uint64_t ScenarioRunner::StateHashNow() {
    engine::Secrets secrets = CurrentSecrets();
    // The local backend listens on another port each run; fields that hold its address (the
    // backend client's and the promotion's links) must not make the same play hash differently.
    if (!_localBackendUrl.empty()) secrets.AlsoHide(_localBackendUrl);
    for (const std::string& seen : _secretsSeen) secrets.AlsoHide(seen);
    return engine::StateHash(runtime(), secrets);
}

std::string ScenarioRunner::HashHex() {
    return game::HashHex(StateHashNow());
}

void ScenarioRunner::CmdHash(const std::vector<std::string>&) {
    Print("hash " + HashHex());
}

void ScenarioRunner::ExpectPrefs(const std::vector<std::string>& w) {
    const std::string& key = w[2];
    auto all = runtime().prefs().All();
    const engine::SaveStore::Entry* found = nullptr;
    for (const auto& e : all)
        if (e.key == key) found = &e;
    if (w[3] == "absent") {
        Check(!found, "expected prefs " + key + " absent, it is there");
        return;
    }
    std::string actual = "absent";
    if (found) {
        if (found->type == engine::SaveStore::Type::Int)
            actual = std::to_string(found->i);
        else if (found->type == engine::SaveStore::Type::Float)
            actual = Value::Float(found->f).ToString();
        else
            actual = found->text;
    }
    const bool secret = found && CurrentSecrets().IsSecretKey(key);
    Check(found && SameValue(actual, w[3]), "expected prefs " + key + " = " + Quote(w[3]) + ", got " +
                                                (secret ? engine::Secrets::Hidden(actual) : Quote(actual)));
}

// The text of OBJECT's own Text or InputField; when it has neither, that of its first child, as
// the game reads the counts and prices shown on buttons from their labels.
void ScenarioRunner::ExpectText(const std::vector<std::string>& w) {
    GameObject* o = Need(w[2]);
    std::string actual;
    bool have = false;
    auto read = [&](GameObject* g) {
        if (auto* t = g->GetComponent<engine::Text>()) return actual = t->text, have = true;
        if (auto* f = g->GetComponent<engine::InputField>()) return actual = f->text, have = true;
        return false;
    };
    if (!read(o) && o->Child(0)) read(o->Child(0));
    if (!have) throw std::runtime_error("no text on " + Quote(w[2]) + " or its first child");
    Check(actual == w[3], "expected text of " + w[2] + " = " + Quote(w[3]) + ", got " + Quote(actual));
}

void ScenarioRunner::ExpectActive(const std::vector<std::string>& w) {
    GameObject* o = Resolve(w[2]);
    const bool active = o && o->activeInHierarchy();
    Check((w[3] == "true") == active, "expected " + w[2] + " active " + w[3] + ", got " +
                                          (o ? (active ? "true" : "false") : "no object"));
}

void ScenarioRunner::ExpectExists(const std::vector<std::string>& w) {
    GameObject* o = Resolve(w[2]);
    const bool exists = o && !o->destroyed();
    Check((w[3] == "true") == exists, "expected " + w[2] + " exists " + w[3]);
}

void ScenarioRunner::ExpectInteractable(const std::vector<std::string>& w) {
    GameObject* o = Need(w[2]);
    bool value;
    if (auto* b = o->GetComponent<engine::Button>())
        value = b->interactable;
    else if (auto* t = o->GetComponent<engine::Toggle>())
        value = t->interactable;
    else if (auto* f = o->GetComponent<engine::InputField>())
        value = f->interactable;
    else
        throw std::runtime_error("nothing interactable on " + Quote(w[2]));
    Check((w[3] == "true") == value, "expected " + w[2] + " interactable " + w[3]);
}

void ScenarioRunner::ExpectField(const std::vector<std::string>& w) {
    Component* c = NeedComponent(*Need(w[2]), w[3]);
    bool ok, secret;
    const std::string actual = ReadField(*c, w[4], ok, secret);
    if (!ok) throw std::runtime_error(actual);
    Check(SameValue(actual, w[5]), "expected " + w[2] + " " + w[3] + "." + w[4] + " = " + Quote(w[5]) +
                                       ", got " + (secret ? engine::Secrets::Hidden(actual) : Quote(actual)));
}

void ScenarioRunner::ExpectLog(const std::vector<std::string>& w) {
    Check(runtime().log().Contains(w[2]), "expected log line " + Quote(w[2]));
}

void ScenarioRunner::ExpectNoLog(const std::vector<std::string>& w) {
    Check(!runtime().log().Contains(w[2]), "unexpected log line " + Quote(w[2]));
}

void ScenarioRunner::ExpectScene(const std::vector<std::string>& w) {
    const std::string& scene = runtime().sceneName();
    Check(scene == w[2], "expected scene " + Quote(w[2]) + ", got " + Quote(scene));
}

void ScenarioRunner::ExpectTimescale(const std::vector<std::string>& w) {
    const float scale = runtime().time().timeScale;
    Check(std::fabs(scale - Number(w[2])) <= 1e-4f,
          "expected time scale " + w[2] + ", got " + Value::Float(scale).ToString());
}

void ScenarioRunner::ExpectCountTag(const std::vector<std::string>& w) {
    const auto n = static_cast<std::uint64_t>(runtime().FindAllWithTag(w[2]).size());
    Check(n == Count(w[3], INT32_MAX),
          "expected " + w[3] + " active objects tagged " + w[2] + ", got " + std::to_string(n));
}

void ScenarioRunner::ExpectPosition(const std::vector<std::string>& w) {
    GameObject* o = Need(w[2]);
    const float tol = w.size() > 5 ? Number(w[5]) : 1e-3f;
    const engine::Vec3 p = o->position();
    Check(std::fabs(p.x - Number(w[3])) <= tol && std::fabs(p.y - Number(w[4])) <= tol,
          "expected " + w[2] + " at " + w[3] + " " + w[4] + ", got " + Value::Vector(p).ToString());
}

void ScenarioRunner::ExpectHash(const std::vector<std::string>& w) {
    std::string expected = w[2];
    for (char& c : expected) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::string actual = HashHex();
    Check(actual == expected, "expected hash " + expected + ", got " + actual);
}

}  // namespace game
