/*
 * Renders a clip to samples by adding each track's notes into one shared buffer. For every sample
 * of a note, the slide sets the pitch, the pitch advances a phase, and waveform and envelope turn
 * that phase into a level. Notes overlap where one releases while the next begins, so the sum is
 * clamped only after everything is mixed.
 */
#include "platform/synth/Synthesizer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace engine {

namespace {

constexpr float kTwoPi = 6.28318530718f;

// One period of the waveform at phase p in [0, 1).
float Wave(Waveform w, float p, std::uint32_t& noise) {
    // Only Noise touches the generator, one step per call. Its top 24 bits divided by 2^23 span 0
    // to just under 2, so the result stays in [-1, 1).
    switch (w) {
        case Waveform::Sine:
            return std::sin(kTwoPi * p);
        case Waveform::Square:
            return p < 0.5f ? 1.f : -1.f;
        case Waveform::Triangle:
            return p < 0.5f ? 4.f * p - 1.f : 3.f - 4.f * p;
        case Waveform::Saw:
            return 2.f * p - 1.f;
        case Waveform::Noise:
            noise = noise * 1664525u + 1013904223u;
            return static_cast<float>(noise >> 8) / static_cast<float>(1u << 23) - 1.f;
    }
    return 0.f;
}

// Envelope level t seconds into a note held for `held` seconds.
float Level(const Envelope& e, float t, float held) {
    auto sustained = [&](float at) {
        if (at < e.attack) return e.attack > 0.f ? at / e.attack : 1.f;
        at -= e.attack;
        if (at < e.decay) return 1.f - (1.f - e.sustain) * (e.decay > 0.f ? at / e.decay : 1.f);
        return e.sustain;
    };
    if (t < held) return sustained(t);
    if (e.release <= 0.f) return 0.f;
    // The release fades from the level reached when the note ended, not from the sustain level.
    // With an attack of 0.01 and a note of 0.005 seconds it starts at 0.5, so a short note doesn't
    // jump.
    return std::max(0.f, sustained(held) * (1.f - (t - held) / e.release));
}

}  // namespace

std::vector<float> Synthesize(const SynthClip& clip, int sampleRate) {
    // A clip beyond its limits would ask for unbounded memory or time; the loader reports it.
    if (sampleRate <= 0 || sampleRate > kMaxSampleRate || !CheckClipLimits(clip).empty()) return {};
    // The limit check above keeps the tempo at 1 or more, so this can't divide by zero; 120 beats
    // a minute give 0.5 seconds.
    const float secondsPerBeat = 60.f / clip.tempo;
    float longest = 0.f;
    for (const SynthTrack& t : clip.tracks)
        longest = std::max(longest, t.Beats() * secondsPerBeat + t.envelope.release);
    std::vector<float> out(static_cast<std::size_t>(std::ceil(longest * static_cast<float>(sampleRate))),
                           0.f);
    const float dt = 1.f / static_cast<float>(sampleRate);
    for (const SynthTrack& track : clip.tracks) {
        // Seeded anew for each track, so a track's noise doesn't depend on the tracks before it.
        std::uint32_t noise = 0x1234567u;
        float start = 0.f;
        for (const SynthNote& note : track.notes) {
            const float held = note.beats * secondsPerBeat;
            if (note.midi != SynthNote::REST) {
                const auto first = static_cast<std::size_t>(start * static_cast<float>(sampleRate));
                const auto count = static_cast<std::size_t>((held + track.envelope.release) *
                                                            static_cast<float>(sampleRate));
                float phase = 0.f;
                // The second bound guards the buffer's end, since start and length are rounded
                // separately.
                for (std::size_t i = 0; i < count && first + i < out.size(); ++i) {
                    const float t = static_cast<float>(i) * dt;
                    // The slide bends the pitch evenly over the held part of the note.
                    const float bend = track.slide * std::min(t / held, 1.f);
                    // Phase is accumulated, not computed from t, so a changing pitch causes no
                    // jump. A slide of -12 is at -6 semitones halfway, about 0.707 of the
                    // frequency.
                    phase += NoteFrequency(note.midi) * std::pow(2.f, bend / 12.f) * dt;
                    phase -= std::floor(phase);
                    out[first + i] += Wave(track.waveform, phase, noise) * Level(track.envelope, t, held) *
                                      track.volume * clip.volume;
                }
            }
            start += held;
        }
    }
    for (float& s : out) s = std::clamp(s, -1.f, 1.f);
    return out;
}

}  // namespace engine
