/*
 * Runs scenario scripts and recorded replays against a headless game. RunText splits a script into
 * words line by line, and Execute finds the handler for the first word; handlers drive the game
 * through _runtime and _stream and report trouble by throwing, which RunText counts as a failure
 * before it goes on. The runtime is built on the first call of runtime(), which also sets _stream,
 * _ads and _urls, so a handler calls it before it touches those. RunReplay sends the script steps
 * of a replay through the same Execute.
 */
#include "app/ScenarioRunner.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "app/InputEvent.h"
#include "app/ScriptWords.h"
#include "platform/ads/LocalAdService.h"
#include "platform/core/Content.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflection.h"
#include "platform/core/Runtime.h"
#include "platform/core/StateHash.h"
#include "platform/net/BackgroundDownloader.h"
#include "platform/net/CurlHttpClient.h"
#include "platform/store/SaveStore.h"
#include "platform/store/SqliteSaveStore.h"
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

// The whole word must be an integer: "12.5" and an empty word fail. strtol clamps on overflow and
// sets errno, so errno is cleared before and tested after.
bool ParseLong(const std::string& s, long& out) {
    char* end = nullptr;
    errno = 0;
    out = std::strtol(s.c_str(), &end, 10);
    return !s.empty() && end && *end == '\0' && errno == 0;
}

bool ParseFloat(const std::string& s, float& out) {
    char* end = nullptr;
    out = std::strtof(s.c_str(), &end);
    return !s.empty() && end && *end == '\0';
}

// Numbers compare as numbers (floats within 1e-4), anything else as text.
bool SameValue(const std::string& actual, const std::string& expected) {
    if (actual == expected) return true;
    float a, e;
    // Once both sides are numbers this result is final: "1" matches "1.00005", which differs by
    // 0.00005, but not "1.001".
    if (ParseFloat(actual, a) && ParseFloat(expected, e)) return std::fabs(a - e) <= 1e-4f;
    // Vectors and colours: word by word.
    std::istringstream as(actual), es(expected);
    std::string aw, ew;
    bool any = false;
    while (true) {
        const bool ha = static_cast<bool>(as >> aw), he = static_cast<bool>(es >> ew);
        // Both texts must run out of words together, so "0 1" does not match "0 1 0". The any flag
        // stops two different blank texts from passing as equal.
        if (!ha || !he) return !ha && !he && any;
        if (!(ParseFloat(aw, a) && ParseFloat(ew, e) && std::fabs(a - e) <= 1e-4f)) return false;
        any = true;
    }
}

// "field" or "field[3]".
bool SplitIndex(const std::string& fieldRef, std::string& name, long& index) {
    // -1 tells the callers that the whole field is meant.
    index = -1;
    const auto open = fieldRef.find('[');
    if (open == std::string::npos) {
        name = fieldRef;
        return true;
    }
    if (fieldRef.back() != ']') return false;
    name = fieldRef.substr(0, open);
    // For "speed[3]" the bracket is at 5 and the length is 8, so one character, "3", is read from
    // position 6. Empty brackets and a negative index are refused.
    return ParseLong(fieldRef.substr(open + 1, fieldRef.size() - open - 2), index) && index >= 0;
}

}  // namespace

ScenarioRunner::ScenarioRunner(std::shared_ptr<const engine::Content> content, RunnerOptions options,
                               std::ostream& out)
    : _content(std::move(content)), _options(std::move(options)), _out(out) {
    // Only the folder is settled here. The runtime comes later, so that seed, data-dir and backend
    // commands at the top of a script can still shape how it is built.
    _dataDir = _options.dataDir;
}

ScenarioRunner::~ScenarioRunner() {
    // The order counts: the runtime has its store open in the data folder and the backend keeps
    // its database there, so both must end before the folder is removed.
    _runtime.reset();
    _backend.Stop();
    if (_ownsDataDir) {
        // The error_code form does not throw when a file cannot be removed, which a destructor
        // must avoid.
        std::error_code ec;
        fs::remove_all(_dataDir, ec);
    }
}

std::vector<std::string> ScenarioRunner::Tokenize(const std::string& line, std::string& error) {
    return TokenizeLine(line, error);
}

