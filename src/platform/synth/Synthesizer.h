#pragma once

#include <cstdint>
#include <vector>

#include "platform/synth/SynthClip.h"

namespace engine {

// Renders a clip description to 16-bit stereo PCM, interleaved. Deterministic: the noise
// waveform draws from a generator seeded per track, so a clip always sounds the same.
class Synthesizer {
public:
    static constexpr int SampleRate = 44100;
    static std::vector<std::int16_t> Render(const SynthClip& clip);
};

}  // namespace engine
