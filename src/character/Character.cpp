/*
 * Runs one figure, the player or an enemy as the enemy flag says: its stats, bars, potions, hits,
 * spells, pickups and death. ResetChar rebuilds the stats from the start values, the level and,
 * for the player, the save store; hits, potions and spells then change them in place. Each figure
 * subscribes to the player's animation events in Start, so a swing reaches the enemies, and a
 * deadly hit leads to the Death routine. Money, experience and level are saved as they change,
 * because ResetChar reads them back from the store.
 */
#include "character/Character.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <initializer_list>
#include <string_view>
#include <utility>

#include "ads/AdsNames.h"
#include "ads/UniAdNew.h"
#include "character/CharacterControl.h"
#include "character/CharacterNames.h"
#include "level/DropItem.h"
#include "level/GUIManager.h"
#include "level/Item.h"
#include "level/LevelManager.h"
#include "level/LevelNames.h"
#include "level/MeleeEffect.h"
#include "level/PortalTransport.h"
#include "menu/GUIManagerMenu.h"
#include "platform/animation/AnimationEventRelay.h"
#include "platform/animation/Animator.h"
#include "platform/base/Numbers.h"
#include "platform/core/Content.h"
#include "platform/core/GameObject.h"
#include "platform/core/Runtime.h"
#include "platform/physics/CharacterMover.h"
#include "platform/physics/Collider.h"
#include "platform/store/SaveStore.h"
#include "platform/ui/AudioSource.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "state/Constants.h"
#include "state/Keys.h"