// Builds the runtime on the first call and returns the same one afterwards. Handlers also call it
// just for that effect, before they use _stream, _ads or _urls.
engine::Runtime& ScenarioRunner::runtime() {
    if (!_runtime) {
        if (_dataDir.empty()) {
            std::string tmpl = (fs::temp_directory_path() / "tollivar-run-XXXXXX").string();
            // mkdtemp replaces the X characters in place, so it needs a writable string, and tmpl
            // then holds the real name.
            if (!mkdtemp(tmpl.data())) throw std::runtime_error("cannot make a temp folder");
            _dataDir = tmpl;
            // Marks the folder as the runner's own, which is what allows the destructor to delete
            // it.
            _ownsDataDir = true;
        }
        engine::Services services;
        services.http = std::make_unique<engine::CurlHttpClient>();
        services.downloadClients = [] { return std::make_unique<engine::CurlHttpClient>(); };
        auto ads = std::make_unique<engine::LocalAdService>();
        auto urls = std::make_unique<engine::RecordingUrlOpener>();
        // The raw pointers are taken before ownership moves into the services. They let ad
        // commands and checks reach the services, and are valid as long as the runtime is.
        _ads = ads.get();
        _urls = urls.get();
        services.ads = std::move(ads);
        services.urls = std::move(urls);
        _runtime = std::make_unique<engine::Runtime>(_content, std::move(services), _options.seed);
        _stream = std::make_unique<InputStream>(*_runtime);
        _runtime->SetSetting("dataDir", _dataDir);
        if (!_options.backendUrl.empty()) _runtime->SetSetting("backendUrl", _options.backendUrl);
        if (!_options.adGameId.empty()) _runtime->SetSetting("adGameId", _options.adGameId);
        OpenStore();
        if (!_options.record.empty()) {
            // The recording copies the store as its starting state, so this has to come after
            // OpenStore. Earlier it would record the contents of the store that OpenStore
            // replaces.
            _recorder.Begin(_options.seed, _runtime->Prefs().All());
            _stream->Record(&_recorder);
        }
    }
    return *_runtime;
}

// Needs a runtime and a chosen _dataDir. It runs once when the runtime is built and again when a
// data-dir command moves a running game to another folder.
void ScenarioRunner::OpenStore() {
    fs::create_directories(_dataDir);
    auto store = engine::SqliteSaveStore::Open((fs::path(_dataDir) / "save.db").string(), _runtime->Log());
    // If the database cannot be opened, the runtime goes on with the store it already has.
    if (store) _runtime->ReplaceStore(std::move(store));
    _runtime->SetSetting("dataDir", _dataDir);
}

bool ScenarioRunner::RunFile(const std::string& path) {
    std::ifstream in(path);
    if (!in) {
        _out << "cannot read " << path << "\n";
        _out << "0 passed, 1 failed\n";
        return false;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    return RunText(ss.str(), path);
}

// A bad line is counted and the next one still runs, so one pass shows all the failures of a
// script. The counters are not cleared here: a second text run by the same runner adds to them,
// and the result covers both.
bool ScenarioRunner::RunText(const std::string& text, const std::string& name) {
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        // Fail puts this in front of its message, so it must be set before the line is tokenized
        // or run.
        _where = name + ":" + std::to_string(number);
        std::string error;
        auto words = Tokenize(line, error);
        if (!error.empty()) {
            Fail(error);
            continue;
        }
        if (words.empty()) continue;
        try {
            Execute(words);
        } catch (const std::exception& e) {
            Fail(words[0] + ": " + e.what());
        }
    }
    _out << _passed << " passed, " << _failed << " failed\n";
    if (!_options.record.empty()) {
        // The same hash goes into the file's end line and onto the output. Calling runtime() here
        // also covers a script that never needed one, which still gets a complete recording.
        const std::uint64_t hash = engine::StateHash(runtime());
        std::string error;
        if (!_recorder.Finish(hash, _options.record, error)) {
            _out << error << "\n";
            // A recording that cannot be written makes the whole run fail, even if each check
            // passed.
            ++_failed;
        }
        _out << "hash " << HashHex(hash) << "\n";
    }
    _out.flush();
    return _failed == 0;
}

// Returns true when each step could be played and the final state hash equals the recorded one.
// The file is parsed completely before a runtime is built, so a damaged replay changes nothing in
// the game.
bool ScenarioRunner::RunReplay(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        _out << "cannot read " << path << "\n";
        return false;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    std::string error;
    const std::optional<Replay> replay = ParseReplay(ss.str(), path, error);
    if (!replay) {
        _out << "replay refused: " << error << "\n";
        return false;
    }
    // The option is read when runtime() builds the runtime, so it has to be set before that call.
    _options.seed = replay->seed;
    auto& rt = runtime();
    // Covers a runtime that existed already, for which the option above comes too late.
    rt.random().Seed(replay->seed);
    RestoreStore(rt.Prefs(), replay->store);
    // Script steps go back through Execute, so a replayed command takes the same path as one read
    // from a script.
    const bool played = PlayReplay(
        *_stream, *replay, [this](const std::vector<std::string>& words) { Execute(words); }, path, error);
    if (!played) _out << "replay stopped: " << error << "\n";
    const std::uint64_t hash = engine::StateHash(rt);
    const bool same = played && (!replay->endHash || *replay->endHash == hash);
    // Reported only after a complete playback, since a run that stopped early is bound to differ.
    // When same is false here there must be an end hash, so reading it is valid.
    if (played && !same)
        _out << "replay ends in another state than the recording: recorded " << HashHex(*replay->endHash) << "\n";
    _out << "hash " << HashHex(hash) << "\n";
    _out.flush();
    return same;
}

