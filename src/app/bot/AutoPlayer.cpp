#include "app/bot/AutoPlayer.h"

#include <algorithm>
#include <cmath>

#include "app/text/NumberText.h"
#include "character/Character.h"
#include "character/CharacterNames.h"
#include "character/WeaponControls.h"
#include "level/Enemy.h"
#include "level/LevelNames.h"
#include "platform/core/GameObject.h"
#include "platform/core/Runtime.h"
#include "platform/physics/SolidBox.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace game {

using engine::GameObject;

namespace {

// The HUD's controls and windows, as the fighting level's content names them.
constexpr const char* HUD_SLIDE = "SlideButton";
constexpr const char* HUD_FIRE = "SpellFire";
constexpr const char* HUD_LIGHTNING = "SpellLightning";
constexpr const char* HUD_WATER = "SpellWater";
constexpr const char* WINDOW_SUCCESS_NAME = "SuccessWindow";
constexpr const char* WINDOW_FAILURE_NAME = "FailureWindow";
constexpr const char* KEY_LEFT = "Left";
constexpr const char* KEY_RIGHT = "Right";
constexpr const char* KEY_JUMP = "Space";

// How the bot plays, in scene units and seconds. The reach stays inside the shortest sword.
constexpr float REACH = 1.7f;
constexpr float FIRE_RANGE = 4.5f;      // the fire spell burns around the caster
constexpr float WATER_RANGE = 8.5f;     // the water spell floods a wide circle
constexpr float LIGHTNING_NEAR = 1.0f;  // the lightning strikes a little ahead
constexpr float LIGHTNING_FAR = 3.5f;
constexpr float CROWD_RANGE = 2.5f;   // enemies this close count as a crowd around the player
constexpr float LEVEL_HEIGHT = 2.0f;  // figures this far above or below are out of play
constexpr float PICKUP_CLOSE = 0.25f;
constexpr float TARGET_KEEP = 2.0f;      // the bot keeps its target while another is not this much nearer
constexpr float PORTAL_KEEP_OFF = 1.2f;  // the bot stops this far before a portal in its way
constexpr double CAST_COOLDOWN = 2.1;    // a little over the spell buttons' lock
constexpr double SLIDE_COOLDOWN = 1.05;  // a little over the slide's lock
constexpr double POTION_COOLDOWN = 1.0;

float Fill(GameObject* bar) {
    if (!bar) return 0.f;
    const auto* image = bar->GetComponent<engine::Image>();
    return image ? image->fillAmount : 0.f;
}

GameObject* ChildPath(GameObject* o, std::initializer_list<const char*> names) {
    for (const char* name : names) {
        if (!o) return nullptr;
        o = o->FindChild(name);
    }
    return o;
}

int ShownCount(GameObject* potion) {
    GameObject* label = potion ? potion->Child(0) : nullptr;
    const auto* text = label ? label->GetComponent<engine::Text>() : nullptr;
    return text ? ShownNumber(text->text, 0) : 0;
}

bool Shown(engine::Runtime& rt, const char* name) {
    GameObject* o = rt.Find(name);
    return o && o->activeInHierarchy();
}

}  // namespace

