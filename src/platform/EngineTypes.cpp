#include "platform/EngineTypes.h"

#include "platform/AnimationEventRelay.h"
#include "platform/Animator.h"
#include "platform/AudioSource.h"
#include "platform/Button.h"
#include "platform/CharacterRig.h"
#include "platform/Image.h"
#include "platform/InputField.h"
#include "platform/Reflection.h"
#include "platform/Text.h"
#include "platform/Toggle.h"

namespace engine {

void RegisterEngineTypes(TypeRegistry& r) {
    r.Register<Text>();
    r.Register<Image>();
    r.Register<Button>();
    r.Register<Toggle>();
    r.Register<InputField>();
    r.Register<AudioSource>();
    r.Register<Animator>();
    r.Register<AnimationEventRelay>();
    r.Register<CharacterRig>();
}

}  // namespace engine
