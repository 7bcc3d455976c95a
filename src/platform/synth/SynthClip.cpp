#include "platform/synth/SynthClip.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace engine {

float SynthTrack::Beats() const {
    float total = 0.f;
    for (const SynthNote& n : notes) total += n.beats;
    return total;
}

float SynthClip::DurationSeconds() const {
    float beats = 0.f;
    for (const SynthTrack& t : tracks) beats = std::max(beats, t.Beats());
    return tempo > 0.f ? beats * 60.f / tempo : 0.f;
}

float NoteFrequency(int midi) {
    return 440.f * std::pow(2.f, static_cast<float>(midi - 69) / 12.f);
}

bool ParseNoteName(const std::string& text, int& midi) {
    if (text == "r" || text == "-") {
        midi = SynthNote::REST;
        return true;
    }
    if (text.size() < 2) return false;
    // Semitones of the naturals above C.
    static constexpr int kNatural[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    if (letter < 'A' || letter > 'G') return false;
    int semitone = kNatural[letter - 'A'];
    std::size_t i = 1;
    if (text[i] == '#') {
        ++semitone;
        ++i;
    } else if (text[i] == 'b') {
        --semitone;
        ++i;
    }
    if (i + 1 != text.size() || !std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    const int octave = text[i] - '0';
    midi = (octave + 1) * 12 + semitone;
    return midi >= 0 && midi <= 127;
}

}  // namespace engine
