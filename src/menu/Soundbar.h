#pragma once

#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Reflection.h"

namespace game {

// Picks the soundtrack of its scene by the scene's name and plays it through the audio source on
// its own object.
class Soundbar : public engine::Component {
public:
    static constexpr const char* TypeName = "Soundbar";
    static void Reflect(engine::TypeBuilder<Soundbar>& b);

    void Start() override;

    // The soundtrack index of a scene name; -1 when no rule matches.
    static int SoundtrackIndex(const std::string& scene);

    std::vector<std::string> soundtrack;  // 11 clips, index 0 to 10
};

}  // namespace game
