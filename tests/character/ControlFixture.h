/*
 * A test base for character controllers that builds floors, players, enemies and walking limits at
 * given positions and steps them at a fixed frame rate. Open or OpenGame must come first, since
 * the other helpers work on the runtime they create. Player and MakeEnemy lay out children in a
 * fixed order and return plain pointers to the parts, which a test uses to steer and inspect them
 * while Frames moves time on.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "character/Character.h"
#include "character/CharacterControl.h"
#include "character/Colliders.h"
#include "character/WeaponControls.h"
#include "level/MeleeEffect.h"
#include "platform/animation/AnimationEventRelay.h"
#include "platform/animation/Animator.h"
#include "platform/core/GameObject.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CharacterMover.h"
#include "platform/physics/SolidBox.h"
#include "platform/physics/SphereCollider.h"
#include "platform/ui/Image.h"
#include "support/TestRuntime.h"

namespace control_test {

// Pairs a component with a reference to the object it sits on, so the component must already be
// attached to one.
template <class T>
engine::CompRef<T> RefTo(T& c) {
    return engine::CompRef<T>(c.gameObject().ref(), &c);
}

// Small worlds built in code: a floor, a player and enemy characters laid out as the rig lays
// them out, so the controllers find their parts.
class ControlFixture : public ::testing::Test {
protected:
    // A fixed step makes runs repeatable and lets tests count in frames: 60 of them are one
    // second.
    static constexpr float DT = 1.f / 60.f;
    static constexpr const char* EFFECT = "Effect";

    // Stores the level before any character exists, so a player started later reads it. The scene
    // is loaded to the end here, and objects added afterwards belong to it.
    void Open(const std::string& scene, int playerLevel = 1) {
        auto content = testing_support::EmptyContent();
        content->AddScene(scene);
        // A plain one-object effect for the character's effect slots.
        engine::Template& effect = content->AddTemplate(EFFECT);
        effect.nodes.emplace_back();
        effect.nodes.back().name = EFFECT;
        rt = testing_support::MakeRuntime(content);
        rt->prefs().SetInt("Lvl", playerLevel);
        rt->LoadScene(scene);
        rt->FlushSceneLoad();
    }

    // The game's own content, with no scene loaded.
    void OpenGame() {
        // Tests using this load their scene themselves; the level is saved first so that a player
        // in that scene starts at level 1.
        rt = testing_support::MakeRuntime(testing_support::GameContent());
        rt->prefs().SetInt("Lvl", 1);
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) rt->Step(DT);
    }

    engine::GameObject& Ground(float top = 0.f) {
        engine::GameObject& g = rt->CreateObject("Ground");
        // The box is one unit high and centred on its position, so it sits half a unit below the
        // wanted surface: top 2 puts the centre at 1.5. It reaches 200 units to either side of x
        // 0.
        g.SetPosition({0.f, top - 0.5f, 0.f});
        g.AddComponent<engine::SolidBox>().size = {400.f, 1.f, 10.f};
        return g;
    }

    // The rig root with its state machine, and the body below it.
    engine::Animator& Rig(engine::GameObject& owner, game::Character& c) {
        // Has to be made before the owner's other children, because the rig is expected at child
        // 0.
        engine::GameObject& rig = rt->CreateObject("Rig", &owner);
        auto& anim = rig.AddComponent<engine::Animator>();
        rig.AddComponent<engine::AnimationEventRelay>();
        rt->CreateObject("Body", &rig);
        c.animator = RefTo(anim);
        return anim;
    }

    // A bar holder whose child 0, child 1 is the fill image.
    engine::GameObject& Bar(const std::string& name, engine::GameObject* parent) {
        engine::GameObject& holder = rt->CreateObject(name, parent);
        engine::GameObject& frame = rt->CreateObject("Frame", &holder);
        // Holds child 0 so that the fill becomes child 1; it needs no image of its own.
        rt->CreateObject("Back", &frame);
        rt->CreateObject("Fill", &frame).AddComponent<engine::Image>();
        return holder;
    }

    // Pointers into objects the runtime holds. They own nothing and must not be used once the
    // object is gone or another runtime has been opened.
    struct Figure {
        engine::GameObject* object = nullptr;
        game::Character* character = nullptr;
        game::CharacterControl* control = nullptr;
        engine::Animator* anim = nullptr;
        game::MeleeEffect* effect = nullptr;
    };

    // The saved level adds to the walking speed given here: walkSpeedInc 2 at level 3 brings 2 * 2
    // = 4, while at level 1 it adds nothing.
    Figure Player(engine::Vec3 at, int speed, int walkSpeedInc = 0) {
        Figure f;
        f.object = &rt->CreateObject("Player");
        f.object->SetPosition(at);
        f.character = &f.object->AddComponent<game::Character>();
        f.character->healthStart = 100;
        f.character->manaStart = 100;
        f.character->walkSpeedInc = walkSpeedInc;
        f.object->AddComponent<engine::CharacterMover>();
        f.effect = &f.object->AddComponent<game::MeleeEffect>();
        f.control = &f.object->AddComponent<game::CharacterControl>();
        f.control->speed = speed;
        f.anim = &Rig(*f.object, *f.character);
        // Fills child 1, so that the health bar comes to child 2 and the mana bar to child 3.
        rt->CreateObject("Spare", f.object);
        f.control->healthBar = Bar("HealthBar", f.object).ref();
        engine::GameObject& mana = Bar("ManaBar", f.object);
        // The control refers to the whole bar objects, while the character's own manaBar leads
        // straight to the fill image inside.
        f.control->manaBar = mana.ref();
        f.character->manaBar = RefTo(*mana.Child(0)->Child(1)->GetComponent<engine::Image>());
        return f;
    }

    struct Enemy : Figure {
        engine::SphereCollider* weapon = nullptr;
        engine::BoxCollider* followSensor = nullptr;
        engine::BoxCollider* attackSensor = nullptr;
    };

    // The weapon's hit volume sits eight levels down in the rig, at child 0, 0, 0, 3, 1, 2, 3, 1.
    Enemy MakeEnemy(engine::Vec3 at, int speed, float attackTimerDuration,
                    const std::string& name = "Skeleton") {
        Enemy e;
        e.object = &rt->CreateObject(name);
        e.object->SetPosition(at);
        e.character = &e.object->AddComponent<game::Character>();
        // The enemy flag is kept separately by the character, its melee effect and its control, so
        // all three are set before anything starts.
        e.character->enemy = true;
        e.character->healthStart = 100;
        e.effect = &e.object->AddComponent<game::MeleeEffect>();
        e.effect->enemy = true;
        e.control = &e.object->AddComponent<game::CharacterControl>();
        e.control->enemy = true;
        e.control->speed = speed;
        e.control->attackTimerDuration = attackTimerDuration;
        e.anim = &Rig(*e.object, *e.character);
        // Follows the rig directly, without a filler, which puts an enemy's bar at child 1.
        Bar("HealthBar", e.object);
        // The follow box reaches 3 units to each side and the attack box 1, so an approaching
        // player enters the first well before the second.
        e.followSensor = &Sensor(*e.object, "FollowSensor", {6.f, 2.8f, 1.f}, false);
        e.attackSensor = &Sensor(*e.object, "AttackSensor", {2.f, 2.8f, 1.f}, true);

        engine::GameObject* node = e.object->Child(0)->Child(0);
        const std::size_t below[] = {0, 3, 1, 2, 3, 1};
        for (std::size_t i = 0; i < std::size(below); ++i) {
            while (node->children().size() < below[i]) rt->CreateObject("Bone", node);
            node = &rt->CreateObject(i + 1 == std::size(below) ? "Weapon" : "Bone", node);
        }
        node->SetTag("EnemyWeapon");
        e.weapon = &node->AddComponent<engine::SphereCollider>();
        e.weapon->isTrigger = true;
        e.weapon->radius = 0.3f;
        return e;
    }

    engine::BoxCollider& Sensor(engine::GameObject& owner, const std::string& name, engine::Vec3 size,
                                bool attack) {
        engine::GameObject& s = rt->CreateObject(name, &owner);
        // Raised by one unit, so the 2.8 high box spans from -0.4 to 2.4 around the figure instead
        // of lying half below its feet.
        s.SetLocalPosition({0.f, 1.f, 0.f});
        auto& box = s.AddComponent<engine::BoxCollider>();
        box.isTrigger = true;
        box.size = size;
        // False marks the follow sensor and true the attack sensor.
        s.AddComponent<game::Colliders>().mode = attack;
        return box;
    }

    // Creates bare markers without colliders; the control gets them as references, so they limit
    // an enemy only through the control's own logic.
    void Stoppers(game::CharacterControl& c, float left, float right) {
        engine::GameObject& l = rt->CreateObject("StopperLeft");
        l.SetPosition({left, 0.f, 0.f});
        engine::GameObject& r = rt->CreateObject("StopperRight");
        r.SetPosition({right, 0.f, 0.f});
        c.stopperLeft = l.ref();
        c.stopperRight = r.ref();
    }

    // Empty until Open or OpenGame runs; calling either again replaces the runtime together with
    // the objects it held.
    std::unique_ptr<engine::Runtime> rt;
};

}  // namespace control_test
