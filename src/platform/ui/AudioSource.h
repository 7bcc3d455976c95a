#pragma once

#include <string>

#include "platform/core/Component.h"
#include "platform/core/Reflection.h"

namespace engine {

// Plays its clip through the runtime's audio output.
class AudioSource : public Component {
public:
    static constexpr const char* TypeName = "AudioSource";
    static void Reflect(TypeBuilder<AudioSource>& b);

    void Awake() override;
    void Play();

    std::string clip;
    bool playOnAwake = false;
    bool loop = false;
    int playCount = 0;
};

}  // namespace engine