// A failed check does not throw, so the rest of a handler still runs.
void ScenarioRunner::Check(bool ok, const std::string& what) {
    if (ok)
        ++_passed;
    else
        Fail(what);
}

void ScenarioRunner::Fail(const std::string& what) {
    ++_failed;
    _out << "FAIL " << _where << ": " << what << "\n";
}

GameObject* ScenarioRunner::Resolve(const std::string& path) { return ResolveObject(runtime(), path); }

// For commands that make no sense without the object. The exception ends the current line; checks
// that accept a missing object call Resolve instead.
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

// Steps the game n times with the current frame time; zero or a negative n runs no frame. Frames
// go through the stream, which has the recorder attached when a run is recorded.
void ScenarioRunner::Frames(long n) {
    runtime();
    for (long i = 0; i < n; ++i) _stream->Step(_frameTime);
}

// Returns the value as text with ok set to true. Otherwise ok is false and the returned text is
// the error message, so a caller must look at ok first.
std::string ScenarioRunner::ReadField(Component& c, const std::string& fieldRef, bool& ok) {
    std::string name;
    long index;
    ok = false;
    if (!SplitIndex(fieldRef, name, index)) return "bad field " + fieldRef;
    const FieldInfo* f = c.type().FindField(name);
    if (!f) return "no field " + c.type().name + "." + name;
    Value v = f->get(c);
    if (index >= 0) {
        // An index is valid only on an array field and within its current length; reading does not
        // grow the array as writing does.
        if (!f->array || static_cast<std::size_t>(index) >= v.items.size()) return "no element " + fieldRef;
        v = v.items[static_cast<std::size_t>(index)];
    }
    ok = true;
    return v.ToString();
}

// Converts the text according to the field's kind, then stores it as the whole field or as one
// element. The field is set at the very end, so when this returns false the component is unchanged
// and error says why.
bool ScenarioRunner::WriteField(Component& c, const std::string& fieldRef, const std::string& text,
                                std::string& error) {
    std::string name;
    long index;
    if (!SplitIndex(fieldRef, name, index)) {
        error = "bad field " + fieldRef;
        return false;
    }
    const FieldInfo* f = c.type().FindField(name);
    if (!f) {
        error = "no field " + c.type().name + "." + name;
        return false;
    }
    // One text can hold one element at most, so an array has to be filled by index.
    if (f->array && index < 0) {
        error = name + " is an array: set " + name + "[i]";
        return false;
    }
    Value v;
    long l;
    float x;
    switch (f->kind) {
        case FieldKind::Int:
            // The comma expression sets error and then returns false; the cases below leave in the
            // same way.
            if (!ParseLong(text, l)) return error = "expected an integer", false;
            v = Value::Int(static_cast<int>(l));
            break;
        case FieldKind::Float:
            if (!ParseFloat(text, x)) return error = "expected a number", false;
            v = Value::Float(x);
            break;
        case FieldKind::Bool:
            if (text != "true" && text != "false") return error = "expected true or false", false;
            v = Value::Bool(text == "true");
            break;
        case FieldKind::Text:
        case FieldKind::Key:
        case FieldKind::Sprite:
        case FieldKind::Atlas:
        case FieldKind::Clip:
            v = Value::Text(text);
            break;
        case FieldKind::Vector:
        case FieldKind::Color: {
            std::istringstream in(text);
            // Words left out keep these defaults: "1 0.5" gives the vector 1 0.5 0, or the colour
            // 1 0.5 0 with a last component of 1.
            float a[4] = {0, 0, 0, 1};
            int n = 0;
            std::string w;
            while (n < 4 && in >> w && ParseFloat(w, a[n])) ++n;
            if (n < 2) return error = "expected numbers", false;
            v = f->kind == FieldKind::Vector ? Value::Vector({a[0], a[1], n > 2 ? a[2] : 0.f})
                                             : Value::Col({a[0], a[1], a[2], a[3]});
            break;
        }
        case FieldKind::Object:
        case FieldKind::Component: {
            // The word null clears the reference, so an object with exactly that path cannot be
            // named here.
            if (text == "null") {
                v = Value::Obj({});
                break;
            }
            GameObject* target = Resolve(text);
            if (!target) return error = "no object " + Quote(text), false;
            // A component field is given by its object's path; the component is then looked up by
            // the type the field refers to.
            v = f->kind == FieldKind::Object ? Value::Obj(target->ref())
                                             : Value::Comp(target->ref(), target->GetComponent(f->refType));
            break;
        }
        case FieldKind::Template: {
            const engine::Template* t = _content->FindTemplate(text);
            // For "null" the lookup normally finds nothing, and the null pointer is stored as an
            // empty template.
            if (!t && text != "null") return error = "no template " + Quote(text), false;
            v = Value::Tmpl(t);
            break;
        }
        case FieldKind::Binding:
            return error = "bindings cannot be set from a script", false;
    }
    if (index >= 0) {
        // The field is read and set as a whole, so one element is changed in a copy of the array,
        // which is then written back.
        Value all = f->get(c);
        // Writing past the end grows the array: index 4 in an array of 2 makes it 5 long, with
        // default values at 2 and 3.
        if (static_cast<std::size_t>(index) >= all.items.size())
            all.items.resize(static_cast<std::size_t>(index) + 1);
        all.items[static_cast<std::size_t>(index)] = v;
        f->set(c, all);
    } else {
        f->set(c, v);
    }
    return true;
}

