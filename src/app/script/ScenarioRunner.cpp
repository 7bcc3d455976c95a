/*
 * Plays a script against a game session and counts the checks that pass and fail. RunFile reads
 * the text, RunText has Parse vet every line, and only if none failed are the lines carried out in
 * order by the methods their table rows name. The session opens and the runtime starts on first
 * demand, so set-up commands can still choose the folder and the backend; whatever calls runtime()
 * starts the game. Failures meet in Fail, and Summary closes the script. Secret values met on the
 * way gather in _secretsSeen, which StateHashNow hides from the hash.
 */
#include "app/script/ScenarioRunner.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "app/script/ScriptCommandTable.h"
#include "app/script/ScriptFields.h"
#include "app/session/RuntimeSetup.h"
#include "app/text/ScriptWords.h"
#include "platform/ads/LocalAdService.h"
#include "platform/core/Content.h"
#include "platform/core/GameObject.h"
#include "platform/core/Runtime.h"
#include "platform/core/Secrets.h"
#include "platform/core/StateHash.h"
#include "platform/store/SaveStore.h"
#include "platform/urls/RecordingUrlOpener.h"

namespace game {

namespace fs = std::filesystem;
using engine::Component;
using engine::FieldInfo;
using engine::GameObject;

namespace {

// The run cannot go on at all (its data folder is another copy's): it ends at once.
struct RunRefused : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace

ScenarioRunner::ScenarioRunner(std::shared_ptr<const engine::Content> content, RunOptions options,
                               std::ostream& out)
    : _content(std::move(content)), _options(std::move(options)), _out(out) {
    // Read from the member, since the options parameter has already been moved from.
    _dataDir = _options.dataDir;
}

ScenarioRunner::~ScenarioRunner() {
    // Changes the save file never took are lost with the run: the report says so.
    if (started())
        if (const std::string unsaved = CloseGameStore(_session->runtime()); !unsaved.empty())
            _out << "save store: " << unsaved << std::endl;
    // The store had to be closed while the runtime was alive. From here on _ads and _urls must not
    // be used, since the runtime owned both services.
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
        // The raw pointers are taken before the moves below empty the unique_ptrs; the checks use
        // them to look into the services.
        _ads = ads.get();
        _urls = urls.get();
        services.ads = std::move(ads);
        services.urls = std::move(urls);
        std::string error;
        if (!session.Lock(error)) throw RunRefused(error);
        session.Start(_content, std::move(services), _options);
        // Must follow Start: it asks CurrentSecrets, which calls runtime() again, and that call
        // has to find the game started. Secrets already in the store are noted here, before a
        // command can replace them.
        NoteStoreSecrets();
        if (!_options.record.empty()) session.Record(_options.seed);
    }
    return _session->runtime();
}

Session& ScenarioRunner::OpenSession() {
    if (!_session) {
        // Held in a local until its folder is made: if MakeFolder throws, _session stays empty and
        // the next call tries again.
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
    // An empty file leaves `in` good, because copying no bytes sets the fail bit of `ss` only. It
    // goes on to RunText and fails there as a script with no commands.
    if (in) ss << in.rdbuf();
    if (!in) {
        _where = path;
        Fail(std::string("cannot read: ") + std::strerror(errno));
        Summary();
        return false;
    }
    return RunText(ss.str(), path);
}

// Goes on after a bad line, so one pass reports them all. What later lines depend on (game
// started, frame time, local backend) is followed in locals, and _frameTime itself is left alone.
// Only failures added by this call decide the result, so a runner that failed an earlier script
// can still accept this one.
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
            // Called for its exception alone: the count is dropped, but a wait of too many frames
            // is refused now, at the frame time that will hold when this line runs.
            if (c->name == "seconds") FramesFor(Number(words[1]), frameTime);
        } catch (const std::exception& e) {
            Fail(c->name + ": " + e.what());
            continue;
        }
        // `c` points into the static command table, so it stays valid as long as the line is kept.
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
                // A command that throws counts as one failure and the script goes on with the next
                // line. RunRefused ends the loop, so it is caught ahead of its base class. Stopped
                // is no std::exception and passes both handlers to reach the outer one.
                try {
                    if (line.command->phase == Phase::Run) runtime();
                    (this->*line.command->run)(line.words);
                    // Reached only when the command did not throw, so a failed line is neither
                    // noted nor recorded here.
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

// With recording on, StateHashNow goes through runtime(), so the session exists when its recorder
// is used. A failed Finish is counted after the totals are out; RunText reads _failed after this
// call and still returns false.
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

// Two forms can store a secret, both with the value as fifth word: `prefs set text KEY VALUE` and
// `set OBJECT COMPONENT FIELD VALUE`. Other commands return before anything calls runtime(), so
// asking about a set-up line does not start the game.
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

// Starts the game if it is not running. Print therefore tests started() first; otherwise reporting
// a parse error would launch the game.
engine::Secrets ScenarioRunner::CurrentSecrets() {
    return GameSecrets(runtime());
}

GameObject* ScenarioRunner::Resolve(const std::string& path) {
    return runtime().FindPath(path);
}

// For commands that cannot go on without the object: the exception ends the command and RunText
// reports it. Resolve serves callers for whom null is an answer.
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

// Looks for a stop request before each frame, so a long command ends between two frames.
void ScenarioRunner::Frames(std::uint64_t n) {
    for (std::uint64_t i = 0; i < n; ++i) {
        ThrowIfStopped();
        Step();
    }
}

std::uint64_t ScenarioRunner::StateHashNow() {
    // A local copy: what is added below affects this hash, not what Print redacts.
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

}  // namespace game
