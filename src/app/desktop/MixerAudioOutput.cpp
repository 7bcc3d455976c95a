/*
 * Turns synthesized clips into 16-bit stereo buffers and plays them on mixer channels, channel 0
 * for looping music and the rest for effects. Make fills _ready, from the worker thread or from
 * Pump, and Ready looks clips up there under _mutex; everything else belongs to the main thread.
 * Play starts a clip that is ready or leaves a looping one in _pendingMusic, which a later Pump
 * starts. Volumes and the pause flag are kept while the device is closed, and Pump opens it.
 */
#include "app/desktop/MixerAudioOutput.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <iostream>

#include "platform/synth/ClipLibrary.h"
#include "platform/synth/Synthesizer.h"

namespace game {

namespace {

constexpr int SampleRate = 44100;
constexpr int MusicChannel = 0;
constexpr int Channels = 16;

int MixVolume(float v) {
    return static_cast<int>(std::lround(std::clamp(v, 0.f, 1.f) * MIX_MAX_VOLUME));
}

}  // namespace

// The chunk only points into pcm, so both live and die together: the destructor frees the chunk
// before the vector releases the samples.
struct MixerAudioOutput::Clip {
    std::vector<std::int16_t> pcm;
    Mix_Chunk* chunk = nullptr;
    bool loops = false;
    ~Clip() {
        if (chunk) Mix_FreeChunk(chunk);
    }
};

MixerAudioOutput::MixerAudioOutput(const engine::ClipLibrary& clips) : _clips(clips) {
    std::vector<std::string> names = _clips.Names();
#ifdef __EMSCRIPTEN__
    // No threads in the browser build: Pump makes one clip a frame, in the same order.
    _unmade.assign(names.rbegin(), names.rend());
#else
    // The names are copied into the thread because the local vector dies with the constructor.
    // _stop is read between clips, so the destructor waits for at most the clip in progress.
    _worker = std::thread([this, names] {
        for (const std::string& name : names) {
            if (_stop) return;
            Make(name);
        }
    });
#endif
}

void MixerAudioOutput::Make(const std::string& name) {
    const engine::SynthClip* clip = _clips.Find(name);
    if (!clip) return;
    auto out = std::make_unique<Clip>();
    // Mono samples in [-1, 1] to the device's 16-bit stereo.
    const std::vector<float> mono = engine::Synthesize(*clip, SampleRate);
    out->pcm.resize(mono.size() * 2);
    for (std::size_t i = 0; i < mono.size(); ++i) {
        // Scaling by 32767 keeps both ends inside 16 bits: 1 becomes 32767, -1 becomes -32767 and
        // 0.5 rounds to 16384. The same value goes to left and right.
        const auto s = static_cast<std::int16_t>(std::lround(std::clamp(mono[i], -1.f, 1.f) * 32767.f));
        out->pcm[2 * i] = s;
        out->pcm[2 * i + 1] = s;
    }
    out->loops = clip->loop;
    // The lock is taken only for the insertion; synthesis runs outside it, so Ready on the main
    // thread does not wait for a whole clip.
    std::lock_guard lock(_mutex);
    _ready[name] = std::move(out);
}

MixerAudioOutput::~MixerAudioOutput() {
    // The order matters: the worker is joined before _ready is touched without the lock, and the
    // channels are halted before the buffers they read from are freed.
    _stop = true;
    if (_worker.joinable()) _worker.join();
    Mix_HaltChannel(-1);
    _ready.clear();
    if (_device != Device::Open) return;
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool MixerAudioOutput::Opened() {
    if (_device != Device::Closed) return _device == Device::Open;
    // Marked missing before the attempt, so each failure return below leaves that state and later
    // calls neither retry nor repeat the message.
    _device = Device::Missing;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        // The game is playable without sound; it says so once.
        std::cerr << "tollivar: no audio: " << SDL_GetError() << "; playing without sound\n";
        return false;
    }
    if (Mix_OpenAudio(SampleRate, AUDIO_S16SYS, 2, 1024) != 0) {
        std::cerr << "tollivar: no audio device: " << Mix_GetError() << "; playing without sound\n";
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    _device = Device::Open;
    Mix_AllocateChannels(Channels);
    Mix_ReserveChannels(1);  // the music channel never takes an effect
    // Applies the volumes stored while there was no device to set them on.
    SetVolumes(_musicVolume, _soundVolume);
    if (_paused) Mix_Pause(-1);
    return true;
}

Mix_Chunk* MixerAudioOutput::Ready(const std::string& name, bool& loops) {
    std::lock_guard lock(_mutex);
    auto it = _ready.find(name);
    if (it == _ready.end()) return nullptr;
    Clip& clip = *it->second;
    // The chunk is made at first use rather than in Make, since the mixer must be open for it and
    // the worker may run earlier. It borrows the samples without copying, so pcm must not be
    // resized afterwards.
    if (!clip.chunk && !clip.pcm.empty())
        clip.chunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(clip.pcm.data()),
                                       static_cast<Uint32>(clip.pcm.size() * sizeof(std::int16_t)));
    loops = clip.loops;
    return clip.chunk;
}

void MixerAudioOutput::StartMusic(Mix_Chunk* chunk) {
    Mix_PlayChannel(MusicChannel, chunk, -1);
    Mix_Volume(MusicChannel, MixVolume(_musicVolume));
}

void MixerAudioOutput::Play(const std::string& clip, const std::string&) {
    const engine::SynthClip* description = _clips.Find(clip);
    if (!description) return;
    if (description->loop) {
        if (clip == _playingMusic) return;  // the same soundtrack again goes on playing
        bool loops = false;
        Mix_Chunk* chunk = _device == Device::Open ? Ready(clip, loops) : nullptr;
        if (chunk) {
            StartMusic(chunk);
            _playingMusic = clip;
            _pendingMusic.clear();
        } else {
            // The old track stops even though the new one is not ready. Clearing _playingMusic
            // also means that asking for the old track again starts it afresh instead of returning
            // early above.
            if (_device == Device::Open) Mix_HaltChannel(MusicChannel);
            _playingMusic.clear();
            _pendingMusic = clip;
        }
        return;
    }
    if (_device != Device::Open) return;  // an effect before the device opened is dropped
    bool loops = false;
    if (Mix_Chunk* chunk = Ready(clip, loops)) {
        // Channel -1 picks a free unreserved one; with all 15 busy the result is negative and the
        // effect is dropped.
        const int channel = Mix_PlayChannel(-1, chunk, 0);
        if (channel >= 0) Mix_Volume(channel, MixVolume(_soundVolume));
    }
}

void MixerAudioOutput::Pump() {
    if (!_unmade.empty()) {
        Make(_unmade.back());
        _unmade.pop_back();
    }
    // Opened comes first in the test so that the device opens on the first Pump even when no music
    // waits.
    if (!Opened() || _pendingMusic.empty()) return;
    bool loops = false;
    if (Mix_Chunk* chunk = Ready(_pendingMusic, loops)) {
        StartMusic(chunk);
        _playingMusic = _pendingMusic;
        _pendingMusic.clear();
    }
}

void MixerAudioOutput::Pause(bool paused) {
    _paused = paused;
    if (_device != Device::Open) return;
    if (paused)
        Mix_Pause(-1);
    else
        Mix_Resume(-1);
}

void MixerAudioOutput::SetVolumes(float music, float sound) {
    _musicVolume = music;
    _soundVolume = sound;
    if (_device != Device::Open) return;
    Mix_Volume(MusicChannel, MixVolume(music));
    // Starts at 1 because channel 0 carries the music and has its own volume.
    for (int c = 1; c < Channels; ++c) Mix_Volume(c, MixVolume(sound));
}

}  // namespace game
