/*
 * Carries out the script commands that set up, drive and dump a run. A handler gets the command's
 * words, with the name first, and turns them into calls on the runtime, the session's input
 * stream, the content or the ad service. The set-up handlers store their values in _options,
 * _dataDir and _frameTime, which later steps read. Inputs and scene loads go through the session's
 * stream rather than straight to the runtime. Words that cannot be carried out throw
 * std::runtime_error, while a timed-out wait or a failed screenshot is reported through Fail.
 */
#include <chrono>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "app/script/ScenarioRunner.h"
#include "app/script/ScriptCommandTable.h"
#include "app/script/ScriptFields.h"
#include "app/text/SavedValueText.h"
#include "app/text/ScriptWords.h"
#include "platform/ads/LocalAdService.h"
#include "platform/core/Content.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflection.h"
#include "platform/core/Runtime.h"
#include "platform/core/Secrets.h"
#include "platform/core/ValueParse.h"
#include "platform/net/BackgroundDownloader.h"
#include "platform/store/SaveStore.h"

// The runner's commands other than the checks.
namespace game {

using engine::Component;
using engine::GameObject;
using engine::Value;

void ScenarioRunner::CmdSeed(const std::vector<std::string>& w) {
    // The limit is the largest 64-bit value, so no seed that fits the type is refused.
    _options.seed = Count(w[1], UINT64_MAX);
}

void ScenarioRunner::CmdDataDir(const std::vector<std::string>& w) {
    _dataDir = w[1];
}

// For "local" the session is opened here, ahead of the runtime, because the backend has to run
// before its address is known. That address then replaces the word "local" in the options and is
// also kept in _localBackendUrl. Any other word is stored as the address unchanged.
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
    // CmdSeconds divides time by this value, so it decides how many frames a later `seconds`
    // command runs.
    _frameTime = Number(w[1]);
}

