#pragma once

#include <string>
#include <vector>

namespace engine {

// Where audio sources play their clips. The desktop game mixes them; headless runs record them.
class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    virtual void Play(const std::string& clip, const std::string& sourceObject) = 0;
    // Front ends with a sound device: stop everything while the window is away, the music and
    // effect volumes (0..1), and a per-frame hook for work that must run on the main thread.
    virtual void Pause(bool /*paused*/) {}
    virtual void SetVolumes(float /*music*/, float /*sound*/) {}
    virtual void Pump() {}
};

class RecordingAudioOutput : public AudioOutput {
public:
    struct Played {
        std::string clip;
        std::string source;
    };
    void Play(const std::string& clip, const std::string& sourceObject) override {
        _played.push_back({clip, sourceObject});
    }
    const std::vector<Played>& played() const { return _played; }

private:
    std::vector<Played> _played;
};

}  // namespace engine
