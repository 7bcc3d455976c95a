#include "platform/synth/ClipLibrary.h"

#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "platform/base/Files.h"

namespace engine {

using nlohmann::json;

namespace {

class ClipParser {
public:
    ClipParser(SynthClip& out, const std::string& file, std::vector<ClipError>& errors)
        : _out(out), _file(file), _errors(errors) {}

    bool Parse(const json& doc) {
        if (!doc.is_object()) return Error("", "a clip is a JSON object");
        OnlyKeys(doc, "", {"tempo", "loop", "volume", "tracks"});
        Number(doc, "tempo", "", _out.tempo, true);
        Number(doc, "volume", "", _out.volume, false);
        if (doc.contains("loop")) {
            if (doc["loop"].is_boolean())
                _out.loop = doc["loop"].get<bool>();
            else
                Error("loop", "expected true or false");
        }
        if (!doc.contains("tracks") || !doc["tracks"].is_array() || doc["tracks"].empty())
            return Error("tracks", "expected a non-empty array of tracks");
        for (std::size_t i = 0; i < doc["tracks"].size(); ++i)
            Track(doc["tracks"][i], "tracks[" + std::to_string(i) + "]");
        return _ok;
    }

private:
    bool Error(const std::string& path, const std::string& msg) {
        _errors.push_back({_file, path, msg});
        _ok = false;
        return false;
    }

    void OnlyKeys(const json& j, const std::string& at, const std::set<std::string>& keys) {
        for (const auto& [key, _] : j.items())
            if (!keys.count(key)) Error(at, "unknown key \"" + key + "\"");
    }

    static std::string At(const std::string& at, const char* key) {
        return at.empty() ? std::string(key) : at + "." + key;
    }

    // A number of the object j; positive ones must be above 0, the others at least 0.
    void Number(const json& j, const char* key, const std::string& at, float& out, bool positive) {
        if (!j.contains(key)) return;
        const json& v = j[key];
        if (!v.is_number() || (positive ? v.get<float>() <= 0.f : v.get<float>() < 0.f)) {
            Error(At(at, key), positive ? "expected a number above 0" : "expected a number of 0 or more");
            return;
        }
        out = v.get<float>();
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
            auto it =
                j["waveform"].is_string() ? kWaves.find(j["waveform"].get<std::string>()) : kWaves.end();
            if (it == kWaves.end())
                Error(At(at, "waveform"), "expected sine, square, triangle, saw or noise");
            else
                track.waveform = it->second;
        }
        Number(j, "volume", at, track.volume, false);
        if (j.contains("slide")) {
            if (j["slide"].is_number())
                track.slide = j["slide"].get<float>();
            else
                Error(At(at, "slide"), "expected a number of semitones");
        }
        if (j.contains("envelope")) {
            const json& e = j["envelope"];
            const std::string ea = At(at, "envelope");
            if (!e.is_object()) {
                Error(ea, "expected {attack, decay, sustain, release}");
            } else {
                OnlyKeys(e, ea, {"attack", "decay", "sustain", "release"});
                Number(e, "attack", ea, track.envelope.attack, false);
                Number(e, "decay", ea, track.envelope.decay, false);
                Number(e, "sustain", ea, track.envelope.sustain, false);
                Number(e, "release", ea, track.envelope.release, false);
                if (track.envelope.sustain > 1.f) Error(At(ea, "sustain"), "expected a level from 0 to 1");
            }
        }
        Notes(j, At(at, "notes"), track);
        _out.tracks.push_back(std::move(track));
    }

    void Notes(const json& j, const std::string& at, SynthTrack& track) {
        if (!j.contains("notes") || !j["notes"].is_string()) {
            Error(at, "expected the notes as text, such as \"C4:1 E4:0.5 r:0.5\"");
            return;
        }
        std::istringstream words(j["notes"].get<std::string>());
        std::string word;
        bool any = false;
        while (words >> word) {
            any = true;
            const std::size_t colon = word.find(':');
            SynthNote note;
            if (!ParseNoteName(word.substr(0, colon), note.midi)) {
                Error(at, "\"" + word + "\" names no note");
                continue;
            }
            if (colon != std::string::npos) {
                const std::string beats = word.substr(colon + 1);
                std::size_t used = 0;
                try {
                    note.beats = std::stof(beats, &used);
                } catch (const std::exception&) {
                    used = 0;
                }
                if (used == 0 || used != beats.size() || !(note.beats > 0.f)) {
                    Error(at, "\"" + word + "\": the length in beats must be a number above 0");
                    continue;
                }
            }
            track.notes.push_back(note);
        }
        if (!any) Error(at, "a track needs at least one note");
    }

    SynthClip& _out;
    const std::string& _file;
    std::vector<ClipError>& _errors;
    bool _ok = true;
};

}  // namespace

void ClipLibrary::LoadDirectory(const std::string& directory, std::vector<ClipError>& errors) {
    for (const TextFile& f : ReadJsonFiles(directory))
        LoadText(f.stem, f.text, "sounds/" + f.fileName, errors);
}

const SynthClip* ClipLibrary::LoadText(const std::string& name, const std::string& text,
                                       const std::string& file, std::vector<ClipError>& errors) {
    json doc;
    try {
        doc = json::parse(text);
    } catch (const json::parse_error& e) {
        errors.push_back({file, "", std::string("not valid JSON: ") + e.what()});
        return nullptr;
    }
    auto clip = std::make_unique<SynthClip>();
    clip->name = name;
    if (!ClipParser(*clip, file, errors).Parse(doc)) return nullptr;
    auto& slot = _clips[name];
    slot = std::move(clip);
    return slot.get();
}

const SynthClip* ClipLibrary::Find(const std::string& name) const {
    auto it = _clips.find(name);
    return it == _clips.end() ? nullptr : it->second.get();
}

std::vector<std::string> ClipLibrary::Names() const {
    std::vector<std::string> out;
    for (const auto& [n, _] : _clips) out.push_back(n);
    return out;
}

SynthClip& ClipLibrary::Add(const std::string& name) {
    auto& slot = _clips[name];
    slot = std::make_unique<SynthClip>();
    slot->name = name;
    return *slot;
}

}  // namespace engine
