#include "platform/EngineTypes.h"

#include "platform/AnimationEventRelay.h"
#include "platform/Animator.h"
#include "platform/AudioSource.h"
#include "platform/BoxCollider.h"
#include "platform/Button.h"
#include "platform/CharacterMover.h"
#include "platform/CharacterRig.h"
#include "platform/Collider.h"
#include "platform/Image.h"
#include "platform/InputField.h"
#include "platform/Reflection.h"
#include "platform/SolidBox.h"
#include "platform/SphereCollider.h"
#include "platform/Text.h"
#include "platform/Toggle.h"
#include "platform/Window.h"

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
    r.Register<Window>();
    // Bases before the types that take over their tables.
    r.Register<Collider>();
    r.Register<SphereCollider>();
    r.Register<BoxCollider>();
    r.Register<CharacterMover>();
    r.Register<SolidBox>();
}

}  // namespace engine
