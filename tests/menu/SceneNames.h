#pragma once

#include <string>
#include <vector>

namespace menu_test {

// The fifty scenes of the game with the soundtrack each one plays.
struct SceneTrack {
    std::string scene;
    int track;
};

inline std::vector<SceneTrack> AllScenesWithTracks() {
    std::vector<SceneTrack> out = {{"MainMenu", 0}, {"Tutorial", 1}};
    for (const char* kind : {"Skeletons", "Mummies", "Zombies", "Wolves"}) {
        for (int stage = 1; stage <= 10; ++stage)
            out.push_back({"Level" + std::to_string(stage) + kind, stage});
        out.push_back({std::string("ArcTower") + kind, 9});
        out.push_back({std::string("ArcEndless") + kind, 10});
    }
    return out;
}

}  // namespace menu_test
