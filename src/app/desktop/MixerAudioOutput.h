#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/AudioOutput.h"

struct Mix_Chunk;

namespace engine {
class ClipLibrary;
}

namespace game {

// Plays clips through SDL2_mixer: every clip of the content is synthesized once, on a worker
// thread so the first frame does not wait; looping clips (the soundtracks) play on the music
// channel, the others on the effect channels. A clip asked for before it is ready: music starts
// as soon as it is, a late effect is dropped (it would sound out of place). The device opens at
// the first Pump, after the window's first frame: opening it can take longer than the rest of the
// start; without one the game plays on silently. The
// browser build has no threads: there the clips are made one a frame.
class MixerAudioOutput : public engine::AudioOutput {
public:
    explicit MixerAudioOutput(const engine::ClipLibrary& clips);
    ~MixerAudioOutput() override;

    void Play(const std::string& clip, const std::string& sourceObject) override;
    void Pause(bool paused) override;
    void SetVolumes(float music, float sound) override;
    // Main thread, once a frame: starts music whose synthesis has finished.
    void Pump() override;

private:
    struct Clip;
    void Make(const std::string& name);
    Mix_Chunk* Ready(const std::string& name, bool& loops);
    void StartMusic(Mix_Chunk* chunk);
    // Opens the device once; false while there is none.
    bool Opened();

    const engine::ClipLibrary& _clips;
    std::mutex _mutex;
    std::map<std::string, std::unique_ptr<Clip>> _ready;  // guarded by _mutex
    std::atomic<bool> _stop{false};
    std::thread _worker;
    std::vector<std::string> _unmade;  // the browser build's clips still to make, last first
    std::string _pendingMusic;
    std::string _playingMusic;
    float _musicVolume = 1.f;
    float _soundVolume = 1.f;
    bool _paused = false;
    enum class Device { Closed, Open, Missing } _device = Device::Closed;
};

}  // namespace game
