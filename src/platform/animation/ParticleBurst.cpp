/*
 * Offers the burst's fields to reflection by name and, on each Update, adds the frame's time to
 * the age until the whole game object is destroyed.
 */
#include "platform/animation/ParticleBurst.h"

#include "platform/core/GameObject.h"
#include "platform/core/Runtime.h"

namespace engine {

void ParticleBurst::Reflect(TypeBuilder<ParticleBurst>& b) {
    b.Field("count", &ParticleBurst::count)
        .Field("speed", &ParticleBurst::speed)
        .Field("gravity", &ParticleBurst::gravity)
        .Field("lifetime", &ParticleBurst::lifetime)
        .Field("color", &ParticleBurst::color)
        .Field("age", &ParticleBurst::age, Access::CodeOwned);
}

void ParticleBurst::Update() {
    age += runtime().time().deltaTime;
    // Age is advanced before this test, so a lifetime of 0 ends the burst on its first Update.
    if (age >= lifetime) runtime().Destroy(&gameObject());
}

}  // namespace engine