FightView LookAtFight(engine::Runtime& rt) {
    FightView view;
    view.won = Shown(rt, WINDOW_SUCCESS_NAME);
    view.lost = Shown(rt, WINDOW_FAILURE_NAME);
    GameObject* player = rt.Find(OBJ_PLAYER);
    if (player) {
        view.havePlayer = true;
        const engine::Vec3 p = player->position();
        view.x = p.x;
        view.y = p.y;
        view.facingRight = player->localScale().x >= 0.f;
        view.health = Fill(ChildPath(player, {"healthBar", "Frame", "Fill"}));
        view.mana = Fill(ChildPath(player, {"manaBar", "Frame", "Fill"}));
        if (const auto* weapon = player->GetComponent<WeaponControls>()) view.attackKey = weapon->FireButton;
    }
    view.healthPotions = ShownCount(rt.Find(OBJ_HPOTION));
    view.manaPotions = ShownCount(rt.Find(OBJ_MPOTION));
    for (const auto& owned : rt.objects()) {
        GameObject* o = owned.get();
        if (o->destroyed() || !o->activeInHierarchy() || o == player) continue;
        if (o->GetComponent<Character>()) {
            // An enemy figure is in the fight while its health bar shows any health.
            if (Fill(ChildPath(o, {"healthBar", "Frame", "Fill"})) > 0.f)
                view.enemies.push_back({o->position().x, o->position().y});
        } else if (const auto* simple = o->GetComponent<Enemy>()) {
            // A simple enemy shows its body until it has fallen.
            if (simple->optic) view.enemies.push_back({o->position().x, o->position().y});
        } else if (o->CompareTag(TAG_COIN) || o->CompareTag(TAG_XP)) {
            view.drops.push_back({o->position().x, o->position().y});
        } else if (o->CompareTag(TAG_PORTAL)) {
            view.portals.push_back({o->position().x, o->position().y});
        } else if (const auto* box = o->GetComponent<engine::SolidBox>()) {
            const engine::Vec3 c = o->position();
            const engine::Vec3 s = o->lossyScale();
            const float halfW = std::fabs(box->size.x * s.x) / 2.f,
                        halfH = std::fabs(box->size.y * s.y) / 2.f;
            view.ground.push_back({c.x - halfW, c.x + halfW, c.y + halfH});
        }
    }
    return view;
}

namespace {

bool OnFloor(const FightView& v, const FightView::Figure& f) {
    return std::fabs(f.y - v.y) < LEVEL_HEIGHT + 1.f;
}

}  // namespace

bool AutoPlayer::PortalBetween(const FightView& v, float x) {
    for (const auto& p : v.portals)
        if (OnFloor(v, p) && (p.x - v.x) * (x - p.x) > 0.f) return true;
    return false;
}

bool AutoPlayer::PortalAhead(const FightView& v, int dir) {
    for (const auto& p : v.portals) {
        const float ahead = (p.x - v.x) * static_cast<float>(dir);
        if (OnFloor(v, p) && ahead > 0.f && ahead < PORTAL_KEEP_OFF) return true;
    }
    return false;
}

std::optional<Skill> SkillByWord(const std::string& word) {
    for (Skill s : {Skill::Novice, Skill::Casual, Skill::Expert})
        if (word == SkillWord(s)) return s;
    return std::nullopt;
}

const char* SkillWord(Skill skill) {
    switch (skill) {
        case Skill::Novice:
            return "novice";
        case Skill::Casual:
            return "casual";
        default:
            return "expert";
    }
}

AutoPlayer::Traits AutoPlayer::TraitsOf(Skill skill, engine::Random& random) {
    Traits t;
    if (skill == Skill::Casual) {
        // Casual players differ from one another more than experts do: each run draws its own
        // reaction, care with potions and readiness to back off from between the other two.
        t.reaction = random.Range(0.1f, 0.3f);
        t.healthPotion = random.Range(0.15f, 0.35f);
        t.backOff = random.Range(0.f, 1.f) < 0.6f;
        t.retreatCrowd = 4;
        t.manaPotion = random.Range(0.f, 1.f) < 0.5f;
        t.waterAt = 4;
        t.lightning = false;
    } else if (skill == Skill::Novice) {
        t.reaction = 0.3;
        t.backOff = false;
        t.healthPotion = 0.2f;
        t.manaPotion = false;
        t.waterAt = 0;
        t.lightning = false;
    }
    return t;
}

AutoPlayer::AutoPlayer(std::uint64_t seed, Skill skill) : _random(seed) {
    _traits = TraitsOf(skill, _random);
}

