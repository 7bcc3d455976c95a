/*
 * Measures clips, checks them against the synth's limits, and converts notes from text to MIDI
 * numbers and on to frequencies. CheckClipLimits works on a finished SynthClip, so it serves clips
 * built in code as well as parsed ones, and it returns every problem it finds instead of stopping
 * at the first. ParseNoteName only settles the pitch or rest; note lengths are judged later with
 * the other limits.
 */
#include "platform/synth/SynthClip.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <sstream>

namespace engine {

// Rests count too, since they take up time in the track.
float SynthTrack::Beats() const {
    float total = 0.f;
    for (const SynthNote& n : notes) total += n.beats;
    return total;
}

// Tracks play side by side, so the longest one decides: 8 beats at tempo 120 give 8 * 60 / 120 = 4
// seconds. Release tails are not included. A tempo of zero or below gives 0 instead of a division
// by zero.
float SynthClip::DurationSeconds() const {
    float beats = 0.f;
    for (const SynthTrack& t : tracks) beats = std::max(beats, t.Beats());
    return tempo > 0.f ? beats * 60.f / tempo : 0.f;
}

namespace {

// A stream drops trailing zeros, so 0.5 reads "0.5" where std::to_string would give "0.500000".
std::string Shown(double v) {
    std::ostringstream out;
    out << v;
    return out.str();
}

}  // namespace

std::string SynthRange::Expected() const {
    return std::string("expected ") + unit + " from " + Shown(min) + " to " + Shown(max);
}

std::vector<SynthProblem> CheckClipLimits(const SynthClip& clip) {
    std::vector<SynthProblem> problems;
    auto range = [&](const std::string& path, float v, const SynthRange& r) {
        if (!r.Holds(v)) problems.push_back({path, r.Expected() + ", got " + Shown(v)});
    };
    range("tempo", clip.tempo, kTempoRange);
    range("volume", clip.volume, kVolumeRange);
    if (clip.tracks.size() > kMaxTracks)
        problems.push_back({"tracks", "more than " + std::to_string(kMaxTracks) + " tracks"});
    // A tempo outside its range is reported above; the lengths are then measured at the slowest.
    const double secondsPerBeat =
        60.0 / std::clamp(static_cast<double>(clip.tempo), double{kTempoRange.min}, double{kTempoRange.max});
    double sounding = 0.0;
    bool tooLong = false;
    // Tracks beyond the limit were reported as a group above and are not examined, which bounds
    // the work and the number of messages.
    for (std::size_t i = 0; i < clip.tracks.size() && i < kMaxTracks; ++i) {
        const SynthTrack& t = clip.tracks[i];
        const std::string at = "tracks[" + std::to_string(i) + "]";
        range(at + ".volume", t.volume, kVolumeRange);
        range(at + ".slide", t.slide, kSlideRange);
        range(at + ".envelope.attack", t.envelope.attack, kEnvelopeTimeRange);
        range(at + ".envelope.decay", t.envelope.decay, kEnvelopeTimeRange);
        range(at + ".envelope.sustain", t.envelope.sustain, kSustainRange);
        range(at + ".envelope.release", t.envelope.release, kEnvelopeTimeRange);
        if (t.notes.size() > kMaxNotes) {
            problems.push_back({at + ".notes", "more than " + std::to_string(kMaxNotes) + " notes"});
            continue;
        }
        // An envelope release outside its range is already reported; clamping keeps it from also
        // distorting the lengths computed below.
        const double release = std::clamp(static_cast<double>(t.envelope.release),
                                          double{kEnvelopeTimeRange.min}, double{kEnvelopeTimeRange.max});
        double beats = 0.0;
        for (std::size_t n = 0; n < t.notes.size(); ++n) {
            const SynthNote& note = t.notes[n];
            // Written as a negation so that NaN, which fails every comparison, is caught too. The
            // next test then keeps NaN, zero and negative lengths out of the sums, while a note
            // that is merely too long still counts.
            if (!(note.beats > 0.f && note.beats <= kMaxNoteBeats))
                problems.push_back({at + ".notes", "note " + std::to_string(n + 1) + " lasts " +
                                                       Shown(note.beats) +
                                                       " beats; a note lasts more than 0 and at most " +
                                                       Shown(kMaxNoteBeats)});
            if (!(note.beats > 0.f)) continue;
            beats += note.beats;
            // Each sounding note carries its own release, even where it overlaps the next note:
            // one beat at tempo 120 with a release of 0.1 adds 0.5 + 0.1 = 0.6 s. Rests add
            // nothing here.
            if (note.midi != SynthNote::REST) sounding += note.beats * secondsPerBeat + release;
        }
        // Along the track the release counts once, after the last beat.
        const double seconds = beats * secondsPerBeat + release;
        if (seconds > kMaxClipSeconds) {
            tooLong = true;
            problems.push_back({at + ".notes", "the track lasts " + Shown(seconds) + " s with its release (" +
                                                   Shown(beats) + " beats at " + Shown(clip.tempo) +
                                                   " a minute); a clip lasts at most " +
                                                   Shown(kMaxClipSeconds) + " s"});
        }
    }
    // A track too long already says why; the total would only repeat it.
    if (sounding > kMaxSoundingSeconds && !tooLong)
        problems.push_back({"tracks", "the notes sound for " + Shown(sounding) +
                                          " s in all (every note's length and release); at most " +
                                          Shown(kMaxSoundingSeconds) + " s"});
    return problems;
}

// Equal temperament around A4, note 69, at 440 Hz: twelve semitones double or halve the frequency,
// so 57 gives 220.
float NoteFrequency(int midi) {
    return 440.f * std::pow(2.f, static_cast<float>(midi - 69) / 12.f);
}

// Letters are accepted in either case, and the first character is always the letter, so "bb3" is B
// flat. midi may be written even when the result is false, so use it only on true.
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
    // Exactly one digit must remain, so "C10" and "C##4" fail. The length is compared first, which
    // rejects "C#" before a character past its end is read.
    if (i + 1 != text.size() || !std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    const int octave = text[i] - '0';
    // C4 gives (4 + 1) * 12 + 0 = 60, and Cb4 gives 59. The highest name accepted is G9 at 127;
    // G#9 comes to 128 and is refused.
    midi = (octave + 1) * 12 + semitone;
    return midi >= 0 && midi <= 127;
}

}  // namespace engine