namespace game {

namespace {

using engine::GameObject;
using engine::Vec3;

// The menu sells at most this many potions of a kind.
constexpr int POTIONS_MAX = 4;
// Alpha of a potion icon while none is left.
constexpr float POTION_DIMMED_ALPHA = 0.5f;
// Reach of a sword swing when no sword length is saved.
constexpr float SWORD_LENGTH_DEFAULT = 2.1f;
// A swing misses an enemy standing further above or below the player.
constexpr float SWING_HEIGHT = 1.8f;
// Where the level-up effect shows, above the figure.
constexpr float LEVEL_UP_EFFECT_HEIGHT = 2.0f;
// A portal places the player this far below its destination, one unit towards his facing.
constexpr float PORTAL_DROP = 1.4f;
// Effects: level-up and slide (the spells use their constants as index).
constexpr int EFFECT_LEVEL_UP = 0;
constexpr int EFFECT_SLIDE = 4;

// Children of a character object (see the player template).
constexpr std::size_t CHILD_RIG = 0;
// These are positions among the children, so reordering a character's children breaks FindParts.
// The health bar sits at a different place for enemies than for the player.
constexpr std::size_t CHILD_HEALTH_BAR_ENEMY = 1;
constexpr std::size_t CHILD_HEALTH_BAR = 2;
constexpr std::size_t CHILD_AUDIO_MONEY = 4;
constexpr std::size_t CHILD_AUDIO_XP = 5;

// One row per spell. The cast number is the index into effects, castAttack and castManaConsumption
// alike, so the three lists must keep the same order. The tag is how ShowEffect and Casted
// recognise a spawned effect as a spell; the radius is measured from where that effect stands.
struct Spell {
    int cast;
    const char* tag;
    float radius;
    float xOff;  // times the caster's facing
    float yOff;
};
// With a scale of 1, lightning appears 2 units ahead and reaches less than 2 around that point, so
// it covers only the side the caster faces, while fire is centred on him and covers 5 units both
// ways.
constexpr Spell SPELLS[] = {
    {FIRE_CAST, TAG_FIRE_CAST, 5.0f, 0.f, 0.f},
    {LIGHTNING_CAST, TAG_LIGHTNING_CAST, 2.0f, 2.0f, 0.f},
    {WATER_CAST, TAG_WATER_CAST, 9.5f, 0.f, 1.0f},
};

const Spell* SpellNamed(std::string_view name) {
    for (const Spell& s : SPELLS)
        if (name == SpellName(s.cast)) return &s;
    return nullptr;
}

const Spell* SpellTagged(std::string_view tag) {
    for (const Spell& s : SPELLS)
        if (tag == s.tag) return &s;
    return nullptr;
}

template <class T>
T* ComponentOf(const GameObject* object) {
    return object ? object->GetComponent<T>() : nullptr;
}

// One level of growth: single precision, cut toward zero.
int Grow(int value, int add, float multiplier) {
    // The sum is made in long long so that it cannot overflow an int, and the limits are tested
    // before the cast because converting a float outside int's range is undefined. For example
    // value 25, add 10 and multiplier 1.5 give 52.5, cut to 52.
    const float grown = multiplier * static_cast<float>(static_cast<long long>(value) + add);
    if (grown >= static_cast<float>(INT_MAX)) return INT_MAX;
    if (grown <= static_cast<float>(INT_MIN)) return INT_MIN;
    return static_cast<int>(grown);
}

// A maximum of zero or less shows an empty bar instead of dividing by it.
void ShowFill(engine::Image* bar, int value, int max) {
    if (!bar) return;
    bar->fillAmount =
        max > 0 ? std::clamp(static_cast<float>(value) / static_cast<float>(max), 0.f, 1.f) : 0.f;
}

void SetAlpha(engine::Image* image, float alpha) {
    if (image) image->color.a = alpha;
}

// Counts live in UI texts; a text that holds no integer counts as none.
int ParseCount(const std::string& text) {
    int value = 0;
    return engine::IntFromShownText(text, value) ? value : 0;
}

engine::Text* FirstChildText(const GameObject* object) {
    return object ? ComponentOf<engine::Text>(object->Child(0)) : nullptr;
}

void WriteText(engine::Text* text, const std::string& value) {
    if (text) text->text = value;
}

}  // namespace

void Character::Reflect(engine::TypeBuilder<Character>& b) {
    using engine::Access;
    // Marks the values the running figure works out or keeps itself, such as health, attack and
    // the part references. The start, add and multiplier values are inputs to ResetChar and carry
    // no mark; neither does lvl, since an enemy's level is taken as it is found.
    constexpr Access code = Access::CodeOwned;
    b.Base<engine::CharacterRig>();
    b.Field("money", &Character::money, code)
        .Field("lvl", &Character::lvl)
        .Field("xpNextLvl", &Character::xpNextLvl, code)
        .Field("xpNextLvlStart", &Character::xpNextLvlStart)
        .Field("xp", &Character::xp, code)
        .Field("xpAdd", &Character::xpAdd)
        .Field("xpMultiplier", &Character::xpMultiplier)
        .Field("healthMax", &Character::healthMax, code)
        .Field("health", &Character::health, code)
        .Field("healthStart", &Character::healthStart)
        .Field("healthAdd", &Character::healthAdd)
        .Field("healthMultiplier", &Character::healthMultiplier)
        .Field("manaMax", &Character::manaMax, code)
        .Field("mana", &Character::mana, code)
        .Field("manaStart", &Character::manaStart)
        .Field("manaAdd", &Character::manaAdd)
        .Field("manaMultiplier", &Character::manaMultiplier)
        .Field("attack", &Character::attack, code)
        .Field("attackStart", &Character::attackStart)
        .Field("attackAdd", &Character::attackAdd)
        .Field("attackMultiplier", &Character::attackMultiplier)
        .Field("defense", &Character::defense, code)
        .Field("defenseStart", &Character::defenseStart)
        .Field("defenseAdd", &Character::defenseAdd)
        .Field("defenseMultiplier", &Character::defenseMultiplier)
        .Field("earnedMoney", &Character::earnedMoney, code)
        .Field("earnedXP", &Character::earnedXP, code)
        .Field("castManaConsumption", &Character::castManaConsumption)
        .Field("castAttack", &Character::castAttack)
        .Field("walkSpeedInc", &Character::walkSpeedInc)
        .Field("walkSpeedIncPlus", &Character::walkSpeedIncPlus, code)
        .Field("swordLength", &Character::swordLength, code)
        .Field("alive", &Character::alive, code)
        .Field("tutorial", &Character::tutorial)
        .Field("shop", &Character::shop)
        .Field("effects", &Character::effects)
        .Field("audioMoney", &Character::audioMoney, code)
        .Field("audioXp", &Character::audioXp, code)
        .Field("enemy", &Character::enemy)
        .Field("enemies", &Character::enemies, code)
        .Field("ANIM_DUR", &Character::ANIM_DUR, code)
        .Field("stateMachine", &Character::stateMachine, code)
        .Field("_character", &Character::_character, code)
        .Field("effect", &Character::effect, code)
        .Field("optic", &Character::optic, code)
        .Field("deathEffect", &Character::deathEffect)
        .Field("deathEffect2", &Character::deathEffect2)
        .Field("healthBar", &Character::healthBar, code)
        .Field("manaBar", &Character::manaBar)
        .Field("drop", &Character::drop, code)
        .Field("cam", &Character::cam)
        .Field("tolAttack", &Character::tolAttack, code);
    b.Op("ResetChar", &Character::ResetChar)
        .Op("setLevel", &Character::setLevel)
        .Op("CheckLvlUp", &Character::CheckLvlUp)
        .Op("IncreaseHealth", &Character::IncreaseHealth)
        .Op("IncreaseMana", &Character::IncreaseMana)
        .Op("DecreaseMana", &Character::DecreaseMana)
        .Op("setTutorialMode", &Character::setTutorialMode)
        .Op("OnAnimationEvent", &Character::OnAnimationEvent)
        .Op("getHitted", &Character::getHitted)
        .Op("death", &Character::death)
        .Op("SpellCast", &Character::SpellCast)
        .Op("showSlideEffect", &Character::showSlideEffect)
        .Op("CheckGetFreeCoins", &Character::CheckGetFreeCoins)
        .Op("WatchedAd", &Character::WatchedAd)
        .Op("GetFreeCoins", &Character::GetFreeCoins);
    // getHitted and death start the routine under this same name, so change the spellings
    // together.
    b.NamedRoutine("Death", &Character::Death);
}

// ---------------------------------------------------------------- scene start and removal

void Character::FindParts() {
    // Each step tolerates a missing child and leaves the reference empty, so the users of these
    // parts test them first. ResetChar calls this too, so a reset through setLevel has a bar to
    // fill even before Start has run.
    GameObject& self = gameObject();
    GameObject* rig = self.Child(CHILD_RIG);
    GameObject* body = rig ? rig->Child(0) : nullptr;
    optic = body ? body->ref() : engine::ObjectRef{};
    GameObject* barHolder = self.Child(enemy ? CHILD_HEALTH_BAR_ENEMY : CHILD_HEALTH_BAR);
    GameObject* barFrame = barHolder ? barHolder->Child(0) : nullptr;
    healthBar = engine::RefTo(ComponentOf<engine::Image>(barFrame ? barFrame->Child(1) : nullptr));
    if (!enemy) {
        audioMoney = engine::RefTo(ComponentOf<engine::AudioSource>(self.Child(CHILD_AUDIO_MONEY)));
        audioXp = engine::RefTo(ComponentOf<engine::AudioSource>(self.Child(CHILD_AUDIO_XP)));
    }
    stateMachine = engine::RefTo(ComponentOf<engine::Animator>(rig));
}

void Character::Start() {
    FindParts();
    // The shop's figure is a preview: it shows stats but must not answer the controls.
    if (shop)
        if (auto* control = GetComponent<CharacterControl>()) control->alive = false;
    // Must be set before ResetChar, whose shop texts use the player's level for the price, and
    // before PlayerRelay, which goes through it. On the object with the player's name it refers to
    // the figure itself.
    _character = engine::RefTo(ComponentOf<Character>(runtime().Find(OBJ_PLAYER)));
    effect = engine::RefTo(GetComponent<MeleeEffect>());
    drop = engine::RefTo(GetComponent<DropItem>());
    ResetChar();
    if (gameObject().name() == OBJ_PLAYER && runtime().sceneName() != SCENE_TUTORIAL) {
        ShowPotion(OBJ_HPOTION, OBJ_HBUTTON, KEY_AMN_HPOTIONS);
        ShowPotion(OBJ_MPOTION, OBJ_MBUTTON, KEY_AMN_MPOTIONS);
    }
    // Every character hears the player's swings; only enemies act on them.
    if (engine::AnimationEventRelay* relay = PlayerRelay())
        relay->Subscribe(this, [this](const std::string& eventName) { OnAnimationEvent(eventName); });
}

// The subscription captured this object, so it has to end here or a later swing would call a
// removed figure. When the player is already gone there is no relay left to leave.
void Character::OnDestroy() {
    if (engine::AnimationEventRelay* relay = PlayerRelay()) relay->Unsubscribe(this);
}

engine::AnimationEventRelay* Character::PlayerRelay() const {
    if (!_character) return nullptr;
    return ComponentOf<engine::AnimationEventRelay>(_character->gameObject().Child(CHILD_RIG));
}

// ---------------------------------------------------------------- stats

void Character::ResetChar() {
    FindParts();
    // The order of the steps below matters: start values, growth per level, then equipment, and
    // only then the maxima. Starting from the start values each time keeps repeated resets from
    // adding up.
    walkSpeedIncPlus = 0;
    health = healthStart;
    mana = manaStart;
    attack = attackStart;
    defense = defenseStart;
    xpNextLvl = xpNextLvlStart;

    engine::SaveStore& prefs = runtime().prefs();
    // Only the player's progress comes from the store; an enemy keeps the level it already has.
    if (!enemy) {
        xp = prefs.GetInt(KEY_XP);
        money = prefs.GetInt(KEY_MONEY);
        lvl = prefs.GetInt(KEY_LVL);
        if (lvl == 0) lvl = 1;
    }
    // Level 1 keeps the start values, hence the start at 2. With start 25, add 10 and multiplier
    // 1.5, level 2 gives 52 and level 3 gives 62 * 1.5 = 93. The walking speed bonus grows by
    // plain addition instead.
    for (int level = 2; level <= lvl; ++level) {
        xpNextLvl = Grow(xpNextLvl, xpAdd, xpMultiplier);
        health = Grow(health, healthAdd, healthMultiplier);
        mana = Grow(mana, manaAdd, manaMultiplier);
        attack = Grow(attack, attackAdd, attackMultiplier);
        defense = Grow(defense, defenseAdd, defenseMultiplier);
        walkSpeedIncPlus += walkSpeedInc;
    }
    if (!enemy) {
        // Equipment adds after the growth, unscaled.
        health += prefs.GetInt(KEY_HP_EQUIP);
        mana += prefs.GetInt(KEY_MP_EQUIP);
        attack += prefs.GetInt(KEY_ATK_EQUIP);
        defense += prefs.GetInt(KEY_DEF_EQUIP);
    }
    // Enemies too: they measure the player's sword with the same reach.
    swordLength = prefs.GetFloat(KEY_SWORD_LENGTH);
    if (swordLength == 0.f) swordLength = SWORD_LENGTH_DEFAULT;

    // The maximum is taken from the fresh value, so every reset also heals fully; a level-up
    // refills health and, for the player, mana.
    healthMax = health;
    ShowFill(healthBar.get(), health, healthMax);
    if (!enemy) {
        manaMax = mana;
        ShowFill(manaBar.get(), mana, manaMax);
    }
    if (shop) WriteShopTexts();
}

// The level given here lasts for an enemy; for the player ResetChar replaces it with the saved
// one.
void Character::setLevel(int level) {
    lvl = level;
    ResetChar();
}

void Character::CheckLvlUp() {
    // Experience is a running total that a level-up does not reduce; the threshold grows instead.
    if (enemy || xp < xpNextLvl) return;
    // One level per call: the next pickup raises the next one.
    lvl += 1;
    // Saved before the reset, because ResetChar reads the level from the store and would otherwise
    // fall back to the old one. PickUp has already saved the experience by then.
    runtime().prefs().SetInt(KEY_LVL, lvl);
    ResetChar();
    StartRoutine(ShowEffect(EFFECT_LEVEL_UP, 0.f, LEVEL_UP_EFFECT_HEIGHT, 2.f * ANIM_DUR));
}

// A type outside the list gives 0 percent, so such a cast does no damage.
int Character::getCastAttack(int type) const {
    return type >= 0 && static_cast<std::size_t>(type) < castAttack.size() ? castAttack[type] : 0;
}

// True only when the mana was paid, which SpellCast takes as leave to cast. A cost equal to the
// mana left is allowed and brings it to 0; a refusal changes nothing.
bool Character::DecreaseMana(int type) {
    if (type < 0 || static_cast<std::size_t>(type) >= castManaConsumption.size()) return false;
    const int cost = castManaConsumption[type];
    if (mana < cost) return false;
    mana -= cost;
    ShowFill(manaBar.get(), mana, manaMax);
    return true;
}

// ---------------------------------------------------------------- potions

void Character::IncreaseHealth(int plus) {
    DrinkPotion(OBJ_HPOTION, KEY_AMN_HPOTIONS, plus, health, healthMax, healthBar.get());
}

void Character::IncreaseMana(int plus) {
    DrinkPotion(OBJ_MPOTION, KEY_AMN_MPOTIONS, plus, mana, manaMax, manaBar.get());
}

void Character::DrinkPotion(const char* potionObject, const char* key, int plus, int& value, int max,
                            engine::Image* bar) {
    // A dead figure drinks nothing: the potion would be lost and the death goes on.
    if (!alive) return;
    // The shown count is the authority; the saved key follows it.
    GameObject* potion = runtime().Find(potionObject);
    // The number sits in the icon's first child; without it the potion cannot be counted, so none
    // is drunk.
    engine::Text* countText = FirstChildText(potion);
    if (!countText) return;
    int count = ParseCount(countText->text);
    // A full bar uses up no potion.
    if (count < 1 || value == max) return;
    // The potion gives a percentage of the maximum, not of what is left: with max 80 and plus 50
    // it adds 40, so 30 becomes 70, while 60 stops at 80.
    value = std::min(value + max * plus / 100, max);
    ShowFill(bar, value, max);
    count -= 1;
    if (count < 1) SetAlpha(ComponentOf<engine::Image>(potion), POTION_DIMMED_ALPHA);
    countText->text = std::to_string(count);
    runtime().prefs().SetInt(key, count);
}

GameObject* Character::FindUi(const char* name) const {
    // The preview's texts and potion buttons sit in the shop window, which is closed when the
    // menu starts; the figure still fills them in for when it opens.
    return shop ? runtime().FindAny(name) : runtime().Find(name);
}

void Character::ShowPotion(const char* potionObject, const char* buttonObject, const char* key) {
    GameObject* potion = FindUi(potionObject);
    const int count = runtime().prefs().GetInt(key);
    if (engine::Text* countText = FirstChildText(potion)) {
        countText->text = std::to_string(count);
        if (countText->text == "0") SetAlpha(ComponentOf<engine::Image>(potion), POTION_DIMMED_ALPHA);
    }
    // Only the preview touches the button, closing the sale once the limit is reached; elsewhere
    // just the count and the icon are set.
    if (shop && count >= POTIONS_MAX)
        if (auto* buy = ComponentOf<engine::Button>(FindUi(buttonObject))) buy->interactable = false;
}

void Character::WriteShopTexts() {
    engine::Runtime& rt = runtime();
    auto textOf = [this](const char* name) { return ComponentOf<engine::Text>(FindUi(name)); };
    WriteText(textOf(OBJ_LVL_TEXT), "LVL:" + std::to_string(lvl));
    // Shows what is still missing for the next level: 90 of 120 reads 30.
    WriteText(textOf(OBJ_XP_TEXT), std::to_string(xpNextLvl - xp));
    WriteText(textOf(OBJ_MONEY_TEXT), std::to_string(money));
    WriteText(textOf(OBJ_HP_TEXT), "HP:" + std::to_string(health));
    WriteText(textOf(OBJ_MP_TEXT), "MP:" + std::to_string(mana));
    WriteText(textOf(OBJ_ATK_TEXT), "ATK:" + std::to_string(attack));
    WriteText(textOf(OBJ_DEF_TEXT), "DEF:" + std::to_string(defense));
    const auto* menu = ComponentOf<GUIManagerMenu>(rt.Find(OBJ_MENU_MANAGER));
    if (!menu) return;
    // The price rises with the player's level, which may differ from this figure's own: level 3 at
    // a base price of 20 gives 60. Both kinds of potion cost the same.
    const int playerLvl = _character ? _character->lvl : lvl;
    const std::string price = std::to_string(playerLvl * menu->getPotionPrice());
    WriteText(FirstChildText(FindUi(OBJ_HBUTTON)), price);
    WriteText(FirstChildText(FindUi(OBJ_MBUTTON)), price);
}

// ---------------------------------------------------------------- combat

void Character::OnAnimationEvent(const std::string& eventName) {
    // The player's swing is judged by each enemy for itself, so the player's own subscription ends
    // here, as does that of a dying enemy.
    if (!alive || !enemy || !_character) return;
    const Vec3 player = _character->gameObject().position();
    const Vec3 self = gameObject().position();
    // Measured from the enemy to the player, so the sign is negative for an enemy on the player's
    // right. Facing right with a sword of 2.1, an enemy 1.5 to the right gives -1.5 and is in
    // reach; one 1.5 to the left gives 1.5 and is reached only if tolAttack is larger.
    const float dx = player.x - self.x;
    const float dy = player.y - self.y;
    MeleeEffect* playerEffect = _character->effect.get();
    // Without a MeleeEffect the player counts as facing right.
    const bool facingLeft = playerEffect && playerEffect->getDirection() == EFFECT_TURNED_LEFT;
    // Reach runs along the player's facing, plus a little behind him.
    const bool inFront =
        facingLeft ? (-tolAttack < dx && dx < swordLength) : (-swordLength < dx && dx < tolAttack);
    const bool level = dy >= -SWING_HEIGHT && dy <= SWING_HEIGHT;
    if (!inFront || !level || eventName != ANIM_EVENT_HIT) return;
    if (stateMachine) stateMachine->SetTrigger(ANIM_IMPACT);
    getHitted(_character->attack);
    if (playerEffect) playerEffect->Effect(0, gameObject());
}

void Character::getHitted(int hit) {
    if (!alive) return;
    // Defense is taken off as a flat amount: a hit of 12 against 5 costs 7 health, and against 15
    // it costs nothing rather than healing.
    const int damage = hit - defense;
    if (damage > 0) health -= damage;
    if (health <= 0) {
        if (tutorial) {
            health = healthMax;
        } else {
            // Cleared at once, not in the routine, so that another hit in the meantime returns
            // early and does not start a second death.
            alive = false;
            health = 0;
            StartRoutine(Death(), "Death");
        }
    }
    ShowFill(healthBar.get(), health, healthMax);
}

// Meant for a living figure: alive is not tested here, so the caller does that first, as
// FellOutOfTheWorld does.
void Character::death() {
    alive = false;
    StartRoutine(Death(), "Death");
}

void Character::FellOutOfTheWorld() {
    if (!alive) return;
    if (tutorial) {
        // No hit kills in tutorial mode (the tutorial, a won stage): the hero starts again.
        if (GameObject* start = runtime().Find(OBJ_START_PLACE)) gameObject().SetPosition(start->position());
        return;
    }
    // A fall ignores defense and takes all the health in one go.
    health = 0;
    ShowFill(healthBar.get(), health, healthMax);
    death();
}

// Plays the end in three stages, ANIM_DUR apart: the dying animation, then the body replaced by
// effects and drops, then the outcome and the removal. The object itself has to last until the
// end, since the effects hang on it.
engine::Routine Character::Death() {
    engine::Runtime& rt = runtime();
    if (auto* control = GetComponent<CharacterControl>()) control->alive = false;
    if (engine::Animator* machine = stateMachine.get()) {
        // Deactivating and activating the holder restarts the state machine.
        GameObject& holder = machine->gameObject();
        holder.SetActive(false);
        holder.SetActive(true);
        machine->SetBool(ANIM_DIE, true);
    }
    co_await engine::WaitSeconds{ANIM_DUR};

    // Only the visible body goes now; the figure's object is still needed below.
    if (optic) rt.Destroy(optic.get());
    for (const engine::Template* deathTemplate : {deathEffect, deathEffect2}) {
        if (!deathTemplate) continue;
        if (GameObject* copy = rt.Instantiate(*deathTemplate, &gameObject()))
            copy->SetLocalPosition({0.f, 1.f, 0.f});
    }
    if (drop) drop->DropItems(lvl);
    co_await engine::WaitSeconds{ANIM_DUR};

    GameObject* gameManager = rt.Find(OBJ_GAME_MANAGER);
    if (!enemy) {
        // Released before the player is destroyed, or a camera hanging below him would go with
        // him.
        if (cam) cam->SetParent(nullptr, true);
        if (auto* gui = ComponentOf<GUIManager>(gameManager)) gui->ShowWindow(WINDOW_FAILURE);
    } else if (auto* level = ComponentOf<LevelManager>(gameManager)) {
        // The kill is counted only here, two waits after the deadly hit, when the drops are
        // already out.
        level->IncKilledEnemies();
    }
    rt.Destroy(&gameObject());
}

void Character::SpellCast(const std::string& type) {
    const Spell* spell = SpellNamed(type);
    // The name is checked before the mana is taken, so an unknown spell costs nothing.
    if (!spell || !DecreaseMana(spell->cast)) return;
    StartRoutine(ShowEffect(spell->cast, spell->xOff, spell->yOff, 2.f * ANIM_DUR));
}

void Character::showSlideEffect() {
    StartRoutine(ShowEffect(EFFECT_SLIDE, 0.f, 0.f, ANIM_DUR));
}

engine::Routine Character::ShowEffect(int i, float xOff, float yOff, float dur) {
    // A missing effect shows nothing and is no error; for a spell this also means no damage, as
    // the damage is dealt below.
    if (i < 0 || static_cast<std::size_t>(i) >= effects.size() || !effects[i]) co_return;
    engine::Runtime& rt = runtime();
    const Vec3 p = gameObject().position();
    // The scale's sign carries the facing: with -1, lightning's offset of 2 puts it 2 units to the
    // left.
    const float s = gameObject().localScale().x;
    GameObject* copy = rt.Instantiate(*effects[i], Vec3{p.x + xOff * s, p.y + yOff, 0.f});
    if (!copy) co_return;
    // Kept as a reference because the copy may be destroyed by something else during the wait; it
    // is tested again before use.
    const engine::ObjectRef copyRef = copy->ref();
    if (SpellTagged(copy->tag())) {
        // The damage is dealt once, when the spell appears.
        enemies.clear();
        // Enemies are found through their tagged weapons, and the owner is looked up from there,
        // so a figure without such an object is not reached.
        for (GameObject* weapon : rt.FindAllWithTag(TAG_ENEMY_WEAPON)) enemies.push_back(weapon->ref());
        // The loop walks a copy so that a change to the field during the hits cannot upset it; the
        // references are tested each round because a hit may remove objects.
        const std::vector<engine::ObjectRef> found = enemies;
        for (const engine::ObjectRef& weapon : found)
            if (weapon && copyRef)
                if (Character* owner = weapon->GetComponentInParent<Character>())
                    owner->Casted(*copyRef.get());
    }
    co_await engine::WaitSeconds{dur};
    if (copyRef) rt.Destroy(copyRef.get());
}

void Character::Casted(GameObject& cast) {
    const Spell* spell = SpellTagged(cast.tag());
    if (!spell || !_character) return;
    const Vec3 a = cast.position();
    const Vec3 b = gameObject().position();
    const float d = std::hypot(a.x - b.x, a.y - b.y);
    // castAttack is a percentage of the player's attack: 40 at 150 percent gives 60, from which
    // getHitted then takes the defense. A distance equal to the radius is a miss.
    if (d < spell->radius) getHitted(_character->attack * _character->getCastAttack(spell->cast) / 100);
}

// ---------------------------------------------------------------- what the player walks into

void Character::OnTriggerEnter(engine::Collider& other) {
    // Enemies pass through coins, experience, weapons and portals without effect, and a dying
    // player collects nothing more.
    if (!alive || enemy) return;
    GameObject& entered = other.gameObject();
    const std::string& tag = entered.tag();
    if (tag == TAG_COIN) {
        PickUp(entered, money, earnedMoney, KEY_MONEY, audioMoney.get());
    } else if (tag == TAG_XP) {
        if (PickUp(entered, xp, earnedXP, KEY_XP, audioXp.get())) CheckLvlUp();
    } else if (tag == TAG_ENEMY_WEAPON) {
        TakeWeaponHit(other);
    } else if (tag == TAG_PORTAL) {
        EnterPortal(entered);
    }
}

bool Character::PickUp(GameObject& item, int& total, int& earned, const char* key,
                       engine::AudioSource* sound) {
    // An item already collected this frame is only waiting for its removal.
    if (item.destroyed()) return false;
    auto* value = item.GetComponent<Item>();
    if (!value) return false;
    // Each item pays double its own value: 5 adds 10. The gain goes into the saved total and also
    // into the earned sum, which GetFreeCoins pays out again for money.
    const int gain = 2 * value->IncRessource();
    total += gain;
    earned += gain;
    runtime().prefs().SetInt(key, total);
    if (sound) sound->Play();
    runtime().Destroy(&item);
    return true;
}

void Character::TakeWeaponHit(engine::Collider& weapon) {
    // The flinch shows even when defense absorbs the whole hit.
    if (stateMachine) stateMachine->SetTrigger(ANIM_IMPACT);
    Character* attacker = weapon.gameObject().GetComponentInParent<Character>();
    if (attacker) getHitted(attacker->attack);
    // One swing hurts once; the attacker arms its weapon again at its next swing.
    weapon.enabled = false;
    if (attacker && attacker->effect) attacker->effect->Effect(0, gameObject());
}

void Character::EnterPortal(GameObject& portal) {
    auto* transport = portal.GetComponent<PortalTransport>();
    if (!transport) return;
    const Vec3 p = transport->getNewPosition();
    // Only the sign of the scale counts here, so the step is one unit whatever the figure's size:
    // a portal to x 10 puts a player facing right at 11.
    const float s = gameObject().localScale().x > 0.f ? 1.f : -1.f;
    auto* mover = GetComponent<engine::CharacterMover>();
    // The mover is off while the position jumps and comes back on afterwards; keep these steps
    // together.
    if (mover) mover->enabled = false;
    gameObject().SetPosition({p.x + s, p.y - PORTAL_DROP, p.z});
    if (mover) mover->enabled = true;
}

// ---------------------------------------------------------------- advert rewards

void Character::CheckGetFreeCoins() {
    // This only makes the request; the coins are paid in WatchedAd, which looks for the same key.
    UniAdNew::RequestReward(runtime(), KEY_WAITING_FOR_FREE_COINS);
}

// A finished rewarded video pays every reward that waits for one. A reward whose scene is gone
// is not lost: potions go to the shown or saved counts; coins wait for a won level's offer, since
// only a level knows the coins to pay a second time.
void Character::WatchedAd() {
    engine::Runtime& rt = runtime();
    engine::SaveStore& prefs = rt.prefs();
    if (prefs.GetInt(KEY_WAITING_FOR_FREE_POTIONS) == 1) {
        // Cleared before paying, so a second call does not pay the same reward again.
        prefs.SetInt(KEY_WAITING_FOR_FREE_POTIONS, 0);
        if (auto* menu = ComponentOf<GUIManagerMenu>(rt.Find(OBJ_MENU_MANAGER)))
            menu->GetFreePotions();
        else
            GUIManagerMenu::PayFreePotions(rt);
    }
    if (prefs.GetInt(KEY_WAITING_FOR_FREE_COINS) == 1 && rt.Find(OBJ_DOUBLE_UP)) {
        prefs.SetInt(KEY_WAITING_FOR_FREE_COINS, 0);
        GetFreeCoins();
    }
}

void Character::GetFreeCoins() {
    // The earned coins are already in the total, so adding them once more doubles the gain: a
    // total of 150 with 40 earned becomes 190.
    money += earnedMoney;
    runtime().prefs().SetInt(KEY_MONEY, money);
    if (GameObject* offer = runtime().Find(OBJ_DOUBLE_UP)) offer->SetActive(false);
}

}  // namespace game
