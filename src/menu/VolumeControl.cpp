/*
 * Keeps the two volumes in the preferences and derives everything else from there. A button step
 * goes through Change, which saves the new value, then hands both volumes to the audio output and
 * rewrites the labels. Both of these read the saved values, so the save must come first.
 */
#include "menu/VolumeControl.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/core/GameObject.h"
#include "platform/core/Runtime.h"
#include "platform/ui/Text.h"
#include "state/Keys.h"

namespace game {

void VolumeControl::Reflect(engine::TypeBuilder<VolumeControl>& b) {
    b.Field("musicText", &VolumeControl::musicText).Field("soundText", &VolumeControl::soundText);
    b.Op("MusicUp", &VolumeControl::MusicUp)
        .Op("MusicDown", &VolumeControl::MusicDown)
        .Op("SoundUp", &VolumeControl::SoundUp)
        .Op("SoundDown", &VolumeControl::SoundDown);
}

float VolumeControl::Saved(engine::Runtime& runtime, bool music) {
    const char* key = music ? KEY_MUSIC_VOLUME : KEY_SOUND_VOLUME;
    auto& prefs = runtime.prefs();
    // HasKey tells a saved 0, which is silent, from a volume that was never saved. The clamp keeps
    // a stored value outside 0 to 1 from reaching the output or the labels.
    return prefs.HasKey(key) ? std::clamp(prefs.GetFloat(key), 0.f, 1.f) : 1.f;
}

void VolumeControl::Apply(engine::Runtime& runtime) {
    runtime.audio().SetVolumes(Saved(runtime, true), Saved(runtime, false));
}

void VolumeControl::OnEnable() {
    Show();
}

void VolumeControl::Change(bool music, float delta) {
    // Whole tenths, so that ten steps up from silent are exactly full.
    const float tenths = std::round(Saved(runtime(), music) * 10.f) + std::round(delta * 10.f);
    // From 0.3 a step up gives 3 + 1 = 4 tenths, saved as 0.4; from full, 11 is cut back to 10 and
    // the volume stays at 1.
    runtime().prefs().SetFloat(music ? KEY_MUSIC_VOLUME : KEY_SOUND_VOLUME,
                               std::clamp(tenths, 0.f, 10.f) / 10.f);
    Apply(runtime());
    Show();
}

void VolumeControl::Show() {
    auto percent = [&](bool music) {
        // Rounding keeps a float just below a whole percent from showing one less.
        return std::to_string(static_cast<int>(std::lround(Saved(runtime(), music) * 100.f))) + " %";
    };
    if (auto* o = musicText.get())
        if (auto* t = o->GetComponent<engine::Text>()) t->SetText("Music " + percent(true));
    if (auto* o = soundText.get())
        if (auto* t = o->GetComponent<engine::Text>()) t->SetText("Sound " + percent(false));
}

}  // namespace game