namespace {

// The count n includes the command word itself, so "frames" alone has 1 word where 2 are needed.
// Extra words are let through.
void NeedWords(const std::vector<std::string>& w, std::size_t n, const char* usage) {
    if (w.size() < n) throw std::runtime_error(std::string("usage: ") + usage);
}

// Throws instead of returning a flag, so handlers can use it inside an expression. Integer below
// works the same way.
float Number(const std::string& s) {
    float f;
    if (!ParseFloat(s, f)) throw std::runtime_error("expected a number, got " + Quote(s));
    return f;
}

long Integer(const std::string& s) {
    long l;
    if (!ParseLong(s, l)) throw std::runtime_error("expected an integer, got " + Quote(s));
    return l;
}

}  // namespace

// Looks up the first word, runs its handler and, when a run is recorded, notes the command. The
// list must not be empty, and exceptions from the handler pass through to the caller.
void ScenarioRunner::Execute(const std::vector<std::string>& w) {
    // One handler per command; the table is the list of commands.
    using Handler = void (ScenarioRunner::*)(const std::vector<std::string>&);
    // A new command needs an entry here and, if it changes the game other than by inputs, frames
    // or scene loads, one in kRecorded too. Several words may share a handler, which can tell them
    // apart by w[0].
    static const std::map<std::string, Handler> kCommands = {
        {"seed", &ScenarioRunner::CmdSeed},
        {"data-dir", &ScenarioRunner::CmdDataDir},
        {"backend", &ScenarioRunner::CmdBackend},
        {"prefs", &ScenarioRunner::CmdPrefs},
        {"scene", &ScenarioRunner::CmdScene},
        {"spawn", &ScenarioRunner::CmdSpawn},
        {"frames", &ScenarioRunner::CmdFrames},
        {"seconds", &ScenarioRunner::CmdSeconds},
        {"frame-time", &ScenarioRunner::CmdFrameTime},
        {"key", &ScenarioRunner::CmdKey},
        {"click", &ScenarioRunner::CmdPointer},
        {"press", &ScenarioRunner::CmdPointer},
        {"release", &ScenarioRunner::CmdPointer},
        {"toggle", &ScenarioRunner::CmdToggle},
        {"type", &ScenarioRunner::CmdType},
        {"call", &ScenarioRunner::CmdCall},
        {"set", &ScenarioRunner::CmdSet},
        {"place", &ScenarioRunner::CmdPlace},
        {"ad", &ScenarioRunner::CmdAd},
        {"wait-transfers", &ScenarioRunner::CmdWaitTransfers},
        {"log", &ScenarioRunner::CmdLog},
        {"dump", &ScenarioRunner::CmdDump},
        {"hash", &ScenarioRunner::CmdHash},
        {"expect", &ScenarioRunner::CmdExpect},
    };
    auto it = kCommands.find(w[0]);
    if (it == kCommands.end()) throw std::runtime_error("unknown command");
    (this->*it->second)(w);
    // A replay of the run holds what changed the game beyond inputs, frames and scene loads.
    static const std::set<std::string> kRecorded = {"seed", "data-dir", "backend", "prefs",
                                                     "spawn", "call",     "set",     "place", "ad"};
    // Reached only when the handler did not throw, so a command that failed is not in the
    // recording, where it would stop the playback.
    if (!_options.record.empty() && kRecorded.count(w[0])) _recorder.Script(w);
}

void ScenarioRunner::CmdSeed(const std::vector<std::string>& w) {
    NeedWords(w, 2, "seed N");
    // Before the runtime exists the option is enough, as the runtime is built with it. Later the
    // running generator has to be seeded again.
    _options.seed = static_cast<std::uint64_t>(Integer(w[1]));
    if (_runtime) _runtime->random().Seed(_options.seed);
}

