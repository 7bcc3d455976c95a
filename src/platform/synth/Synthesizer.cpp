#include "platform/synth/Synthesizer.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

constexpr double TwoPi = 6.283185307179586;
// Headroom so that a few full tracks together do not clip.
constexpr double MasterGain = 0.28;
// Longest clip rendered; a description asking for more is cut here rather than eating memory.
constexpr double MaxSeconds = 180.0;

double Oscillate(Waveform w, double phase, std::uint32_t& noise) {
    const double t = phase - std::floor(phase);  // 0..1 within the cycle
    switch (w) {
        case Waveform::Sine: return std::sin(TwoPi * t);
        case Waveform::Square: return t < 0.5 ? 0.8 : -0.8;
        case Waveform::Triangle: return t < 0.5 ? 4.0 * t - 1.0 : 3.0 - 4.0 * t;
        case Waveform::Saw: return 2.0 * t - 1.0;
        case Waveform::Noise:
            noise = noise * 1664525u + 1013904223u;
            return static_cast<double>(noise >> 8) / static_cast<double>(1u << 23) - 1.0;
    }
    return 0.0;
}

// Envelope level at time t of a note lasting `length` seconds; the release fades the note's end.
double Level(const Envelope& e, double t, double length) {
    const double attack = std::max(0.0, static_cast<double>(e.attack));
    const double decay = std::max(0.0, static_cast<double>(e.decay));
    const double release = std::min(std::max(0.0, static_cast<double>(e.release)), length);
    const double sustain = std::clamp(static_cast<double>(e.sustain), 0.0, 1.0);
    double level;
    if (t < attack)
        level = t / attack;
    else if (t < attack + decay)
        level = 1.0 - (1.0 - sustain) * (t - attack) / decay;
    else
        level = sustain;
    const double untilEnd = length - t;
    if (untilEnd < release && release > 0.0) level *= untilEnd / release;
    return std::max(0.0, level);
}

}  // namespace

std::vector<std::int16_t> Synthesizer::Render(const SynthClip& clip) {
    const double secondsPerBeat = 60.0 / std::max(1.0, static_cast<double>(clip.tempo));
    const double seconds = std::min(MaxSeconds, static_cast<double>(clip.DurationSeconds()));
    const auto frames = static_cast<std::size_t>(std::max(0.0, seconds) * SampleRate);
    std::vector<double> mix(frames, 0.0);
    std::uint32_t seed = 0x2545F491u;
    for (const SynthTrack& track : clip.tracks) {
        std::uint32_t noise = seed;
        seed = seed * 747796405u + 2891336453u;
        double start = 0.0;
        double phase = 0.0;
        for (const SynthNote& note : track.notes) {
            const double length = std::max(0.0, static_cast<double>(note.beats)) * secondsPerBeat;
            const auto first = static_cast<std::size_t>(start * SampleRate);
            const auto last = std::min(frames, static_cast<std::size_t>((start + length) * SampleRate));
            start += length;
            if (note.midi == SynthNote::REST) continue;
            const double f0 = NoteFrequency(note.midi);
            for (std::size_t i = first; i < last; ++i) {
                const double t = static_cast<double>(i - first) / SampleRate;
                const double glide = length > 0.0 ? t / length : 0.0;
                const double f = f0 * std::pow(2.0, static_cast<double>(track.slide) * glide / 12.0);
                phase += f / SampleRate;
                mix[i] += Oscillate(track.waveform, phase, noise) * Level(track.envelope, t, length) *
                          static_cast<double>(track.volume);
            }
        }
    }
    std::vector<std::int16_t> pcm(frames * 2);
    const double gain = MasterGain * static_cast<double>(clip.volume) * 32767.0;
    for (std::size_t i = 0; i < frames; ++i) {
        const auto s = static_cast<std::int16_t>(std::clamp(mix[i] * gain, -32767.0, 32767.0));
        pcm[2 * i] = s;
        pcm[2 * i + 1] = s;
    }
    return pcm;
}

}  // namespace engine
