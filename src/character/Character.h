/*
 * Declares the stats, combat, pick-ups, potions and advert rewards of a fighting figure on top of
 * the animation rig it derives from. The stat fields are public, so other code can change them
 * directly, while the earned totals and the walk speed behind getWalkSpeed can only be read from
 * outside. CharacterControl works beside it on the same object: it takes walk speed and animators
 * from here and hands slide effects and falls below the world back.
 */
#pragma once

#include <string>
#include <vector>

#include "platform/animation/CharacterRig.h"
#include "platform/base/Routine.h"
#include "platform/core/Ref.h"
#include "platform/core/Reflection.h"

namespace engine {
// Forward declarations are enough because these types appear below only as pointers, references or
// template arguments. Code that uses their members has to include their headers.
class AnimationEventRelay;
class Animator;
class AudioSource;
class GameObject;
class Image;
class Template;
}  // namespace engine

namespace game {

class DropItem;
class MeleeEffect;

// Every fighting figure: the player, the enemy characters and the menu's preview character
// ("enemy" and "shop" pick the role). Stats come from the level and, for the player's side, from
// the saved game state and the equipment.
class Character : public engine::CharacterRig {
public:
    static constexpr const char* TypeName = "Character";
    static void Reflect(engine::TypeBuilder<Character>& b);

    void Start() override;
    void OnDestroy() override;
    void OnTriggerEnter(engine::Collider& other) override;

    // Stats and progression.
    void ResetChar();
    void setLevel(int level);
    int getLevel() const { return lvl; }
    void CheckLvlUp();
    void IncreaseHealth(int plus);
    void IncreaseMana(int plus);
    bool DecreaseMana(int type);
    // Returns the attack field as it stands; attackAdd and attackMultiplier are not applied at the
    // call.
    int getDamage() const { return attack; }
    int getCastAttack(int type) const;
    // CharacterControl copies this value once in its Start, so it has to be set by then.
    int getWalkSpeed() const { return walkSpeedIncPlus; }
    int getEarnedMoney() const { return earnedMoney; }
    int getEarnedXP() const { return earnedXP; }
    void setTutorialMode(bool state) { tutorial = state; }
    // The state machine of the rig root, as the controller drives it.
    engine::Animator* getStateMachine() const { return stateMachine.get(); }

    // Combat.
    void OnAnimationEvent(const std::string& eventName);
    // The parameter has the same name as the attack field. In a body that keeps the name, plain
    // attack is the incoming hit and this->attack the figure's own strength.
    void getHitted(int attack);
    void death();
    // The player below the world: a lethal hit, or back to the start in tutorial mode.
    void FellOutOfTheWorld();
    // Differs from death() only in the capital letter, but returns a Routine, so the two are not
    // interchangeable.
    engine::Routine Death();
    void SpellCast(const std::string& type);
    engine::Routine ShowEffect(int i, float xOff, float yOff, float dur);
    void Casted(engine::GameObject& cast);
    void showSlideEffect();

    // Advert rewards.
    void CheckGetFreeCoins();
    void WatchedAd();
    void GetFreeCoins();

    int money = 0;
    int lvl = 1;
    int xpNextLvl = 0;
    int xpNextLvlStart = 0;
    int xp = 0;
    int xpAdd = 0;
    // Multipliers default to 1 and the Add fields to 0, which are neutral: 50 plus 0, times 1, is
    // still 50.
    float xpMultiplier = 1.f;
    int healthMax = 0;
    int health = 0;
    int healthStart = 0;
    int healthAdd = 0;
    float healthMultiplier = 1.f;
    int manaMax = 0;
    int mana = 0;
    int manaStart = 0;
    int manaAdd = 0;
    float manaMultiplier = 1.f;
    int attack = 0;
    int attackStart = 0;
    int attackAdd = 0;
    float attackMultiplier = 1.f;
    int defense = 0;
    int defenseStart = 0;
    int defenseAdd = 0;
    float defenseMultiplier = 1.f;

private:
    int earnedMoney = 0;
    int earnedXP = 0;

public:
    std::vector<int> castManaConsumption;
    std::vector<int> castAttack;
    int walkSpeedInc = 0;

private:
    int walkSpeedIncPlus = 0;

public:
    float swordLength = 0.f;
    // CharacterControl has alive and enemy fields of its own and tests those in Update, so
    // changing only the ones here does not alter how the figure moves.
    bool alive = true;
    bool tutorial = false;
    bool shop = false;
    std::vector<const engine::Template*> effects;

private:
    engine::CompRef<engine::AudioSource> audioMoney;
    engine::CompRef<engine::AudioSource> audioXp;

public:
    bool enemy = false;
    std::vector<engine::ObjectRef> enemies;

private:
    float ANIM_DUR = 1.f;
    engine::CompRef<engine::Animator> stateMachine;
    engine::CompRef<Character> _character;
    engine::CompRef<MeleeEffect> effect;
    engine::ObjectRef optic;

public:
    const engine::Template* deathEffect = nullptr;
    const engine::Template* deathEffect2 = nullptr;

private:
    engine::CompRef<engine::Image> healthBar;

public:
    engine::CompRef<engine::Image> manaBar;

private:
    engine::CompRef<DropItem> drop;

public:
    engine::ObjectRef cam;

private:
    float tolAttack = 0.5f;

    void FindParts();
    engine::GameObject* FindUi(const char* name) const;
    void ShowPotion(const char* potionObject, const char* buttonObject, const char* key);
    // value is a reference and is changed in place, while max is a copy, so the caller's maximum
    // stays as it was.
    void DrinkPotion(const char* potionObject, const char* key, int plus, int& value, int max,
                     engine::Image* bar);
    void WriteShopTexts();
    bool PickUp(engine::GameObject& item, int& total, int& earned, const char* key,
                engine::AudioSource* sound);
    void TakeWeaponHit(engine::Collider& weapon);
    void EnterPortal(engine::GameObject& portal);
    engine::AnimationEventRelay* PlayerRelay() const;
};

}  // namespace game
