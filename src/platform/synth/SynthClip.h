#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace engine {

// An audio clip described as notes for a small synthesizer; the desktop front end renders it to
// PCM, headless runs only record that it played.
enum class Waveform { Sine, Square, Triangle, Saw, Noise };

// Volume shape of every note: seconds of attack, decay and release, sustain level 0..1.
struct Envelope {
    float attack = 0.01f;
    float decay = 0.05f;
    float sustain = 0.7f;
    float release = 0.05f;
};

struct SynthNote {
    static constexpr int REST = -1;
    int midi = REST;  // MIDI note number (60 is middle C), REST for silence
    float beats = 1.f;
};

// One voice: a waveform playing its notes one after another.
struct SynthTrack {
    Waveform waveform = Waveform::Square;
    Envelope envelope;
    float volume = 1.f;
    // Pitch glide over each note, in semitones (a falling zap is negative).
    float slide = 0.f;
    std::vector<SynthNote> notes;

    float Beats() const;
};

struct SynthClip {
    std::string name;
    float tempo = 120.f;  // beats per minute
    bool loop = false;
    float volume = 1.f;
    std::vector<SynthTrack> tracks;  // played together

    // Length of the longest track, in seconds.
    float DurationSeconds() const;
};

// Limits of a clip, checked when it loads and again before it is rendered: the desktop front end
// renders every clip into memory as it starts, so a description must not be able to ask for
// unbounded samples or work. The game's clips stay far below them.
struct SynthRange {
    const char* unit;
    float min, max;
    bool Holds(float v) const { return v >= min && v <= max; }
    std::string Expected() const;  // "expected seconds from 0 to 10"
};
inline constexpr SynthRange kTempoRange{"beats a minute", 1.f, 1200.f};
inline constexpr SynthRange kVolumeRange{"a volume", 0.f, 1.f};  // of a clip and of a track
inline constexpr SynthRange kSlideRange{"semitones", -48.f, 48.f};
inline constexpr SynthRange kEnvelopeTimeRange{"seconds", 0.f, 10.f};  // attack, decay, release
inline constexpr SynthRange kSustainRange{"a level", 0.f, 1.f};
inline constexpr float kMaxNoteBeats = 1000.f;
inline constexpr std::size_t kMaxTracks = 16;
inline constexpr std::size_t kMaxNotes = 10'000;  // per track
// The longest track with its last release.
inline constexpr double kMaxClipSeconds = 180.0;
// Every note's length and release, all tracks together: the work of rendering the clip.
inline constexpr double kMaxSoundingSeconds = 2880.0;

// One limit a clip breaks: where in its description ("tracks[1].envelope.release") and what.
struct SynthProblem {
    std::string path;
    std::string message;
};
// Every limit the clip breaks; none for a clip that can be rendered.
std::vector<SynthProblem> CheckClipLimits(const SynthClip& clip);

// Frequency in Hz of a MIDI note number (A4 = 69 = 440 Hz).
float NoteFrequency(int midi);

// Parses a note name such as "C4", "F#3" or "Bb5" into its MIDI number; "r" or "-" is a rest.
// False when the text names no note.
bool ParseNoteName(const std::string& text, int& midi);

}  // namespace engine