void ScenarioRunner::CmdDataDir(const std::vector<std::string>& w) {
    NeedWords(w, 2, "data-dir DIR");
    _dataDir = w[1];
    // A folder named by the script belongs to the user, and the destructor must leave it alone.
    _ownsDataDir = false;
    // A running game changes to the new folder's store at once; otherwise runtime() opens it there
    // when it is first called.
    if (_runtime) OpenStore();
}

void ScenarioRunner::CmdBackend(const std::vector<std::string>& w) {
    NeedWords(w, 2, "backend URL|local");
    std::string url = w[1];
    if (url == "local") {
        std::string error;
        // Building the runtime settles _dataDir, which may be a new temporary folder, and the
        // backend needs it for its database.
        runtime();
        if (!_backend.Start(_options.backendBinary, _dataDir, error)) throw std::runtime_error(error);
        url = _backend.url();
    }
    // Kept in the options for a runtime that is built by the next call, and set directly for one
    // that is already running.
    _options.backendUrl = url;
    runtime().SetSetting("backendUrl", url);
}

void ScenarioRunner::CmdPrefs(const std::vector<std::string>& w) {
    NeedWords(w, 2, "prefs clear | prefs set TYPE KEY VALUE");
    auto& store = runtime().Prefs();
    if (w[1] == "clear") {
        store.DeleteAll();
    } else if (w[1] == "set") {
        // The first check guarantees only the subcommand, so the longer form checks its own words
        // before it reads them.
        NeedWords(w, 5, "prefs set int|float|text KEY VALUE");
        if (w[2] == "int")
            store.SetInt(w[3], static_cast<int>(Integer(w[4])));
        else if (w[2] == "float")
            store.SetFloat(w[3], Number(w[4]));
        else if (w[2] == "text")
            store.SetString(w[3], w[4]);
        else
            throw std::runtime_error("unknown type " + w[2]);
    } else {
        throw std::runtime_error("unknown prefs command " + w[1]);
    }
}

void ScenarioRunner::CmdScene(const std::vector<std::string>& w) {
    NeedWords(w, 2, "scene NAME|empty");
    auto& rt = runtime();
    if (w[1] == "empty") {
        _stream->LoadEmptyScene();
    } else {
        // Tested before loading, so that a misspelled name fails this line and the current scene
        // stays.
        if (!rt.HasScene(w[1])) throw std::runtime_error("no scene " + Quote(w[1]));
        _stream->LoadScene(w[1]);
    }
    // One frame runs at once, so the next script line sees the scene after its first step.
    Frames(1);
}

void ScenarioRunner::CmdSpawn(const std::vector<std::string>& w) {
    NeedWords(w, 2, "spawn TEMPLATE [NAME]");
    const engine::Template* t = _content->FindTemplate(w[1]);
    if (!t) throw std::runtime_error("no template " + Quote(w[1]));
    auto& rt = runtime();
    GameObject* o = rt.Instantiate(*t);
    // Instantiate may return null, so the name is set only on a real object.
    if (o && w.size() > 2) o->SetName(w[2]);
    // Runs the starts that are due without stepping a frame, so the next line can use the new
    // object while no game time has passed.
    rt.RunPendingStarts();
}

void ScenarioRunner::CmdFrames(const std::vector<std::string>& w) {
    NeedWords(w, 2, "frames N");
    Frames(Integer(w[1]));
}

void ScenarioRunner::CmdSeconds(const std::vector<std::string>& w) {
    NeedWords(w, 2, "seconds T");
    const double t = Number(w[1]);
    // Rounds up to whole frames. The small subtraction absorbs float error: 0.3 seconds at 0.1 per
    // frame divides to about 3.00000007, which would round up to 4 frames without it and gives 3
    // with it.
    Frames(static_cast<long>(std::ceil(t / _frameTime - 1e-6)));
}

void ScenarioRunner::CmdFrameTime(const std::vector<std::string>& w) {
    NeedWords(w, 2, "frame-time T");
    _frameTime = Number(w[1]);
    if (!(_frameTime > 0.f)) throw std::runtime_error("frame time must be positive");
}

// The common path of the key, pointer, toggle and type commands. It turns the stream's result into
// an exception; control is just the word used for the missing part in that message.
void ScenarioRunner::Input(InputEvent event, const char* control) {
    runtime();
    switch (_stream->Apply(event)) {
        case InputResult::NoObject:
            throw std::runtime_error("no object " + Quote(event.target));
        case InputResult::NoControl:
            throw std::runtime_error(std::string("no ") + control + " on " + Quote(event.target));
        default:
            break;
    }
}

void ScenarioRunner::CmdKey(const std::vector<std::string>& w) {
    NeedWords(w, 3, "key down|up KEY");
    Input({w[1] == "down" ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp, w[2], {}}, "key");
}

