/*
 * Checks the way of a sound clip from JSON text to samples. The loader tests pass text to
 * LoadText, which gives back a clip that Find then returns too, or a null pointer with errors that
 * name a file, a path and a message. One test writes sounds, a template and a scene to a temporary
 * folder and loads them together, so that clip names in component fields are checked against the
 * clips found. The synthesizer tests build clips as plain structs, so the loader's checks play no
 * part there. No library or clip is shared between tests, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>

#include "platform/core/Content.h"
#include "platform/synth/ClipLibrary.h"
#include "platform/synth/Synthesizer.h"
#include "support/EngineRuntime.h"
#include "support/TempDir.h"

namespace {

// The numbers follow 12 * (octave + 1) + semitone: F#3 is 12 * 4 + 6 = 54 and Bb5 is 12 * 6 + 10 =
// 82. The top is 127, so G9 passes while B9, which would be 131, is refused. Letter case does not
// matter, the octave is required, and both rest spellings give -1.
TEST(ClipLibrary, NoteNames) {
    const std::pair<const char*, int> good[] = {{"C4", 60}, {"A4", 69},  {"F#3", 54}, {"Bb5", 82},
                                                {"c0", 12}, {"G9", 127}, {"r", -1},   {"-", -1}};
    for (const auto& [text, midi] : good) {
        int got = 0;
        EXPECT_TRUE(engine::ParseNoteName(text, got)) << text;
        EXPECT_EQ(got, midi) << text;
    }
    for (const char* bad : {"", "H4", "C", "C#", "C10", "C4x", "4C", "Cb-1", "B9"}) {
        int got = 0;
        EXPECT_FALSE(engine::ParseNoteName(bad, got)) << bad;
    }
    EXPECT_FLOAT_EQ(engine::NoteFrequency(69), 440.f);
    // Nine semitones below A4: 440 * 2^(-9/12) is about 261.63.
    EXPECT_NEAR(engine::NoteFrequency(60), 261.63f, 0.01f);
}

TEST(ClipLibrary, ParsesTracksNotesAndDuration) {
    engine::ClipLibrary lib;
    std::vector<engine::ClipError> errors;
    const engine::SynthClip* clip = lib.LoadText("Tune",
                                                 R"({"tempo": 120, "loop": true, "volume": 0.5, "tracks": [
        {"waveform": "triangle", "slide": -3, "envelope": {"attack": 0.1, "sustain": 0.4},
         "notes": "C4:1 E4:0.5  r:0.5 G4"},
        {"waveform": "noise", "notes": "C4:8"}]})",
                                                 "sounds/Tune.json", errors);
    // The message after << is evaluated only when the assertion fails, so errors[0] is not touched
    // on an empty list.
    ASSERT_TRUE(errors.empty()) << errors[0].path << ": " << errors[0].message;
    ASSERT_NE(clip, nullptr);
    // The same pointer, not an equal clip: LoadText hands out the entry that the library keeps
    // under this name.
    EXPECT_EQ(lib.Find("Tune"), clip);
    EXPECT_TRUE(clip->loop);
    ASSERT_EQ(clip->tracks.size(), 2u);
    const auto& t = clip->tracks[0];
    EXPECT_EQ(t.waveform, engine::Waveform::Triangle);
    EXPECT_FLOAT_EQ(t.slide, -3.f);
    EXPECT_FLOAT_EQ(t.envelope.attack, 0.1f);
    EXPECT_FLOAT_EQ(t.envelope.sustain, 0.4f);
    // The double space between E4 and the rest must not produce an extra, empty note.
    ASSERT_EQ(t.notes.size(), 4u);
    EXPECT_EQ(t.notes[2].midi, engine::SynthNote::REST);
    // G4 is written without a length, which means one beat; the track then sums to 1 + 0.5 + 0.5 +
    // 1 = 3 beats.
    EXPECT_FLOAT_EQ(t.notes[3].beats, 1.f);
    EXPECT_FLOAT_EQ(t.Beats(), 3.f);
    // The longest track: 8 beats at 120 a minute.
    EXPECT_FLOAT_EQ(clip->DurationSeconds(), 4.f);
}

TEST(ClipLibrary, ReportsEveryProblemWithItsPlace) {
    // Each text has a single mistake, so exactly one error is expected. The path leads to the
    // offending value, with array indexes counted from 0. It stays empty when the complaint is
    // about the top level itself, as with broken JSON or the unknown key "speed".
    const std::pair<const char*, const char*> cases[] = {
        {"not json", ""},
        {R"({"tempo": 0, "tracks": [{"notes": "C4"}]})", "tempo"},
        {R"({"tracks": []})", "tracks"},
        {R"({"tracks": [{"notes": "C4"}], "speed": 2})", ""},
        {R"({"tracks": [{"waveform": "flute", "notes": "C4"}]})", "tracks[0].waveform"},
        {R"({"tracks": [{"notes": "C4 H2"}]})", "tracks[0].notes"},
        {R"({"tracks": [{"notes": "C4:0"}]})", "tracks[0].notes"},
        {R"({"tracks": [{"notes": "C4:1x"}]})", "tracks[0].notes"},
        {R"({"tracks": [{"notes": ""}]})", "tracks[0].notes"},
        {R"({"tracks": [{"notes": "C4", "envelope": {"sustain": 2}}]})", "tracks[0].envelope.sustain"},
        {R"({"tracks": [{"notes": "C4"}, {"volume": -1, "notes": "C4"}]})", "tracks[1].volume"},
    };
    for (const auto& [text, path] : cases) {
        SCOPED_TRACE(text);
        engine::ClipLibrary lib;
        std::vector<engine::ClipError> errors;
        EXPECT_EQ(lib.LoadText("Bad", text, "sounds/Bad.json", errors), nullptr);
        // An ASSERT rather than an EXPECT, because the next lines read errors[0]. It ends the
        // whole test, so the cases after a failing one are not run.
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].file, "sounds/Bad.json");
        EXPECT_EQ(errors[0].path, path);
        // A rejected clip must not stay behind under its name, or a later lookup would find a
        // half-read one.
        EXPECT_EQ(lib.Find("Bad"), nullptr);
    }
}

// The rules of every content file: numbers beyond a double or a float, note lengths that are not
// plain decimals, nesting deeper than a clip can mean and oversized files are errors with their
// place, never a crash.
TEST(ClipLibrary, NumbersNestingAndSizeFollowTheContentRules) {
    const std::string deep = std::string(100'000, '[') + std::string(100'000, ']');
    // Spellings that a general number parser might accept, such as inf, nan, hex or a leading
    // plus, besides a value too large for a float and a colon with nothing after it. The loop
    // below wraps each one in a complete clip.
    const std::pair<std::string, std::string> noteCases[] = {{"C4:inf", ""}, {"C4:nan", ""},  {"C4:0x10", ""},
                                                             {"C4:+1", ""},  {"C4:1e40", ""}, {"C4:", ""}};
    struct Case {
        std::string text, path, message;
    };
    // The two tempos fail at different steps. 1e400 is beyond the largest double, about 1.8e308,
    // so reading the number already fails; 1e39 is a valid double but beyond the largest float,
    // about 3.4e38, and must be caught by the range check before it is narrowed. The last text
    // holds 2 << 20 = 2097152 spaces, twice the permitted size.
    std::vector<Case> cases = {
        {R"({"tempo": 1e400, "tracks": [{"notes": "C4"}]})", "tempo", "does not fit a double"},
        {R"({"tempo": 1e39, "tracks": [{"notes": "C4"}]})", "tempo",
         "expected beats a minute from 1 to 1200"},
        {R"({"tracks": [{"notes": "C4", "slide": -1e39}]})", "tracks[0].slide", "semitones"},
        {R"({"tracks": [{"notes": "C4", "envelope": )" + deep + "}]}", "tracks[0].envelope",
         "nested deeper than 16 levels"},
        {R"({"tracks": [{"notes": ")" + std::string(2 << 20, ' ') + R"(C4"}]})", "",
         "larger than 1048576 bytes"},
    };
    for (const auto& [note, _] : noteCases)
        cases.push_back(
            {R"({"tracks": [{"notes": ")" + note + R"("}]})", "tracks[0].notes", "length in beats"});
    for (const Case& c : cases) {
        // The trace is cut short because some of these texts are hundreds of kilobytes or more.
        SCOPED_TRACE(c.text.substr(0, 80));
        engine::ClipLibrary lib;
        std::vector<engine::ClipError> errors;
        EXPECT_EQ(lib.LoadText("Bad", c.text, "sounds/Bad.json", errors), nullptr);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].file, "sounds/Bad.json");
        // Only the start of the path is compared, so an error reported at a deeper place within
        // the envelope's nested arrays also counts. An empty expected path matches whatever path
        // is reported.
        EXPECT_EQ(errors[0].path.substr(0, c.path.size()), c.path);
        EXPECT_NE(errors[0].message.find(c.message), std::string::npos) << errors[0].message;
    }
}

// The desktop game renders every clip into memory as it starts, so a clip's length, its notes and
// every synthesis parameter have limits, checked at load and named in the error.
TEST(ClipLibrary, EveryLimitIsCheckedAtLoadAndNamed) {
    // Joins copies with commas, as a JSON array needs: tracks(3, "x") gives "x, x, x". The notes
    // helper below separates with spaces instead and leaves one at the end.
    auto tracks = [](int count, const std::string& track) {
        std::string out;
        for (int i = 0; i < count; ++i) out += (i ? ", " : "") + track;
        return out;
    };
    auto notes = [](int count, const std::string& note) {
        std::string out;
        for (int i = 0; i < count; ++i) out += note + " ";
        return out;
    };
    struct Case {
        std::string text, path, message;
    };
    // The first two cases share a text that breaks two limits at once: 100000 beats exceed 1000
    // for a note, and at one beat a minute they last 6000000 s. In the 180 s case the rest counts
    // too: 100 + 80 + 1 beats make 181 s, while the notes alone would fit. The last case shows
    // that rendering is counted by note, each with its own release: 16 * 20 * (0.01 + 10) = 3203.2
    // s, although a single track lasts only about 10.2 s.
    const Case cases[] = {
        {R"({"tempo": 1, "tracks": [{"notes": "B5:100000"}]})", "tracks[0].notes", "at most 1000"},
        {R"({"tempo": 1, "tracks": [{"notes": "B5:100000"}]})", "tracks[0].notes", "at most 180 s"},
        {R"({"tracks": [{"notes": "B5:1e30"}]})", "tracks[0].notes", "at most 1000"},
        {R"({"tempo": 60, "tracks": [{"notes": "C4:100 r:80 C4:1"}]})", "tracks[0].notes", "at most 180 s"},
        {R"({"tempo": 0.5, "tracks": [{"notes": "C4"}]})", "tempo", "expected beats a minute from 1 to 1200"},
        {R"({"tempo": 1201, "tracks": [{"notes": "C4"}]})", "tempo",
         "expected beats a minute from 1 to 1200"},
        {R"({"volume": 1.5, "tracks": [{"notes": "C4"}]})", "volume", "expected a volume from 0 to 1"},
        {R"({"tracks": [{"volume": -0.1, "notes": "C4"}]})", "tracks[0].volume",
         "expected a volume from 0 to 1"},
        {R"({"tracks": [{"slide": 49, "notes": "C4"}]})", "tracks[0].slide",
         "expected semitones from -48 to 48"},
        {R"({"tracks": [{"envelope": {"attack": 11}, "notes": "C4"}]})", "tracks[0].envelope.attack",
         "expected seconds from 0 to 10"},
        {R"({"tracks": [{"envelope": {"decay": 1e30}, "notes": "C4"}]})", "tracks[0].envelope.decay",
         "expected seconds from 0 to 10"},
        {R"({"tracks": [{"envelope": {"release": 10.5}, "notes": "C4"}]})", "tracks[0].envelope.release",
         "expected seconds from 0 to 10"},
        {R"({"tracks": [{"envelope": {"sustain": 1.5}, "notes": "C4"}]})", "tracks[0].envelope.sustain",
         "expected a level from 0 to 1"},
        {R"({"tracks": [)" + tracks(17, R"({"notes": "C4"})") + "]}", "tracks", "more than 16 tracks"},
        {R"({"tracks": [{"notes": ")" + notes(10'001, "C4:0.001") + R"("}]})", "tracks[0].notes",
         "more than 10000 notes"},
        // Sixteen tracks of short notes with ten-second releases: 3203 s of sound to render.
        {R"({"tempo": 60, "tracks": [)" +
             tracks(16, R"({"envelope": {"release": 10}, "notes": ")" + notes(20, "C4:0.01") + R"("})") +
             "]}",
         "tracks", "at most 2880 s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 100));
        engine::ClipLibrary lib;
        std::vector<engine::ClipError> errors;
        EXPECT_EQ(lib.LoadText("Long", c.text, "sounds/Long.json", errors), nullptr);
        // A text may break several limits and the order of its errors is not fixed here, so it is
        // enough that one of them has both the expected path and the expected message.
        const bool named = std::any_of(errors.begin(), errors.end(), [&](const engine::ClipError& e) {
            return e.path == c.path && e.message.find(c.message) != std::string::npos;
        });
        EXPECT_TRUE(named) << (errors.empty() ? "no error" : errors[0].path + ": " + errors[0].message);
    }
    // At every limit a clip still loads: 3400 beats at 1200 a minute and a release of 10 s last 180 s.
    engine::ClipLibrary lib;
    std::vector<engine::ClipError> errors;
    // The arithmetic behind the limit: 1200 beats a minute are 20 a second, so 3400 beats take 170
    // s, and the release adds 10. The release is added after the last beat even though the track
    // ends with a rest.
    const engine::SynthClip* clip = lib.LoadText("AtTheLimits", R"({"tempo": 1200, "volume": 1, "tracks": [
        {"volume": 1, "slide": -48, "envelope": {"attack": 10, "decay": 10, "sustain": 1, "release": 10},
         "notes": "C4:1000 C4:1000 C4:1000 r:400"}]})",
                                                 "sounds/AtTheLimits.json", errors);
    ASSERT_NE(clip, nullptr) << errors[0].path << ": " << errors[0].message;
    // A rate of 100 samples a second keeps the buffer small: 180 s * 100 = 18000 samples.
    EXPECT_EQ(engine::Synthesize(*clip, 100).size(), 18'000u);
}

// A list of clips, as the game's soundbar keeps its soundtrack.
class Playlist : public engine::Component {
public:
    static constexpr const char* TypeName = "Playlist";
    // Marking the field as a Clip is what gets its strings checked against the loaded clips; as
    // the member is a vector, each element is checked by itself.
    static void Reflect(engine::TypeBuilder<Playlist>& b) {
        b.Field("soundtrack", &Playlist::soundtrack, engine::FieldKind::Clip);
    }
    std::vector<std::string> soundtrack;
};

// An ofstream does not create missing folders, so they are made first. The stream is a temporary
// that closes at the end of its statement, which means the text is on disk before the content is
// loaded.
void Write(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << text;
}

// --check-content: a clip field, single or in an array, that names no clip is an error naming
// the file, the object and the field; an empty clip is none at all.
TEST(ClipLibrary, ContentReportsUnknownClipNames) {
    tests::TempDir dir;
    Write(dir.File("sounds/Beep.json"), R"({"tracks": [{"notes": "A5:0.5"}]})");
    Write(dir.File("templates/Jingle.json"), R"({"components": [{"type": "AudioSource", "clip": "Beep"}]})");
    Write(dir.File("scenes/Level2Wolves.json"), R"({"objects": [
        {"name": "Quiet", "components": [{"type": "AudioSource", "clip": ""}]},
        {"name": "Music", "components": [{"type": "AudioSource", "clip": "Beep"},
                                         {"type": "Playlist", "soundtrack": ["Beep", "Boop"]}]},
        {"name": "Sfx", "children": [{"name": "Coin", "components": [{"type": "AudioSource", "clip": "Coins"}]}]}]})");
    std::vector<engine::ContentError> errors;
    auto types = testing_support::EngineTypes();
    // The type has to be registered before Load, since the scene below names Playlist as a
    // component type.
    types->Register<Playlist>();
    auto content = engine::Content::Load(dir.path(), types, errors);
    std::vector<std::string> lines;
    for (const auto& e : errors) lines.push_back(e.ToString());
    // Only the two wrong names are listed, in scene order, with a child shown by its path from the
    // root object. The valid "Beep" in the template and in the playlist and the empty clip of
    // Quiet add no line.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "scenes/Level2Wolves.json: Music: Playlist.soundtrack: unknown clip \"Boop\"",
                         "scenes/Level2Wolves.json: Sfx/Coin: AudioSource.clip: unknown clip \"Coins\""}));
    // Errors in a scene do not stop the good clips from being loaded.
    EXPECT_NE(content->clips().Find("Beep"), nullptr);
}

}  // namespace

namespace {

// The largest absolute value in the half-open range [from, to), cut off at the end of the samples.
// A range that is empty or past the end gives 0, the same as silence, so check the size of the
// samples before trusting a 0.
float Peak(const std::vector<float>& s, std::size_t from, std::size_t to) {
    float peak = 0.f;
    for (std::size_t i = from; i < to && i < s.size(); ++i) peak = std::max(peak, std::fabs(s[i]));
    return peak;
}

// A note, a rest and a note at 60 beats a minute: one second each, the rest silent once the
// first note has released; the samples stay in range; the same clip renders the same.
TEST(Synthesizer, RendersNotesRestsAndReleases) {
    engine::SynthClip clip;
    clip.tempo = 60.f;
    engine::SynthTrack t;
    t.waveform = engine::Waveform::Square;
    // In order: attack, decay, sustain level and release. At 8000 samples a second the attack
    // takes 80 samples, the decay 800 and the release 1600.
    t.envelope = {0.01f, 0.1f, 0.5f, 0.2f};
    t.notes = {{69, 1.f}, {engine::SynthNote::REST, 1.f}, {57, 1.f}};
    clip.tracks.push_back(t);
    constexpr int rate = 8000;
    const auto samples = engine::Synthesize(clip, rate);
    // Three beats of one second and the 0.2 s release of the last note: 3.2 * 8000 = 25600
    // samples.
    EXPECT_EQ(samples.size(), static_cast<std::size_t>(3.2 * rate));
    EXPECT_NEAR(Peak(samples, 0, rate), 1.f, 1e-3);
    EXPECT_GT(Peak(samples, rate, rate + 800), 0.f);                    // releasing
    // The first note ends at sample 8000 and its release at 9600. Starting at 9700 leaves a margin
    // of 100 samples, after which the silence must be exact.
    EXPECT_EQ(Peak(samples, rate + 1700, 2 * rate), 0.f);               // the rest
    // The third note starts at 16000 and has finished attack and decay 880 samples later, so from
    // 17000 on only the sustain level of 0.5 is left.
    EXPECT_NEAR(Peak(samples, 2 * rate + 1000, 3 * rate), 0.5f, 1e-3);  // sustain
    // 440 Hz: 440 rises through zero in the first second.
    int rises = 0;
    // The comparison adds 1 for each step from zero or below to above zero, which happens once in
    // a period. The tolerance of 2 allows for where the first and last periods are cut.
    for (int i = 1; i < rate; ++i) rises += samples[i - 1] <= 0.f && samples[i] > 0.f;
    EXPECT_NEAR(rises, 440, 2);
    EXPECT_EQ(engine::Synthesize(clip, rate), samples);
    for (float s : samples) ASSERT_TRUE(s >= -1.f && s <= 1.f);
}

// A clip built in code beyond its limits renders to nothing rather than to a buffer of a terabyte.
TEST(Synthesizer, RefusesAClipBeyondItsLimits) {
    engine::SynthClip clip;
    clip.tempo = 1.f;
    engine::SynthTrack t;
    t.notes = {{83, 100'000.f}};
    clip.tracks.push_back(t);
    EXPECT_TRUE(engine::Synthesize(clip, 8000).empty());
    // At this length the sample count would be 1e30 * 60 * 8000 = 4.8e35, which no 64-bit integer
    // holds, so the limit has to be checked before converting to a size.
    clip.tracks[0].notes = {{83, 1e30f}};
    EXPECT_TRUE(engine::Synthesize(clip, 8000).empty());
    // The same clip with a permitted length renders again, which shows that the length caused the
    // refusals. The track keeps its default envelope, whose release of 0.05 s makes the 400 extra
    // samples.
    clip.tracks[0].notes = {{83, 1.f}};
    EXPECT_EQ(engine::Synthesize(clip, 8000).size(), 480'000u + 400u);  // 60 s and the release
    EXPECT_TRUE(engine::Synthesize(clip, engine::kMaxSampleRate + 1).empty());
}

}  // namespace
