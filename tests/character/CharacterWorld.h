/*
 * Builds a running world of players, enemies, potion icons and shop objects without any asset
 * files, and offers lookups into the parts it made. The constructor fills the content and creates
 * the runtime; tests then load a scene if they need one, add objects, adjust their fields and
 * saved keys, and call Start before they act or Run. Characters find their parts by child
 * position, so the order in which the Add methods create children is part of the contract, and the
 * static lookups depend on that same order.
 */
#pragma once

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "character/Character.h"
#include "character/CharacterNames.h"
#include "level/LevelNames.h"
#include "level/MeleeEffect.h"
#include "platform/animation/AnimationEventRelay.h"
#include "platform/animation/Animator.h"
#include "platform/core/Content.h"
#include "platform/core/GameObject.h"
#include "platform/core/Runtime.h"
#include "platform/store/SaveStore.h"
#include "platform/ui/AudioSource.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "support/TestRuntime.h"

namespace character_test {

using engine::GameObject;
using engine::Vec3;
using game::Character;

// A small fighting scene built in code: characters with the child layout the game relies on,
// effect templates tagged as the spells are, and the potion icons and shop objects.
class CharacterWorld {
public:
    explicit CharacterWorld(std::shared_ptr<engine::Content> c = testing_support::EmptyContent())
        : content(std::move(c)) {
        // These pointers lead into templates held by content, and each figure receives the list
        // when it is built.
        effects = {&AddTemplate("LevelUpFx"), &AddTemplate("FireFx", game::TAG_FIRE_CAST),
                   &AddTemplate("LightningFx", game::TAG_LIGHTNING_CAST),
                   &AddTemplate("WaterFx", game::TAG_WATER_CAST), &AddTemplate("SlideFx")};
        hitFx = &AddTemplate("HitFx");
        deathFx = &AddTemplate("DeathFx");
        deathFx2 = &AddTemplate("DeathFx2");
        content->AddScene(game::SCENE_TUTORIAL);
        content->AddScene("Level");
        rt = testing_support::MakeRuntime(content);
    }

    engine::Template& AddTemplate(const std::string& name, const std::string& tag = "Untagged") {
        engine::Template& t = content->AddTemplate(name);
        engine::Template::Node node;
        node.name = name;
        node.tag = tag;
        t.nodes.push_back(node);
        return t;
    }

    // Finishes the load at once instead of leaving it for a later frame. Tests call it before
    // adding objects, so that those belong to the loaded scene.
    void LoadScene(const std::string& name) {
        rt->LoadScene(name);
        rt->FlushSceneLoad();
    }

    // The player (or, with shop set, the menu's preview character): rig root with the body,
    // health bar under child 2, coin and experience sounds at children 4 and 5, a mana bar.
    Character& AddPlayer(Vec3 position = {}, const std::string& name = game::OBJ_PLAYER) {
        Character& c = AddFigure(name, false, position);
        GameObject& o = c.gameObject();
        // Slot1 and Slot3 only fill positions. With the rig at child 0 they put the health bar at
        // 2 and the sounds at 4 and 5; leaving one out would shift everything behind it.
        rt->CreateObject("Slot1", &o);
        AddBar(o);
        rt->CreateObject("Slot3", &o);
        AddSound(o, "CoinSound", "coin");
        AddSound(o, "XpSound", "xp");
        // Stands outside the player's own children, and the image sits on the holder itself, so
        // the character is handed a direct reference instead of finding it by position.
        GameObject& manaHolder = rt->CreateObject("ManaBar");
        auto& fill = manaHolder.AddComponent<engine::Image>();
        c.manaBar = engine::CompRef<engine::Image>(manaHolder.ref(), &fill);
        return c;
    }

    // An enemy character: health bar under child 1 and a weapon volume tagged "EnemyWeapon" deep in
    // the rig.
    Character& AddEnemy(Vec3 position = {}, const std::string& name = "Enemy") {
        Character& c = AddFigure(name, true, position);
        GameObject& o = c.gameObject();
        AddBar(o);
        GameObject* joint = o.Child(0);
        // Six bones hang one below the other under the rig, with the weapon beneath the last. The
        // first bone comes after Body among the rig's children, which is what lets Weapon find the
        // chain.
        for (int depth = 1; depth < 7; ++depth)
            joint = &rt->CreateObject("Bone" + std::to_string(depth), joint);
        GameObject& weapon = rt->CreateObject("Weapon", joint);
        weapon.SetTag(game::TAG_ENEMY_WEAPON);
        return c;
    }

    // A potion icon: an image whose first child text holds the count.
    GameObject& AddPotion(const std::string& name, const std::string& count) {
        GameObject& icon = rt->CreateObject(name);
        // The image carries the dimming while the child label carries the count, so tests check
        // the two separately.
        icon.AddComponent<engine::Image>();
        GameObject& label = rt->CreateObject(name + "Count", &icon);
        label.AddComponent<engine::Text>().text = count;
        return icon;
    }

