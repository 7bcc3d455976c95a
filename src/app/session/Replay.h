#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/session/InputEvent.h"
#include "app/session/InputSink.h"
#include "platform/core/Secrets.h"
#include "platform/store/SaveStore.h"

namespace engine {
class Runtime;
}

namespace game {

// A replay: everything a run depends on, so that playing it back ends in the same state. The
// file is plain text, one item per line (format in the README):
//
//   tollivar-replay 1                 version line
//   seed N                            the runtime's seed
//   store int|float|text KEY VALUE    the save store at the start, one line per key
//   scene NAME                        the front end loads a scene ("" for an empty one)
//   input KIND TARGET [TEXT]          one input (key-down, key-up, click, press, release, toggle, type)
//   script WORD...                    a scenario command that is not an input (set, place, ...)
//   frame SECONDS [xN]                one frame of that real time (N frames in a row)
//   end HASH                          the state hash the recorded run ended in
inline constexpr int REPLAY_VERSION = 1;

struct ReplayStep {
    enum class Kind { Scene, Input, Script, Frames };
    Kind kind = Kind::Frames;
    std::string scene;
    InputEvent input;
    std::vector<std::string> words;  // Script
    float frameTime = 0.f;           // Frames
    long count = 0;
    int line = 0;  // where it stood in the file
};

struct Replay {
    std::uint64_t seed = 1;
    std::vector<engine::SaveStore::Entry> store;
    std::vector<ReplayStep> steps;
    std::optional<std::uint64_t> endHash;
};

// The scenario commands a replay holds and may play: those that change the game inside the run.
// Nothing else a script can say (a data folder, a backend, a screenshot) can be said in a replay.
bool IsReplayCommand(const std::string& command);

// Checks a "script" step's words as the scenario runner reads them; false with the reason.
using ReplayScriptCheck = std::function<bool(const std::vector<std::string>& words, std::string& error)>;

// Reads a replay with the limits and number rules of scripts; on a damaged file, another version
// or a step a replay may not hold, nothing and `error` names the line ("FILE:LINE: what is wrong").
std::optional<Replay> ParseReplay(const std::string& text, const std::string& name, std::string& error,
                                  const ReplayScriptCheck& checkScript = {});
std::string WriteReplay(const Replay& replay);

// Collects a run as it happens; frames in a row without input become one "frame T xN" step. A
// secret never enters it: the values of the secret keys, and any secret the front end names, are
// written as stand-ins wherever they appear; the state hash leaves secrets out, so a replay with
// stand-ins ends in the recorded hash.
class ReplayRecorder : public InputSink {
public:
    // The seed and the store as the runtime starts; steps recorded before (set-up) are kept.
    void Begin(std::uint64_t seed, std::vector<engine::SaveStore::Entry> store);
    void Scene(const std::string& name) override;
    void Input(const InputEvent& event) override;
    void Script(const std::vector<std::string>& words);
    void Frame(float frameTime) override;
    // The stand-in that the replay holds in place of this secret value, from now on everywhere.
    std::string StandIn(const std::string& secret);
    const Replay& replay() const { return _replay; }
    // Ends the recording with the final state hash and writes the file (owner-only); false when it
    // cannot.
    bool Finish(std::uint64_t hash, const std::string& path, std::string& error);

private:
    std::string Hide(std::string text) const;

    Replay _replay;
    std::vector<std::pair<std::string, std::string>> _standIns;  // secret, stand-in; longest first
};

class InputStream;

// What plays a replay's steps beyond inputs and scene loads: `script` runs a "script" step (the
// scenario runner's command; it throws what is wrong), `frame` one frame (none: the stream steps).
struct ReplayHooks {
    std::function<void(const ReplayStep& step)> script;
    std::function<void(float frameTime)> frame;
};

// Plays the steps back through the stream. The runtime's store and seed must already be the
// replay's. False with the step's line in `error` when a step cannot be played (a scene or control
// that is not there).
bool PlayReplay(InputStream& stream, const Replay& replay, const ReplayHooks& hooks, const std::string& name,
                std::string& error);

std::string HashHex(std::uint64_t hash);

// The game's secrets (the private code) and the state hash that leaves them out, as every front
// end prints it.
engine::Secrets GameSecrets(engine::Runtime& runtime);
std::uint64_t GameStateHash(engine::Runtime& runtime);

// Empties the store and writes the entries: the starting state of a recorded run.
void RestoreStore(engine::SaveStore& store, const std::vector<engine::SaveStore::Entry>& entries);

}  // namespace game