void ScenarioRunner::CmdPointer(const std::vector<std::string>& w) {
    NeedWords(w, 2, "click OBJECT");
    InputEvent::Kind kind;
    // The command word is itself the input kind: the table sends click, press and release here.
    InputKindFromWord(w[0], kind);
    Input({kind, w[1], {}}, "button");
}

void ScenarioRunner::CmdToggle(const std::vector<std::string>& w) {
    NeedWords(w, 3, "toggle OBJECT on|off");
    // The state is passed on as exactly "on" or "off"; a word other than "on" counts as off.
    Input({InputEvent::Kind::Toggle, w[1], w[2] == "on" ? "on" : "off"}, "toggle");
}

void ScenarioRunner::CmdType(const std::vector<std::string>& w) {
    NeedWords(w, 3, "type OBJECT TEXT");
    Input({InputEvent::Kind::Type, w[1], w[2]}, "input field");
}

// Finds the operation through the component's type, then reads the argument in the form the
// operation declares.
void ScenarioRunner::CmdCall(const std::vector<std::string>& w) {
    NeedWords(w, 4, "call OBJECT COMPONENT OPERATION [ARG]");
    Component* c = NeedComponent(*Need(w[1]), w[2]);
    const engine::OpInfo* op = c->type().FindOp(w[3]);
    if (!op) throw std::runtime_error("no operation " + w[2] + "." + w[3]);
    Value arg;
    // An operation without an argument ignores a further word; one with an argument insists on it.
    if (op->arg != Value::Kind::None) {
        if (w.size() < 5) throw std::runtime_error(w[3] + " needs an argument");
        switch (op->arg) {
            case Value::Kind::Int:
                arg = Value::Int(static_cast<int>(Integer(w[4])));
                break;
            case Value::Kind::Float:
                arg = Value::Float(Number(w[4]));
                break;
            case Value::Kind::Bool:
                arg = Value::Bool(w[4] == "true");
                break;
            default:
                arg = Value::Text(w[4]);
        }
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
    NeedWords(w, 4, "place OBJECT X Y [Z]");
    GameObject* o = Need(w[1]);
    // Without a Z the object keeps its present depth, so a script for a flat scene can give X and
    // Y alone.
    o->SetPosition({Number(w[2]), Number(w[3]), w.size() > 4 ? Number(w[4]) : o->position().z});
}

namespace {

// The words must match exactly, capitals included. Anything else throws, so a typing error cannot
// pass for a real result.
engine::ShowResult ParseShowResult(const std::string& word) {
    if (word == "Finished") return engine::ShowResult::Finished;
    if (word == "Skipped") return engine::ShowResult::Skipped;
    if (word == "Failed") return engine::ShowResult::Failed;
    throw std::runtime_error("expected Finished, Skipped or Failed, got " + Quote(word));
}

}  // namespace

void ScenarioRunner::CmdAd(const std::vector<std::string>& w) {
    NeedWords(w, 3, "ad ready PLACEMENT on|off | ad finish PLACEMENT RESULT | ad fill-delay SECONDS");
    runtime();
    if (w[1] == "ready") {
        // The general check asks for three words, which is all fill-delay needs; ready and finish
        // need a fourth and check for it themselves.
        NeedWords(w, 4, "ad ready PLACEMENT on|off");
        if (w[3] != "on" && w[3] != "off") throw std::runtime_error("expected on or off");
        _ads->ForceReady(w[2], w[3] == "on");
    } else if (w[1] == "finish") {
        NeedWords(w, 4, "ad finish PLACEMENT Finished|Skipped|Failed");
        _ads->DeliverFinish(w[2], ParseShowResult(w[3]));
    } else if (w[1] == "fill-delay") {
        const float seconds = Number(w[2]);
        // The negated comparison also refuses NaN.
        if (!(seconds >= 0.f)) throw std::runtime_error("fill delay must not be negative");
        _ads->SetFillDelay(seconds);
    } else {
        throw std::runtime_error("unknown ad command " + Quote(w[1]));
    }
}

// Headless frames take no wall-clock time, so a transfer would look endless: frames run until
// every download in flight has ended and been taken up, within a wall-clock time-out.
void ScenarioRunner::CmdWaitTransfers(const std::vector<std::string>& w) {
    const float limit = w.size() > 1 ? Number(w[1]) : 10.f;
    auto& rt = runtime();
    // The steady clock does not jump when the system time is changed, so the time-out keeps its
    // length.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<float>(limit);
    while (rt.Downloads().inFlight() > 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            // A time-out counts as one failure and the script goes on with its next line.
            Fail("transfers still running after " + Value::Float(limit).ToString() + " seconds");
            return;
        }
        _stream->Step(_frameTime);  // recorded: a replay runs as many frames
        // The pause gives a transfer real time to advance and bounds the number of frames: with
        // the default 10 seconds and at least 1 ms a turn, about 10000 at most.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Handles the checks on the ad service and the opened URLs. False means that the word is not one
// of these and CmdExpect should try its own; a check that failed still returns true.
bool ScenarioRunner::ExpectService(const std::vector<std::string>& w) {
    const std::string& what = w[1];
    runtime();
    if (what == "ad-shown") {
        NeedWords(w, 4, "expect ad-shown PLACEMENT N");
        const int shown = _ads->shownCount(w[2]);
        Check(shown == Integer(w[3]),
              "expected " + w[3] + " shows of " + w[2] + ", got " + std::to_string(shown));
    } else if (what == "ad-initialised") {
        NeedWords(w, 4, "expect ad-initialised GAMEID testmode|live");
        // The id and the mode are joined into one text, so a single comparison covers both:
        // "expect ad-initialised 42 live" compares with "42 live". Before initialisation the text
        // says so, and the message shows it.
        const std::string actual = !_ads->initialised()
                                       ? "not initialised"
                                       : _ads->gameId() + (_ads->testMode() ? " testmode" : " live");
        Check(actual == w[2] + " " + w[3],
              "expected ad service initialised " + w[2] + " " + w[3] + ", got " + actual);
    } else if (what == "opened") {
        const auto& opened = _urls->opened();
        // The address must match in full, but it may stand anywhere in the list, and repeats do
        // not matter.
        Check(std::find(opened.begin(), opened.end(), w[2]) != opened.end(),
              "expected opened " + Quote(w[2]));
    } else if (what == "opened-count") {
        const long count = static_cast<long>(_urls->opened().size());
        Check(count == Integer(w[2]), "expected " + w[2] + " URLs opened, got " + std::to_string(count));
    } else {
        return false;
    }
    return true;
}

void ScenarioRunner::CmdLog(const std::vector<std::string>& w) {
    NeedWords(w, 2, "log clear");
    // Later log and nolog checks then see only what was logged after this point.
    runtime().Log().Clear();
}

// Prints for a reader and checks nothing, so the pass and fail counts do not change.
void ScenarioRunner::CmdDump(const std::vector<std::string>& w) {
    NeedWords(w, 2, "dump prefs | dump object OBJECT");
    if (w[1] == "prefs") {
        for (const auto& e : runtime().Prefs().All()) {
            _out << "pref " << e.key << " = ";
            if (e.type == engine::SaveStore::Type::Int)
                _out << "int " << e.i;
            else if (e.type == engine::SaveStore::Type::Float)
                _out << "float " << e.f;
            else if (e.key == KEY_PRIVATE_CODE)  // a secret: never printed
                _out << "text (hidden, " << e.text.size() << " characters)";
            else
                _out << "text " << Quote(e.text);
            _out << "\n";
        }
    } else {
        NeedWords(w, 3, "dump object OBJECT");
        GameObject* o = Need(w[2]);
        _out << "object " << o->Path() << " active=" << (o->activeInHierarchy() ? "true" : "false")
             << " tag=" << o->tag() << " position=" << Value::Vector(o->position()).ToString() << "\n";
        // Goes through the type information of the components, so a newly registered field appears
        // without a change here. The names printed are the ones that "set" and "expect field"
        // accept.
        for (const auto& c : o->components())
            for (const auto& f : c->type().fields)
                _out << "  " << c->type().name << "." << f.name << " = " << f.get(*c).ToString() << "\n";
    }
}

void ScenarioRunner::CmdHash(const std::vector<std::string>&) {
    std::ostringstream hex;
    // Padded to 16 digits, the same form as HashHex gives, so the output can be compared directly
    // with a replay's end line.
    hex << std::hex << std::setw(16) << std::setfill('0') << engine::StateHash(runtime());
    _out << "hash " << hex.str() << "\n";
}

// A comparison that does not hold goes to Check, while a missing object or a misused check throws.
// In a script both count as one failure for the line.
void ScenarioRunner::CmdExpect(const std::vector<std::string>& w) {
    NeedWords(w, 3, "expect WHAT ...");
    if (ExpectService(w)) return;
    const std::string& what = w[1];
    auto& rt = runtime();
    if (what == "prefs") {
        NeedWords(w, 4, "expect prefs KEY VALUE|absent");
        const std::string& key = w[2];
        // The list is kept in a local because found points into it.
        auto all = rt.Prefs().All();
        const engine::SaveStore::Entry* found = nullptr;
        for (const auto& e : all)
            if (e.key == key) found = &e;
        if (w[3] == "absent") {
            // Here "absent" stands for a missing key, so a stored text with that very value cannot
            // be checked by this command.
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
        // A missing key fails whatever was expected; the word in actual is then there for the
        // message.
        Check(found && SameValue(actual, w[3]),
              "expected prefs " + key + " = " + Quote(w[3]) + ", got " + Quote(actual));
    } else if (what == "text") {
        NeedWords(w, 4, "expect text OBJECT TEXT");
        GameObject* o = Need(w[2]);
        std::string actual;
        bool have = false;
        auto read = [&](GameObject* g) {
            // Assigns the text, sets have and returns true, all in one expression. A Text
            // component is preferred over an InputField on the same object.
            if (auto* t = g->GetComponent<engine::Text>()) return actual = t->text, have = true;
            if (auto* f = g->GetComponent<engine::InputField>()) return actual = f->text, have = true;
            return false;
        };
        // The first child is tried only if the object has no text of its own, so a button can be
        // named directly when its label is that child.
        if (!read(o) && o->Child(0)) read(o->Child(0));
        if (!have) throw std::runtime_error("no text on " + Quote(w[2]) + " or its first child");
        // Shown text is compared character by character, without the number rule of SameValue: "1"
        // and "1.0" differ.
        Check(actual == w[3], "expected text of " + w[2] + " = " + Quote(w[3]) + ", got " + Quote(actual));
    } else if (what == "active") {
        NeedWords(w, 4, "expect active OBJECT true|false");
        // Resolve is used because a missing object counts as not active, so expecting false passes
        // for it; the message still tells the two cases apart.
        GameObject* o = Resolve(w[2]);
        const bool active = o && o->activeInHierarchy();
        Check((w[3] == "true") == active, "expected " + w[2] + " active " + w[3] + ", got " +
                                              (o ? (active ? "true" : "false") : "no object"));
    } else if (what == "exists") {
        NeedWords(w, 4, "expect exists OBJECT true|false");
        GameObject* o = Resolve(w[2]);
        // An object marked as destroyed counts as gone even while its path can still be resolved.
        const bool exists = o && !o->destroyed();
        Check((w[3] == "true") == exists, "expected " + w[2] + " exists " + w[3]);
    } else if (what == "interactable") {
        NeedWords(w, 4, "expect interactable OBJECT true|false");
        GameObject* o = Need(w[2]);
        bool value;
        // The first control found decides, in the order Button, Toggle, InputField. An object with
        // none of them is an error, not a false.
        if (auto* b = o->GetComponent<engine::Button>())
            value = b->interactable;
        else if (auto* t = o->GetComponent<engine::Toggle>())
            value = t->interactable;
        else if (auto* f = o->GetComponent<engine::InputField>())
            value = f->interactable;
        else
            throw std::runtime_error("nothing interactable on " + Quote(w[2]));
        Check((w[3] == "true") == value, "expected " + w[2] + " interactable " + w[3]);
    } else if (what == "field") {
        NeedWords(w, 6, "expect field OBJECT COMPONENT FIELD VALUE");
        Component* c = NeedComponent(*Need(w[2]), w[3]);
        bool ok;
        const std::string actual = ReadField(*c, w[4], ok);
        // When ok is false, actual holds the reason and not a value.
        if (!ok) throw std::runtime_error(actual);
        Check(SameValue(actual, w[5]),
              "expected " + w[2] + " " + w[3] + "." + w[4] + " = " + Quote(w[5]) + ", got " + Quote(actual));
    } else if (what == "log" || what == "nolog") {
        const bool has = rt.Log().Contains(w[2]);
        Check(what == "log" ? has : !has,
              (what == "log" ? "expected log line " : "unexpected log line ") + Quote(w[2]));
    } else if (what == "scene") {
        Check(rt.sceneName() == w[2], "expected scene " + Quote(w[2]) + ", got " + Quote(rt.sceneName()));
    } else if (what == "timescale") {
        Check(std::fabs(rt.time().timeScale - Number(w[2])) <= 1e-4f,
              "expected time scale " + w[2] + ", got " + Value::Float(rt.time().timeScale).ToString());
    } else if (what == "count-tag") {
        NeedWords(w, 4, "expect count-tag TAG N");
        const long n = static_cast<long>(rt.FindAllWithTag(w[2]).size());
        Check(n == Integer(w[3]),
              "expected " + w[3] + " active objects tagged " + w[2] + ", got " + std::to_string(n));
    } else if (what == "position") {
        NeedWords(w, 5, "expect position OBJECT X Y [TOLERANCE]");
        GameObject* o = Need(w[2]);
        // The default tolerance is 0.001 on each axis: 10.0005 passes for 10, and 10.002 does not.
        // The message shows Z as well, but it is not compared.
        const float tol = w.size() > 5 ? Number(w[5]) : 1e-3f;
        const engine::Vec3 p = o->position();
        Check(std::fabs(p.x - Number(w[3])) <= tol && std::fabs(p.y - Number(w[4])) <= tol,
              "expected " + w[2] + " at " + w[3] + " " + w[4] + ", got " + Value::Vector(p).ToString());
    } else {
        throw std::runtime_error("unknown check " + Quote(what));
    }
}

}  // namespace game