const FightView& AutoPlayer::Seen(const FightView& now, double time) {
    _seen.emplace_back(time, now);
    // Keep the newest view that is at least `reaction` old, and the ones after it.
    while (_seen.size() > 1 && _seen[1].first <= time - _traits.reaction) _seen.pop_front();
    return _seen.front().second;
}

void AutoPlayer::Hold(std::vector<InputEvent>& out, const std::set<std::string>& wanted) {
    for (auto it = _held.begin(); it != _held.end();) {
        if (!wanted.count(*it)) {
            out.push_back({InputEvent::Kind::KeyUp, *it, {}});
            it = _held.erase(it);
        } else {
            ++it;
        }
    }
    for (const std::string& key : wanted)
        if (_held.insert(key).second) out.push_back({InputEvent::Kind::KeyDown, key, {}});
}

void AutoPlayer::Tap(std::vector<InputEvent>& out, const char* button, double& last, double now,
                     double cooldown) {
    if (now - last < cooldown) return;
    last = now;
    out.push_back({InputEvent::Kind::Click, button, {}});
}

std::vector<InputEvent> AutoPlayer::LetGo() {
    std::vector<InputEvent> out;
    Hold(out, {});
    return out;
}

std::vector<InputEvent> AutoPlayer::Decide(const FightView& v, double now) {
    std::vector<InputEvent> out;
    if (!v.havePlayer || v.lost) {
        Hold(out, {});
        return out;
    }
    // Where it stands and the ground it sees at once; the enemies and bars as they were a moment
    // ago, as slow as its skill reacts.
    const FightView& late = Seen(v, now);
    DrinkPotions(v, late, now, out);
    const std::vector<FightView::Figure> foes = ChooseFoes(v, late);
    int walk = 0;  // -1 left, +1 right
    bool swing = false;
    if (!foes.empty())
        Fight(v, late, foes, now, out, walk, swing);
    else
        walk = WalkToDrop(v, late);
    // A portal would carry the player off: wait before it for what lies beyond to come.
    if (walk != 0 && walk != _retreatDir * (_retreatUntil >= now) && PortalAhead(v, walk)) walk = 0;

    std::set<std::string> keys;
    if (walk != 0) {
        keys.insert(walk < 0 ? KEY_LEFT : KEY_RIGHT);
        if (GapAhead(v, walk)) keys.insert(KEY_JUMP);
    }
    if (swing && !v.attackKey.empty()) keys.insert(v.attackKey);
    Hold(out, keys);
    return out;
}

void AutoPlayer::DrinkPotions(const FightView& v, const FightView& late, double now,
                              std::vector<InputEvent>& out) {
    // Potions first: a person drinks before the next blow lands.
    if (late.health < _traits.healthPotion && v.healthPotions > 0)
        Tap(out, OBJ_HPOTION, _lastHealthPotion, now, POTION_COOLDOWN);
    if (_traits.manaPotion && late.mana < 0.3f && v.manaPotions > 0 && !late.enemies.empty())
        Tap(out, OBJ_MPOTION, _lastManaPotion, now, POTION_COOLDOWN);
}

std::vector<FightView::Figure> AutoPlayer::ChooseFoes(const FightView& v, const FightView& late) {
    // The enemies in play, nearest first.
    std::vector<FightView::Figure> foes;
    for (const auto& e : late.enemies)
        if (std::fabs(e.y - v.y) < LEVEL_HEIGHT) foes.push_back(e);
    // The one it goes for: the nearest it can reach without a portal, the one it went for before
    // while it stays about as near, so that two at the same distance do not make it dither.
    auto cost = [&](const FightView::Figure& e) {
        float c = std::fabs(e.x - v.x);
        if (PortalBetween(v, e.x)) c += 100.f;
        if (_haveTarget && std::fabs(e.x - _targetX) < TARGET_KEEP) c -= TARGET_KEEP;
        return c;
    };
    std::sort(foes.begin(), foes.end(), [&](const auto& a, const auto& b) { return cost(a) < cost(b); });
    _haveTarget = !foes.empty();
    if (_haveTarget) _targetX = foes.front().x;
    return foes;
}

