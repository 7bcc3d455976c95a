#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/InputEvent.h"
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

// Reads a replay; on a damaged file or another version, nothing and `error` names the line
// ("FILE:LINE: what is wrong").
std::optional<Replay> ParseReplay(const std::string& text, const std::string& name, std::string& error);
std::string WriteReplay(const Replay& replay);

// Collects a run as it happens; frames in a row without input become one "frame T xN" step.
class ReplayRecorder {
public:
    // The seed and the store as the runtime starts; steps recorded before (set-up) are kept.
    void Begin(std::uint64_t seed, std::vector<engine::SaveStore::Entry> store);
    void Scene(const std::string& name);
    void Input(const InputEvent& event);
    void Script(const std::vector<std::string>& words);
    void Frame(float frameTime);
    const Replay& replay() const { return _replay; }
    // Ends the recording with the final state hash and writes the file; false when it cannot.
    bool Finish(std::uint64_t hash, const std::string& path, std::string& error);

private:
    Replay _replay;
};

class InputStream;

// Plays the steps back through the stream; `script` runs a "script" step (the scenario runner's
// command). The runtime's store and seed must already be the replay's. False with the step's
// line in `error` when a step cannot be played (a scene or control that is not there).
using ReplayScript = std::function<void(const std::vector<std::string>& words)>;
bool PlayReplay(InputStream& stream, const Replay& replay, const ReplayScript& script,
                const std::string& name, std::string& error);

std::string HashHex(std::uint64_t hash);

// The game's secrets (the private code) and the state hash that leaves them out, as every front
// end prints it.
engine::Secrets GameSecrets(engine::Runtime& runtime);
std::uint64_t GameStateHash(engine::Runtime& runtime);

// Empties the store and writes the entries: the starting state of a recorded run.
void RestoreStore(engine::SaveStore& store, const std::vector<engine::SaveStore::Entry>& entries);

}  // namespace game
