#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/synth/SynthClip.h"

namespace engine {

// One problem in a clip file.
struct ClipError {
    std::string file;
    std::string path;  // where in the file ("tracks[1].notes")
    std::string message;
};

// The audio clips of one content folder, by name (the file name without ".json"):
//
// {"tempo": 120, "loop": true, "volume": 0.8,
//  "tracks": [{"waveform": "square" | "sine" | "triangle" | "saw" | "noise", "volume": 0.5,
//              "slide": -12, "envelope": {"attack": 0.01, "decay": 0.1, "sustain": 0.6, "release": 0.1},
//              "notes": "C4:1 E4:0.5 G4:0.5 r:2"}]}
//
// A note is a name (C4, F#3, Bb5) or a rest ("r"), then ":" and its length in beats (1 when left out).
class ClipLibrary {
public:
    // Loads every DIR/*.json; a missing folder is no error.
    void LoadDirectory(const std::string& directory, std::vector<ClipError>& errors);
    // Parses one clip from JSON text; file names the source in messages. Null on errors.
    const SynthClip* LoadText(const std::string& name, const std::string& text, const std::string& file,
                              std::vector<ClipError>& errors);

    const SynthClip* Find(const std::string& name) const;
    std::vector<std::string> Names() const;
    // For tests that build clips in code.
    SynthClip& Add(const std::string& name);

private:
    std::map<std::string, std::unique_ptr<SynthClip>> _clips;
};

}  // namespace engine
