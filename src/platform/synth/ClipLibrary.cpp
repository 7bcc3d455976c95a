/*
 * Turns clip text into SynthClip objects and keeps them in a map by name. LoadDirectory hands each
 * readable file to LoadText, which parses the JSON, lets a ClipParser fill a fresh clip, and
 * stores that clip only when no error was found. Faults are appended to the caller's error list
 * rather than thrown, so one pass can report many of them and a bad file does not stop the ones
 * after it. The library owns its clips; the pointers it gives out last until a clip of the same
 * name replaces theirs.
 */
#include "platform/synth/ClipLibrary.h"

#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "platform/base/Files.h"
#include "platform/base/JsonText.h"
#include "platform/base/Numbers.h"

namespace engine {

using nlohmann::json;

namespace {

// The limits of the other content files: a clip is four levels deep (clip, tracks, track,
// envelope) and a few hundred bytes; a file with thousands of faults needs its first ones fixed.
constexpr std::uintmax_t kMaxFileBytes = 1024 * 1024;
constexpr std::size_t kMaxJsonDepth = 16;
constexpr std::size_t kMaxErrorsPerFile = 100;

// Serves one document: the error count and the result flag are never reset. Most faults are noted
// and parsing goes on, so after a failure the output clip is half filled and must be thrown away,
// as LoadText does.
class ClipParser {
public:
    ClipParser(SynthClip& out, const std::string& file, std::vector<ClipError>& errors)
        : _out(out), _file(file), _errors(errors) {}

    // Faults in the top-level fields do not stop the walk; only a wrong root or an unusable track
    // list returns early, since nothing is left to walk. The limits run only on a clip without
    // errors: a track that is not an object is never added, so the indexes CheckClipLimits reports
    // would no longer match those in the file.
    bool Parse(const json& doc) {
        if (!doc.is_object()) return Error("", "a clip is a JSON object");
        OnlyKeys(doc, "", {"tempo", "loop", "volume", "tracks"});
        Number(doc, "tempo", "", _out.tempo, kTempoRange);
        Number(doc, "volume", "", _out.volume, kVolumeRange);
        if (doc.contains("loop")) {
            if (doc["loop"].is_boolean())
                _out.loop = doc["loop"].get<bool>();
            else
                Error("loop", "expected true or false");
        }
        if (!doc.contains("tracks") || !doc["tracks"].is_array() || doc["tracks"].empty())
            return Error("tracks", "expected a non-empty array of tracks");
        // Tested before the loop so that an oversized array is not parsed track by track.
        if (doc["tracks"].size() > kMaxTracks)
            return Error("tracks", "more than " + std::to_string(kMaxTracks) + " tracks");
        for (std::size_t i = 0; i < doc["tracks"].size(); ++i)
            Track(doc["tracks"][i], "tracks[" + std::to_string(i) + "]");
        // Ranges, lengths and the work of rendering, once every value is read.
        if (_ok)
            for (const SynthProblem& p : CheckClipLimits(_out)) Error(p.path, p.message);
        return _ok;
    }

private:
    // Always returns false, so Parse can report and leave in one statement. Errors 1 to 100 are
    // stored, the 101st becomes the closing line, and later ones are only counted; each still
    // fails the clip.
    bool Error(const std::string& path, const std::string& msg) {
        if (++_count <= kMaxErrorsPerFile)
            _errors.push_back({_file, path, msg});
        else if (_count == kMaxErrorsPerFile + 1)
            _errors.push_back(
                {_file, "",
                 "more than " + std::to_string(kMaxErrorsPerFile) + " errors; the rest are not shown"});
        _ok = false;
        return false;
    }

    // An unknown key fails the clip, so a misspelled optional field cannot quietly leave its
    // default in place. The error's path is the object holding the key, and the key itself goes in
    // the message.
    void OnlyKeys(const json& j, const std::string& at, const std::set<std::string>& keys) {
        for (const auto& [key, _] : j.items())
            if (!keys.count(key)) Error(at, "unknown key \"" + Excerpt(key) + "\"");
    }

    // Joins "tracks[0]" and "volume" to "tracks[0].volume"; at the root, where the path is empty,
    // the key stands alone without a dot.
    static std::string At(const std::string& at, const char* key) {
        return at.empty() ? std::string(key) : at + "." + key;
    }

    // A number of the object j under the content's number rules; its range is checked with the
    // other limits once the clip is read.
    void Number(const json& j, const char* key, const std::string& at, float& out, const SynthRange& range) {
        // A missing key is no error and leaves the default of the clip, track or envelope. The
        // range serves here only for the wording of the message.
        if (j.contains(key) && !FloatFromJson(j[key], out)) Error(At(at, key), range.Expected());
    }

