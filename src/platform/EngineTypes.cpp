/*
 * Fills the type registry with the engine's components and adds its two subsystems. The subsystems
 * are handed over as factories, so neither is built here; each is created later for the Runtime it
 * receives. The order of calls matters in two places: Collider comes before the types derived from
 * it, and physics comes before animation.
 */
#include "platform/EngineTypes.h"

#include "platform/animation/AnimationEventRelay.h"
#include "platform/animation/Animator.h"
#include "platform/animation/CharacterRig.h"
#include "platform/animation/ParticleBurst.h"
#include "platform/animation/internal/AnimationSystem.h"
#include "platform/core/Reflection.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CharacterMover.h"
#include "platform/physics/Collider.h"
#include "platform/physics/SolidBox.h"
#include "platform/physics/SphereCollider.h"
#include "platform/physics/internal/PhysicsWorld.h"
#include "platform/promo/PromoPopup.h"
#include "platform/promo/PromoSettings.h"
#include "platform/ui/AudioSource.h"
#include "platform/ui/Button.h"
#include "platform/ui/ClickSound.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/Window.h"

namespace engine {

void RegisterEngineTypes(TypeRegistry& r) {
    r.Register<Text>();
    r.Register<Image>();
    r.Register<Button>();
    r.Register<Toggle>();
    r.Register<InputField>();
    r.Register<AudioSource>();
    r.Register<ClickSound>();
    r.Register<Animator>();
    r.Register<AnimationEventRelay>();
    r.Register<CharacterRig>();
    r.Register<ParticleBurst>();
    r.Register<Window>();
    r.Register<ScrollView>();
    r.Register<RectTransform>();
    // Bases before the types that take over their tables.
    r.Register<Collider>();
    // CharacterMover is a Collider as well and has to stay below the base. PhysicsWorld keeps
    // SolidBox in a list of its own.
    r.Register<SphereCollider>();
    r.Register<BoxCollider>();
    r.Register<CharacterMover>();
    r.Register<SolidBox>();
    // In frame order; the runtime steps them through the Subsystem interface.
    r.AddSubsystem(
        [](Runtime& rt) -> std::unique_ptr<Subsystem> { return std::make_unique<PhysicsWorld>(rt); });
    // Stepped after physics, so a parameter that a trigger handler sets on an animator is in place
    // before that frame's animation step.
    r.AddSubsystem(
        [](Runtime& rt) -> std::unique_ptr<Subsystem> { return std::make_unique<AnimationSystem>(rt); });
    r.Register<PromoSettings>();
    r.Register<PromoPopup>();
}

}  // namespace engine