int AutoPlayer::Within(const FightView& v, const std::vector<FightView::Figure>& foes, float range) {
    int n = 0;
    for (const auto& e : foes) n += std::fabs(e.x - v.x) < range;
    return n;
}

void AutoPlayer::Fight(const FightView& v, const FightView& late, const std::vector<FightView::Figure>& foes,
                       double now, std::vector<InputEvent>& out, int& walk, bool& swing) {
    const float dx = foes.front().x - v.x;
    const int toward = dx < 0.f ? -1 : 1;
    CastSpells(v, late, foes, now, out);
    // Keep a distance from several: slide away (the slide runs against the facing) or walk
    // off for a moment, so that they come one by one.
    const int crowd = Within(v, foes, CROWD_RANGE);
    if (_traits.backOff && (crowd >= _traits.retreatCrowd || (crowd >= 2 && late.health < 0.5f))) {
        if ((toward > 0) == v.facingRight && now - _lastSlide >= SLIDE_COOLDOWN) {
            Tap(out, HUD_SLIDE, _lastSlide, now, SLIDE_COOLDOWN);
        } else if (_retreatUntil < now) {
            _retreatUntil = now + 0.4 + 0.2 * _random.Range(0.f, 1.f);
            _retreatDir = -toward;
        }
    }
    if (_retreatUntil >= now) {
        walk = _retreatDir;
    } else if (std::fabs(dx) > REACH) {
        walk = toward;
        swing = std::fabs(dx) < REACH + 1.f;
    } else {
        // In reach: face the enemy (a step turns the player) and swing.
        if ((toward > 0) != v.facingRight) walk = toward;
        swing = true;
    }
}

void AutoPlayer::CastSpells(const FightView& v, const FightView& late,
                            const std::vector<FightView::Figure>& foes, double now,
                            std::vector<InputEvent>& out) {
    // Spells: a crowd gets fire or water, a single enemy a little ahead gets lightning.
    if (now - _lastCast < CAST_COOLDOWN) return;
    const float dx = foes.front().x - v.x;
    const int toward = dx < 0.f ? -1 : 1;
    if (_traits.waterAt > 0 && Within(v, foes, WATER_RANGE) >= _traits.waterAt && late.mana >= 0.55f)
        Tap(out, HUD_WATER, _lastCast, now, CAST_COOLDOWN);
    else if (_traits.fireAt > 0 && Within(v, foes, FIRE_RANGE) >= _traits.fireAt && late.mana >= 0.25f)
        Tap(out, HUD_FIRE, _lastCast, now, CAST_COOLDOWN);
    else if (_traits.lightning && std::fabs(dx) > LIGHTNING_NEAR && std::fabs(dx) < LIGHTNING_FAR &&
             (toward > 0) == v.facingRight && late.mana >= 0.6f)
        Tap(out, HUD_LIGHTNING, _lastCast, now, CAST_COOLDOWN);
}

int AutoPlayer::WalkToDrop(const FightView& v, const FightView& late) {
    // The nearest drop on this side of every portal.
    const FightView::Figure* nearest = nullptr;
    for (const auto& d : late.drops)
        if (!PortalBetween(v, d.x) && (!nearest || std::fabs(d.x - v.x) < std::fabs(nearest->x - v.x)))
            nearest = &d;
    if (nearest && std::fabs(nearest->x - v.x) > PICKUP_CLOSE) return nearest->x < v.x ? -1 : 1;
    return 0;
}

bool AutoPlayer::GapAhead(const FightView& v, int walk) {
    // A gap ahead: jump when there is ground to land on further on.
    auto groundAt = [&](float x) {
        for (const auto& g : v.ground)
            if (x >= g.left && x <= g.right && g.top <= v.y + 0.3f && g.top >= v.y - 0.6f) return true;
        return false;
    };
    return !groundAt(v.x + walk * 0.8f) && !v.ground.empty();
}

}  // namespace game
