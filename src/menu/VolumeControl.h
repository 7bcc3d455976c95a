#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Reflection.h"

namespace engine {
class Runtime;
}

namespace game {

// The settings window's music and sound volumes: steps of a tenth from silent to full, saved at
// once ("MusicVolume", "SoundVolume"; absent is full) and handed to the audio output.
class VolumeControl : public engine::Component {
public:
    static constexpr const char* TypeName = "VolumeControl";
    static void Reflect(engine::TypeBuilder<VolumeControl>& b);

    static constexpr float STEP = 0.1f;

    void OnEnable() override;
    void MusicUp() { Change(true, STEP); }
    void MusicDown() { Change(true, -STEP); }
    void SoundUp() { Change(false, STEP); }
    void SoundDown() { Change(false, -STEP); }

    // The saved volumes handed to the runtime's audio output (at the game's start).
    static void Apply(engine::Runtime& runtime);
    static float Saved(engine::Runtime& runtime, bool music);

    engine::ObjectRef musicText;
    engine::ObjectRef soundText;

private:
    void Change(bool music, float delta);
    void Show();
};

}  // namespace game
