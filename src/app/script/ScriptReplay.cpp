#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>

#include "app/script/ScenarioRunner.h"
#include "app/script/ScriptCommandTable.h"
#include "app/session/Replay.h"
#include "app/session/RuntimeSetup.h"
#include "app/text/ScriptWords.h"
#include "platform/core/Runtime.h"

// Replays: a scripted run's recording, and playing one back.
namespace game {

// A replay holds what changed the game beyond inputs, frames and scene loads (those pass the
// input stream): the commands below. Checks, dumps and the log change nothing there is to replay;
// the set-up and the screenshot reach outside the run, which a replay may not.
void ScenarioRunner::RecordScript(const std::vector<std::string>& words) {
    if (_options.record.empty() || !IsReplayCommand(words[0])) return;
    std::vector<std::string> kept = words;
    if (WritesSecret(words)) kept[4] = _session->recorder().StandIn(words[4]);
    _session->recorder().Script(kept);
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

}  // namespace game
