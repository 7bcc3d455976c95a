/*
 * Hands the clip's name and the owning object's name to the runtime's audio output, either on
 * request or when the object awakes with playOnAwake set.
 */
#include "platform/ui/AudioSource.h"

#include "platform/audio/AudioOutput.h"
#include "platform/core/GameObject.h"
#include "platform/core/Runtime.h"

namespace engine {

void AudioSource::Reflect(TypeBuilder<AudioSource>& b) {
    b.Field("clip", &AudioSource::clip, FieldKind::Clip)
        .Field("playOnAwake", &AudioSource::playOnAwake)
        .Field("loop", &AudioSource::loop)
        .Field("playCount", &AudioSource::playCount, Access::CodeOwned);
    b.Op("Play", &AudioSource::Play);
}

void AudioSource::Awake() {
    if (playOnAwake) Play();
}

void AudioSource::Play() {
    // An empty clip name leaves playCount alone, so the count covers only plays passed to the
    // output.
    if (clip.empty()) return;
    ++playCount;
    runtime().audio().Play(clip, gameObject().name());
}

}  // namespace engine
