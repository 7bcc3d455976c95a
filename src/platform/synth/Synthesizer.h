#pragma once

#include <vector>

#include "platform/synth/SynthClip.h"

namespace engine {

// Renders a clip to mono samples in [-1, 1] at the given rate: every track's notes one after
// another, the tracks mixed. A note sounds for its length and then releases over the envelope's
// release time, so the result is a little longer than the clip. The same clip gives the same
// samples on every machine (the noise is a fixed pseudo-random sequence).
// Nothing for a clip beyond its limits (CheckClipLimits) or a rate above kMaxSampleRate.
inline constexpr int kMaxSampleRate = 192'000;
std::vector<float> Synthesize(const SynthClip& clip, int sampleRate);

}  // namespace engine
