#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/InputEvent.h"
#include "app/InputStream.h"
#include "app/LocalBackend.h"
#include "app/Replay.h"

namespace engine {
class Content;
class GameObject;
class Runtime;
class Component;
struct FieldInfo;
class LocalAdService;
class RecordingUrlOpener;
}  // namespace engine

namespace game {

struct RunnerOptions {
    std::string backendBinary;  // tollivar-backend, for "backend local"
    std::string backendUrl;     // initial backend base URL
    std::string adGameId;       // ad service game identifier
    std::string dataDir;        // empty: a fresh temp folder
    std::uint64_t seed = 1;
    std::string record;  // write a replay of the run here
};

// The headless scenario runner: one command per line (see README), checks counted, one line per
// failed check, and a closing "N passed, N failed".
class ScenarioRunner {
public:
    ScenarioRunner(std::shared_ptr<const engine::Content> content, RunnerOptions options, std::ostream& out);
    ~ScenarioRunner();

    // Runs a whole script; true when no check failed.
    bool RunFile(const std::string& path);
    bool RunText(const std::string& text, const std::string& name = "script");
    // Plays a replay file back; prints "hash HEX" last. False when the file is refused or the
    // run ends in another hash than the recorded one.
    bool RunReplay(const std::string& path);

    int passed() const { return _passed; }
    int failed() const { return _failed; }
    engine::Runtime& runtime();

    static std::vector<std::string> Tokenize(const std::string& line, std::string& error);

private:
    void Execute(const std::vector<std::string>& words);
    // The commands.
    void CmdSeed(const std::vector<std::string>& w);
    void CmdDataDir(const std::vector<std::string>& w);
    void CmdBackend(const std::vector<std::string>& w);
    void CmdPrefs(const std::vector<std::string>& w);
    void CmdScene(const std::vector<std::string>& w);
    void CmdSpawn(const std::vector<std::string>& w);
    void CmdFrames(const std::vector<std::string>& w);
    void CmdSeconds(const std::vector<std::string>& w);
    void CmdFrameTime(const std::vector<std::string>& w);
    void CmdKey(const std::vector<std::string>& w);
    void CmdPointer(const std::vector<std::string>& w);
    void CmdToggle(const std::vector<std::string>& w);
    void CmdType(const std::vector<std::string>& w);
    void CmdCall(const std::vector<std::string>& w);
    void CmdSet(const std::vector<std::string>& w);
    void CmdPlace(const std::vector<std::string>& w);
    void CmdAd(const std::vector<std::string>& w);
    void CmdWaitTransfers(const std::vector<std::string>& w);
    void CmdLog(const std::vector<std::string>& w);
    void CmdDump(const std::vector<std::string>& w);
    void CmdHash(const std::vector<std::string>& w);
    void CmdExpect(const std::vector<std::string>& w);
    void Input(InputEvent event, const char* control);
    // The checks of the scripted services (ads, URL opener); false when w is none of them.
    bool ExpectService(const std::vector<std::string>& w);
    void Check(bool ok, const std::string& what);
    void Fail(const std::string& what);
    engine::GameObject* Resolve(const std::string& path);
    engine::GameObject* Need(const std::string& path);
    engine::Component* NeedComponent(engine::GameObject& o, const std::string& type);
    void Frames(long n);
    void OpenStore();
    std::string ReadField(engine::Component& c, const std::string& field, bool& ok);
    bool WriteField(engine::Component& c, const std::string& field, const std::string& value,
                    std::string& error);

    std::shared_ptr<const engine::Content> _content;
    RunnerOptions _options;
    std::ostream& _out;
    std::unique_ptr<engine::Runtime> _runtime;
    std::unique_ptr<InputStream> _stream;
    ReplayRecorder _recorder;
    engine::LocalAdService* _ads = nullptr;       // owned by the runtime
    engine::RecordingUrlOpener* _urls = nullptr;  // owned by the runtime
    LocalBackend _backend;
    std::string _dataDir;
    bool _ownsDataDir = false;
    float _frameTime = 1.f / 60.f;
    int _passed = 0;
    int _failed = 0;
    std::string _where;  // "file:line" of the current command
};

}  // namespace game