    GameObject& AddButton(const std::string& name, const std::string& label) {
        GameObject& button = rt->CreateObject(name);
        button.AddComponent<engine::Button>();
        rt->CreateObject(name + "Label", &button).AddComponent<engine::Text>().text = label;
        return button;
    }

    engine::Text& AddText(const std::string& name) {
        return rt->CreateObject(name).AddComponent<engine::Text>();
    }

    // Runs the start step of the objects added so far, so fields and keys meant for it must be set
    // earlier.
    void Start() { rt->RunPendingStarts(); }

    void Run(float seconds) {
        // Rounds to whole frames so that a product slightly below an integer does not lose one:
        // 1.9 seconds gives 114 frames, 0.2 gives 12.
        const int frames = static_cast<int>(std::lround(seconds * 60.f));
        for (int i = 0; i < frames; ++i) rt->Step(1.f / 60.f);
    }

    engine::SaveStore& prefs() { return rt->prefs(); }

    static engine::Image& HealthFill(const Character& c) {
        // An enemy has no filler before its bar, so the holder is child 1 instead of 2. From there
        // the path is Frame, then Fill behind Back.
        const std::size_t holder = c.enemy ? 1 : 2;
        return *c.gameObject().Child(holder)->Child(0)->Child(1)->GetComponent<engine::Image>();
    }
    static engine::Animator& Machine(const Character& c) {
        return *c.gameObject().Child(0)->GetComponent<engine::Animator>();
    }
    static game::MeleeEffect& Effect(const Character& c) {
        return *c.gameObject().GetComponent<game::MeleeEffect>();
    }
    static engine::AudioSource& Sound(const Character& c, std::size_t child) {
        return *c.gameObject().Child(child)->GetComponent<engine::AudioSource>();
    }
    static GameObject& Weapon(const Character& enemy) {
        // Follows the last child at each level until none is left. Adding another child after the
        // bones, or below the weapon, would lead it elsewhere.
        GameObject* o = enemy.gameObject().Child(0);
        while (!o->children().empty()) o = o->children().back();
        return *o;
    }
    std::size_t CountNamed(const std::string& name) const {
        std::size_t n = 0;
        for (const auto& o : rt->objects())
            if (o->name() == name && !o->destroyed()) ++n;
        return n;
    }

    std::shared_ptr<engine::Content> content;
    std::vector<const engine::Template*> effects;
    const engine::Template* hitFx = nullptr;
    const engine::Template* deathFx = nullptr;
    const engine::Template* deathFx2 = nullptr;
    // Declared last so that it is destroyed first, while content and the templates behind the
    // pointers above still exist.
    std::unique_ptr<engine::Runtime> rt;

private:
    Character& AddFigure(const std::string& name, bool enemy, Vec3 position) {
        // Sets plain default values before Start, so a test can still override any of them on the
        // returned character. The growth fields are left alone.
        GameObject& o = rt->CreateObject(name);
        o.SetPosition(position);
        auto& c = o.AddComponent<Character>();
        c.enemy = enemy;
        c.effects = effects;
        c.deathEffect = deathFx;
        c.deathEffect2 = deathFx2;
        c.healthStart = 100;
        c.manaStart = 50;
        c.attackStart = 20;
        c.defenseStart = 0;
        c.xpNextLvlStart = 100;
        // Spending mana takes 10 for fire, 20 for lightning and 30 for water, out of a starting
        // 50.
        c.castManaConsumption = {0, 10, 20, 30};
        c.castAttack = {0, 150, 100, 50};
        auto& hits = o.AddComponent<game::MeleeEffect>();
        hits.enemy = enemy;
        hits.effects = {hitFx};
        hits.ANIM_DUR = 0.5f;
        // Must be the first child created, because Machine and Weapon look for the rig at child 0.
        GameObject& rig = rt->CreateObject("Rig", &o);
        rig.AddComponent<engine::Animator>();
        rig.AddComponent<engine::AnimationEventRelay>();
        rt->CreateObject("Body", &rig);
        return c;
    }

    void AddBar(GameObject& owner) {
        GameObject& holder = rt->CreateObject("HealthBar", &owner);
        GameObject& frame = rt->CreateObject("Frame", &holder);
        // Takes child 0 of the frame, so that Fill lands at child 1, where HealthFill reads it.
        rt->CreateObject("Back", &frame);
        rt->CreateObject("Fill", &frame).AddComponent<engine::Image>();
    }

    void AddSound(GameObject& owner, const std::string& name, const std::string& clip) {
        rt->CreateObject(name, &owner).AddComponent<engine::AudioSource>().clip = clip;
    }
};

}  // namespace character_test