    void Track(const json& j, const std::string& at) {
        if (!j.is_object()) {
            Error(at, "a track is a JSON object");
            return;
        }
        OnlyKeys(j, at, {"waveform", "volume", "slide", "envelope", "notes"});
        SynthTrack track;
        if (j.contains("waveform")) {
            static const std::map<std::string, Waveform> kWaves = {{"sine", Waveform::Sine},
                                                                   {"square", Waveform::Square},
                                                                   {"triangle", Waveform::Triangle},
                                                                   {"saw", Waveform::Saw},
                                                                   {"noise", Waveform::Noise}};
            // A value that is not a string is sent to end() as well, so it shares the error of an
            // unknown name and get<std::string>() is never called on another type, which would
            // throw.
            auto it =
                j["waveform"].is_string() ? kWaves.find(j["waveform"].get<std::string>()) : kWaves.end();
            if (it == kWaves.end())
                Error(At(at, "waveform"), "expected sine, square, triangle, saw or noise");
            else
                track.waveform = it->second;
        }
        Number(j, "volume", at, track.volume, kVolumeRange);
        Number(j, "slide", at, track.slide, kSlideRange);
        if (j.contains("envelope")) {
            const json& e = j["envelope"];
            const std::string ea = At(at, "envelope");
            if (!e.is_object()) {
                Error(ea, "expected {attack, decay, sustain, release}");
            } else {
                OnlyKeys(e, ea, {"attack", "decay", "sustain", "release"});
                Number(e, "attack", ea, track.envelope.attack, kEnvelopeTimeRange);
                Number(e, "decay", ea, track.envelope.decay, kEnvelopeTimeRange);
                Number(e, "sustain", ea, track.envelope.sustain, kSustainRange);
                Number(e, "release", ea, track.envelope.release, kEnvelopeTimeRange);
            }
        }
        // Called even when there are no notes, because the missing field is reported there. The
        // track is then added whatever its faults, which keeps later tracks at their index in the
        // file.
        Notes(j, At(at, "notes"), track);
        _out.tracks.push_back(std::move(track));
    }

    void Notes(const json& j, const std::string& at, SynthTrack& track) {
        if (!j.contains("notes") || !j["notes"].is_string()) {
            Error(at, "expected the notes as text, such as \"C4:1 E4:0.5 r:0.5\"");
            return;
        }
        // Extraction with >> splits at any whitespace, so repeated spaces and line breaks between
        // notes do not matter.
        std::istringstream words(j["notes"].get<std::string>());
        std::string word;
        bool any = false;
        while (words >> word) {
            any = true;
            // Counts accepted notes only, and before the next word is read: exactly kMaxNotes
            // notes pass, and one more word of any kind ends the reading with a single error.
            if (track.notes.size() >= kMaxNotes) {
                Error(at, "more than " + std::to_string(kMaxNotes) + " notes");
                return;
            }
            // For "C4:0.5" the colon is at 2, giving the name "C4" and the length "0.5". Without a
            // colon this is npos, so substr takes the whole word and the note keeps its default
            // length.
            const std::size_t colon = word.find(':');
            SynthNote note;
            if (!ParseNoteName(word.substr(0, colon), note.midi)) {
                Error(at, "\"" + Excerpt(word) + "\" names no note");
                continue;
            }
            // The length follows the content's number rules; its range is one of the limits.
            if (colon != std::string::npos &&
                !FloatFromText(std::string_view(word).substr(colon + 1), note.beats)) {
                Error(at, "\"" + Excerpt(word) + "\": the length in beats must be a number above 0");
                continue;
            }
            track.notes.push_back(note);
        }
        // Tests for words, not accepted notes, so a text whose words were all rejected does not
        // get a second error on top of theirs.
        if (!any) Error(at, "a track needs at least one note");
    }

    SynthClip& _out;
    const std::string& _file;
    std::vector<ClipError>& _errors;
    std::size_t _count = 0;
    bool _ok = true;
};

}  // namespace

// A file that was refused on reading is reported under the same "sounds/" name as one that fails
// to parse. The clip's name is the file's stem.
void ClipLibrary::LoadDirectory(const std::string& directory, std::vector<ClipError>& errors) {
    for (const TextFile& f : ReadJsonFiles(directory, kMaxFileBytes)) {
        if (f.refused.empty())
            LoadText(f.stem, f.text, "sounds/" + f.fileName, errors);
        else
            errors.push_back({"sounds/" + f.fileName, "", f.refused});
    }
}

const SynthClip* ClipLibrary::LoadText(const std::string& name, const std::string& text,
                                       const std::string& file, std::vector<ClipError>& errors) {
    json doc;
    JsonProblem problem;
    // Callers may pass text that never went through the file reader's size limit, so it is checked
    // here too, before any parsing.
    if (text.size() > kMaxFileBytes) {
        errors.push_back({file, "", "larger than " + std::to_string(kMaxFileBytes) + " bytes"});
        return nullptr;
    }
    if (!ParseJsonText(text, kMaxJsonDepth, doc, problem)) {
        // The clip's errors have no field of their own; the key read is part of the path.
        std::string path = problem.where;
        if (!problem.key.empty()) path += (path.empty() ? "" : ".") + problem.key;
        errors.push_back({file, path, problem.message});
        return nullptr;
    }
    auto clip = std::make_unique<SynthClip>();
    clip->name = name;
    if (!ClipParser(*clip, file, errors).Parse(doc)) return nullptr;
    // Reached only after a clean parse, so a failed reload leaves the earlier clip of this name in
    // use. A successful one destroys it, and pointers to it end there; clips of other names do not
    // move, since the map holds them by unique_ptr.
    auto& slot = _clips[name];
    slot = std::move(clip);
    return slot.get();
}

const SynthClip* ClipLibrary::Find(const std::string& name) const {
    auto it = _clips.find(name);
    return it == _clips.end() ? nullptr : it->second.get();
}

// The names come out sorted, as the map keeps its keys in order.
std::vector<std::string> ClipLibrary::Names() const {
    std::vector<std::string> out;
    for (const auto& [n, _] : _clips) out.push_back(n);
    return out;
}

// Replaces any clip of this name with a default one and runs no limit checks; a caller that wants
// them calls CheckClipLimits once the clip is filled.
SynthClip& ClipLibrary::Add(const std::string& name) {
    auto& slot = _clips[name];
    slot = std::make_unique<SynthClip>();
    slot->name = name;
    return *slot;
}

}  // namespace engine
