#pragma once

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

// Frequency in Hz of a MIDI note number (A4 = 69 = 440 Hz).
float NoteFrequency(int midi);

// Parses a note name such as "C4", "F#3" or "Bb5" into its MIDI number; "r" or "-" is a rest.
// False when the text names no note.
bool ParseNoteName(const std::string& text, int& midi);

}  // namespace engine
