#pragma once

#include <csignal>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/session/RunOptions.h"
#include "app/session/Session.h"
#include "app/text/ScriptWords.h"

namespace engine {
class Content;
class GameObject;
class Runtime;
class Component;
class Secrets;
struct FieldInfo;
class LocalAdService;
class RecordingUrlOpener;
}  // namespace engine

namespace game {

// The headless scenario runner: one command per line (see README), checks counted, one line per
// failed check, and a closing "N passed, N failed". A script is read whole before it runs: a line
// the runner does not understand is refused with its file and line, and nothing runs.
class ScenarioRunner {
public:
    ScenarioRunner(std::shared_ptr<const engine::Content> content, RunOptions options, std::ostream& out);
    ~ScenarioRunner();
    ScenarioRunner(const ScenarioRunner&) = delete;
    ScenarioRunner& operator=(const ScenarioRunner&) = delete;

    // Runs a whole script; true when no check failed.
    bool RunFile(const std::string& path);
    bool RunText(const std::string& text, const std::string& name = "script");
    // Plays a replay file back; prints "hash HEX" last. False when the file is refused, a step
    // cannot be played, or the run ends in another hash than the recorded one.
    bool RunReplay(const std::string& path);

    int passed() const { return _passed; }
    int failed() const { return _failed; }
    // The run's runtime, started on first use (in a script: at the first command after set-up).
    engine::Runtime& runtime();
    bool started() const { return _session && _session->started(); }
    const std::string& dataDir() const { return _dataDir; }

    static std::vector<std::string> Tokenize(const std::string& line, std::string& error);

    struct Command;

private:
    struct Line {
        std::string where;  // "file:line"
        std::vector<std::string> words;
        const Command* command;
    };
    struct Stopped {};

    static const std::vector<Command>& Commands();
    static const Command* Lookup(const std::vector<std::string>& words, std::string& error);
    bool Parse(const std::string& text, const std::string& name, std::vector<Line>& lines);
    void Summary();
    void ThrowIfStopped() const;

    // The commands (ScriptCommands.cpp). Set-up: before the runtime starts.
    void CmdSeed(const std::vector<std::string>& w);
    void CmdDataDir(const std::vector<std::string>& w);
    void CmdBackend(const std::vector<std::string>& w);
    void CmdFrameTime(const std::vector<std::string>& w);
    // The run.
    void CmdPrefs(const std::vector<std::string>& w);
    void CmdScene(const std::vector<std::string>& w);
    void CmdSpawn(const std::vector<std::string>& w);
    void CmdFrames(const std::vector<std::string>& w);
    void CmdSeconds(const std::vector<std::string>& w);
    void CmdKey(const std::vector<std::string>& w);
    void CmdPointer(const std::vector<std::string>& w);
    // focus-lost, ad-skip: inputs without a target.
    void CmdUntargeted(const std::vector<std::string>& w);
    void CmdToggle(const std::vector<std::string>& w);
    void CmdType(const std::vector<std::string>& w);
    void CmdCall(const std::vector<std::string>& w);
    void CmdSet(const std::vector<std::string>& w);
    void CmdPlace(const std::vector<std::string>& w);
    void CmdAdReady(const std::vector<std::string>& w);
    void CmdAdFinish(const std::vector<std::string>& w);
    void CmdAdFillDelay(const std::vector<std::string>& w);
    void CmdWaitTransfers(const std::vector<std::string>& w);
    void CmdScreenshot(const std::vector<std::string>& w);
    void Step();
    void CmdLogClear(const std::vector<std::string>& w);
    void CmdDumpPrefs(const std::vector<std::string>& w);
    void CmdDumpObject(const std::vector<std::string>& w);
    void CmdHash(const std::vector<std::string>& w);
    // The checks (ScriptChecks.cpp).
    void ExpectPrefs(const std::vector<std::string>& w);
    void ExpectText(const std::vector<std::string>& w);
    void ExpectActive(const std::vector<std::string>& w);
    void ExpectExists(const std::vector<std::string>& w);
    void ExpectInteractable(const std::vector<std::string>& w);
    void ExpectField(const std::vector<std::string>& w);
    void ExpectLog(const std::vector<std::string>& w);
    void ExpectNoLog(const std::vector<std::string>& w);
    void ExpectScene(const std::vector<std::string>& w);
    void ExpectTimescale(const std::vector<std::string>& w);
    void ExpectCountTag(const std::vector<std::string>& w);
    void ExpectPosition(const std::vector<std::string>& w);
    void ExpectHash(const std::vector<std::string>& w);
    // The checks of the scripted services.
    void ExpectAdShown(const std::vector<std::string>& w);
    void ExpectAdInitialised(const std::vector<std::string>& w);
    void ExpectOpened(const std::vector<std::string>& w);
    void ExpectOpenedCount(const std::vector<std::string>& w);

    void Input(InputEvent event, const char* control);
    void RecordScript(const std::vector<std::string>& words);
    bool WritesSecret(const std::vector<std::string>& words);
    void NoteSecrets(const std::vector<std::string>& words);
    void NoteStoreSecrets();
    void Check(bool ok, const std::string& what);
    void Fail(const std::string& what);
    void Print(const std::string& line);
    engine::Secrets CurrentSecrets();
    std::uint64_t StateHashNow();
    std::string HashHex();
    engine::GameObject* Resolve(const std::string& path);
    engine::GameObject* Need(const std::string& path);
    engine::Component* NeedComponent(engine::GameObject& o, const std::string& type);
    void Frames(std::uint64_t n);
    // The run's session on the folder the set-up chose, opened by the first command that needs it.
    Session& OpenSession();

    std::shared_ptr<const engine::Content> _content;
    RunOptions _options;
    std::ostream& _out;
    std::unique_ptr<Session> _session;
    engine::LocalAdService* _ads = nullptr;       // owned by the runtime
    engine::RecordingUrlOpener* _urls = nullptr;  // owned by the runtime
    std::string _localBackendUrl;                 // of `backend local`, once started
    std::string _dataDir;  // given by the set-up; the temporary one once the session is open
    float _frameTime = 1.f / 60.f;
    int _passed = 0;
    int _failed = 0;
    std::string _where;                     // "file:line" of the current command
    std::vector<std::string> _secretsSeen;  // every secret value the run has held
};

}  // namespace game