void ScenarioRunner::CmdPrefs(const std::vector<std::string>& w) {
    NeedWords(w, 2, "prefs clear | prefs set TYPE KEY VALUE");
    auto& store = runtime().prefs();
    if (w[1] == "clear") {
        store.DeleteAll();
    } else if (w[1] == "set") {
        // The first check asks for two words because `clear` has no more; `set` reads up to w[4]
        // and so needs five.
        NeedWords(w, 5, "prefs set int|float|text KEY VALUE");
        engine::SaveStore::Entry e;
        std::string error;
        // The words are parsed into an entry before the store is touched, so a bad type or value
        // throws and leaves the store as it was.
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
    // "empty" is a reserved word here and is tested first, so it is never looked up as a scene
    // name.
    if (w[1] == "empty") {
        _session->stream().LoadEmptyScene();
    } else {
        if (!rt.HasScene(w[1])) throw std::runtime_error("no scene " + Quote(w[1]));
        _session->stream().LoadScene(w[1]);
    }
    // One frame runs after the load, so the next command does not act before the game has had a
    // frame with the new scene.
    Frames(1);
}

void ScenarioRunner::CmdSpawn(const std::vector<std::string>& w) {
    // The template is looked up before anything is created, so an unknown name throws without
    // adding an object.
    const engine::Template* t = _content->FindTemplate(w[1]);
    if (!t) throw std::runtime_error("no template " + Quote(w[1]));
    auto& rt = runtime();
    GameObject* o = rt.Instantiate(*t);
    // The name is set before the pending starts run, so start code already sees it. Without a
    // second parameter the object keeps the name it was created with.
    if (o && w.size() > 2) o->SetName(w[2]);
    // Starts are run by hand because no frame passes here; the next command then finds the object
    // started.
    rt.RunPendingStarts();
}

void ScenarioRunner::CmdFrames(const std::vector<std::string>& w) {
    Frames(Count(w[1], kMaxFramesPerCommand));
}

void ScenarioRunner::CmdSeconds(const std::vector<std::string>& w) {
    // The count is rounded up to whole frames: 1 second at a frame time of 0.3 gives 4 frames, not
    // 3.
    Frames(FramesFor(Number(w[1]), _frameTime));
}

// The shared path of the input commands. A missing object or control stops the command with an
// exception, and `control` serves only to word that message. An ignored input falls under default
// and is no error, as a script may well try a disabled button.
void ScenarioRunner::Input(InputEvent event, const char* control) {
    // Called for its effect: the runtime has to be up before the stream is used.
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

// The command's own first word is looked up as the input kind, so a command routed here must be
// named as in the input word table; another word would leave `kind` unset.
void ScenarioRunner::CmdPointer(const std::vector<std::string>& w) {
    InputEvent::Kind kind;
    InputKindFromWord(w[0], kind);
    Input({kind, w[1], {}}, "button");
}

void ScenarioRunner::CmdUntargeted(const std::vector<std::string>& w) {
    InputEvent::Kind kind;
    InputKindFromWord(w[0], kind);
    // Target and text stay empty: ApplyInput deals with focus-lost and ad-skip before it looks up
    // an object.
    Input({kind, {}, {}}, "control");
}

void ScenarioRunner::CmdToggle(const std::vector<std::string>& w) {
    // Reduced to exactly "on" or "off", the two texts a toggle event may carry.
    Input({InputEvent::Kind::Toggle, w[1], w[2] == "on" ? "on" : "off"}, "toggle");
}

void ScenarioRunner::CmdType(const std::vector<std::string>& w) {
    Input({InputEvent::Kind::Type, w[1], w[2]}, "input field");
}

void ScenarioRunner::CmdCall(const std::vector<std::string>& w) {
    NeedWords(w, 4, "call OBJECT COMPONENT OPERATION [ARG]");
    // Object, component and operation are resolved in turn, and the operation is looked up by the
    // component's actual type, so the argument can be parsed as the kind that operation declares.
    Component* c = NeedComponent(*Need(w[1]), w[2]);
    const engine::OpInfo* op = c->type().FindOp(w[3]);
    if (!op) throw std::runtime_error("no operation " + w[2] + "." + w[3]);
    Value arg;
    // An operation without an argument is called with a default Value, and a fifth word is then
    // ignored.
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
    if (!WriteField(*_content, runtime(), *c, w[3], w[4], error)) throw std::runtime_error(error);
}

void ScenarioRunner::CmdPlace(const std::vector<std::string>& w) {
    GameObject* o = Need(w[1]);
    // Without a third number the object keeps its depth: `place Door 1 2` changes x and y and
    // leaves z alone.
    o->SetPosition({Number(w[2]), Number(w[3]), w.size() > 4 ? Number(w[4]) : o->position().z});
}

void ScenarioRunner::CmdAdReady(const std::vector<std::string>& w) {
    runtime();
    // The command's name takes two words, so its parameters start at w[2]; the other ad commands
    // and CmdDumpObject count the same way.
    _ads->ForceReady(w[2], w[3] == "on");
}

void ScenarioRunner::CmdAdFinish(const std::vector<std::string>& w) {
    runtime();
    // Any word other than "Finished" or "Skipped" is delivered as Failed.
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
    // The deadline uses the steady clock, so a change of the system time neither shortens nor
    // lengthens the wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<float>(limit);
    while (rt.downloads().inFlight() > 0) {
        // Tested on every round, so it also bounds the frames stepped below. A time-out is a
        // failed check and a return, not an exception.
        if (std::chrono::steady_clock::now() > deadline) {
            Fail("transfers still running after " + Value::Float(limit).ToString() + " seconds");
            return;
        }
        // A transfer in flight but no longer running has ended and waits for the game to take it
        // up. With 3 in flight and 1 running the loop sleeps; with 3 in flight and none running it
        // steps a frame, which may start further transfers and bring the sleeping back.
        if (rt.downloads().running() > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        else
            Step();
    }
}

void ScenarioRunner::CmdLogClear(const std::vector<std::string>&) {
    runtime().log().Clear();
}

void ScenarioRunner::CmdDumpPrefs(const std::vector<std::string>&) {
    // Fetched once before the loop; text stored under a secret key is printed in its hidden form,
    // so that the output can be shared.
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
            // The value is turned into text first, as Hidden works on text; a field marked secret
            // never reaches the output in plain form.
            const std::string value = f.get(*c).ToString();
            Print("  " + c->type().name + "." + f.name + " = " +
                  (f.secret ? engine::Secrets::Hidden(value) : value));
        }
}

void ScenarioRunner::CmdHash(const std::vector<std::string>&) {
    Print("hash " + HashHex());
}

void ScenarioRunner::CmdScreenshot(const std::vector<std::string>& w) {
    // A run without a screenshot callback cannot carry out the command and throws; a callback that
    // returns false counts as a failed check with its reason.
    if (!_options.screenshot) throw std::runtime_error("this run has no renderer");
    std::string error;
    if (!_options.screenshot(runtime(), w[1], error)) Fail("screenshot " + Quote(w[1]) + ": " + error);
}

}  // namespace game
