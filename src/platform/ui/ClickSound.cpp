/*
 * Takes the clicks gathered by the runtime's input each update, so several in one frame give a
 * single sound.
 */
#include "platform/ui/ClickSound.h"

#include "platform/core/GameObject.h"
#include "platform/core/Runtime.h"
#include "platform/ui/AudioSource.h"

namespace engine {

void ClickSound::Reflect(TypeBuilder<ClickSound>&) {}

void ClickSound::Update() {
    if (runtime().input().TakeClicks() > 0)
        if (auto* sound = gameObject().GetComponent<AudioSource>()) sound->Play();
}

}  // namespace engine
