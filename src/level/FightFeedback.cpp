/*
 * Shows and sounds what happens in a fight without being told: each frame it compares the active
 * figures' health, mana, level and height with what it stored the frame before, and reacts to the
 * difference. Watch turns those changes into floating numbers, sounds, the level banner and the
 * hold and shake timers; WatchDrops does the same for picked-up drops. Animate, Shake and Fly then
 * advance what was started. The stored state must be compared before it is overwritten, and the
 * scans over the object list end before anything is instantiated.
 */
#include "level/FightFeedback.h"

#include <algorithm>
#include <cmath>

#include "character/Character.h"
#include "character/CharacterControl.h"
#include "level/Item.h"
#include "level/LevelNames.h"
#include "platform/core/GameObject.h"
#include "platform/core/Runtime.h"
#include "platform/render/Camera.h"
#include "platform/ui/AudioSource.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace game {

namespace {

constexpr float JUMP_START = 0.02f;  // world units a frame: the figure leaves the ground upward
constexpr const char* SUCCESS_WINDOW = "SuccessWindow";
constexpr const char* FAILURE_WINDOW = "FailureWindow";

// A window that is not in the scene counts as hidden.
bool Shown(engine::Runtime& rt, const char* name) {
    engine::GameObject* o = rt.Find(name);
    return o && o->activeInHierarchy();
}

}  // namespace

void FightFeedback::Reflect(engine::TypeBuilder<FightFeedback>& b) {
    using engine::Access;
    b.Field("number", &FightFeedback::number)
        .Field("numberRise", &FightFeedback::numberRise)
        .Field("numberLife", &FightFeedback::numberLife)
        .Field("headHeight", &FightFeedback::headHeight)
        .Field("enemyHit", &FightFeedback::enemyHit)
        .Field("playerHit", &FightFeedback::playerHit)
        .Field("heal", &FightFeedback::heal)
        .Field("manaGain", &FightFeedback::manaGain)
        .Field("banner", &FightFeedback::banner)
        .Field("bannerTime", &FightFeedback::bannerTime)
        .Field("heavyShare", &FightFeedback::heavyShare)
        .Field("hitStop", &FightFeedback::hitStop)
        .Field("shakeTime", &FightFeedback::shakeTime)
        .Field("shakePixels", &FightFeedback::shakePixels)
        .Field("_holdLeft", &FightFeedback::_holdLeft, Access::CodeOwned)
        .Field("_shakeLeft", &FightFeedback::_shakeLeft, Access::CodeOwned)
        .Field("coinFlyer", &FightFeedback::coinFlyer)
        .Field("xpFlyer", &FightFeedback::xpFlyer)
        .Field("coinTarget", &FightFeedback::coinTarget)
        .Field("xpTarget", &FightFeedback::xpTarget)
        .Field("flyTime", &FightFeedback::flyTime)
        .Field("enemyDeathSound", &FightFeedback::enemyDeathSound)
        .Field("playerHurtSound", &FightFeedback::playerHurtSound)
        .Field("jumpSound", &FightFeedback::jumpSound)
        .Field("slideSound", &FightFeedback::slideSound)
        .Field("victorySound", &FightFeedback::victorySound)
        .Field("defeatSound", &FightFeedback::defeatSound)
        .Field("_bannerLeft", &FightFeedback::_bannerLeft, Access::CodeOwned);
}

void FightFeedback::Update() {
    engine::Runtime& rt = runtime();
    // Only the figures of this frame are remembered, so a gone one leaves nothing behind.
    // The figures first: a number made while going through the objects would add to them.
    // Both kept between frames, so a steady fight allocates nothing here.
    _figures.clear();
    for (const auto& owned : rt.objects()) {
        engine::GameObject* o = owned.get();
        if (!o->destroyed() && o->activeInHierarchy() && o->GetComponent<Character>()) _figures.push_back(o);
    }
    _next.clear();
    for (engine::GameObject* o : _figures) Watch(*o, o->name() == OBJ_PLAYER, _next);
    // After the swap _next holds the older frame's map, which the next Update clears before
    // filling.
    _seen.swap(_next);
    const bool won = Shown(rt, SUCCESS_WINDOW), lost = Shown(rt, FAILURE_WINDOW);
    // Plays on the change from hidden to shown, so an open window does not restart the sound every
    // frame.
    if (won && !_won) Sound(victorySound);
    if (lost && !_lost) Sound(defeatSound);
    _won = won;
    _lost = lost;
    if (engine::GameObject* player = rt.Find(OBJ_PLAYER))
        if (const auto* c = player->GetComponent<Character>())
            WatchDrops(c->getEarnedMoney(), c->getEarnedXP());
    Animate(rt.time().deltaTime);
    Shake(rt.time().deltaTime);
    Fly(rt.time().deltaTime);
}

void FightFeedback::WatchDrops(int earnedMoney, int earnedXP) {
    // A drop gone since the last frame while its kind's earnings rose was picked up.
    const bool coins = _earnedMoney >= 0 && earnedMoney > _earnedMoney;
    // While the remembered total is negative no rise is counted, so what was already earned does
    // not pass for a pickup.
    const bool xp = _earnedXP >= 0 && earnedXP > _earnedXP;
    _earnedMoney = earnedMoney;
    _earnedXP = earnedXP;
    std::map<std::uint64_t, Drop> drops;
    for (const auto& owned : runtime().objects()) {
        const engine::GameObject* o = owned.get();
        if (o->destroyed() || !o->activeInHierarchy() || !o->GetComponent<Item>()) continue;
        const bool coin = o->tag() == TAG_COIN;
        if (coin || o->tag() == TAG_XP) drops[o->id()] = {o->position(), coin};
    }
    if (coins || xp)
        for (const auto& [id, drop] : _drops) {
            // Earnings are compared by kind, not by item: if coins rose, every coin that vanished
            // this frame may fly, while a vanished xp drop stays out unless xp rose too.
            if (drops.contains(id) || !(drop.coin ? coins : xp)) continue;
            const engine::Template* flyer = drop.coin ? coinFlyer : xpFlyer;
            engine::GameObject* target = (drop.coin ? coinTarget : xpTarget).get();
            const auto* to = target ? target->GetComponent<engine::RectTransform>() : nullptr;
            float x = 0.f, y = 0.f;
            // The drop is gone by now, so the flight starts from the place stored last frame.
            if (!flyer || !to || !ToCanvas(drop.at, x, y)) continue;
            engine::GameObject* o = runtime().Instantiate(*flyer, &gameObject());
            auto* rect = o ? o->GetComponent<engine::RectTransform>() : nullptr;
            if (!rect) continue;
            const engine::UiRect r = to->screenRect();
            rect->anchor = {0.f, 0.f};
            rect->offset = {x, y};
            // The target's middle is fixed at launch; a counter that moves later is not followed.
            _flyers.push_back({o, x, y, (r.xMin + r.xMax) / 2.f, (r.yMin + r.yMax) / 2.f, 0.f});
        }
    _drops = std::move(drops);
}

void FightFeedback::Fly(float dt) {
    for (Flyer& f : _flyers) {
        f.age += dt;
        const float t = flyTime > 0.f ? std::min(1.f, f.age / flyTime) : 1.f;
        // Halfway in time is a quarter of the way: from 100 to 500 the flyer is at 200 when t is
        // 0.5.
        const float eased = t * t;  // slow off the ground, fast into the counter
        if (auto* rect = f.object->GetComponent<engine::RectTransform>())
            rect->offset = {f.fromX + (f.toX - f.fromX) * eased, f.fromY + (f.toY - f.fromY) * eased};
        if (t >= 1.f) runtime().Destroy(f.object);
    }
    // The same pass that destroys a flyer drops its entry, so the raw pointer is not touched on a
    // later frame.
    std::erase_if(_flyers, [&](const Flyer& f) { return f.age >= flyTime; });
}

void FightFeedback::Watch(engine::GameObject& figure, bool isPlayer,
                          std::unordered_map<std::uint64_t, Watched>& seen) {
    const auto& c = *figure.GetComponent<Character>();
    const auto* control = figure.GetComponent<CharacterControl>();
    const float y = figure.position().y;
    const auto before = _seen.find(figure.id());
    const bool first = before == _seen.end();
    // A figure seen for the first time is only recorded, with no number or sound, since there is
    // nothing to compare it with.
    Watched& w = seen[figure.id()];
    if (!first) w = before->second;
    if (!first) {
        // A level-up suppresses the player's heal and mana numbers, so a refill that comes with it
        // is not shown as a gain; damage still shows.
        const bool levelUp = c.lvl > w.lvl;
        if (c.health < w.health) {
            Float(figure, std::to_string(w.health - c.health), isPlayer ? playerHit : enemyHit);
            if (isPlayer) Sound(playerHurtSound);
            // Measured against full health, for player and enemies alike: with heavyShare 0.25 and
            // healthMax 200, a loss of 50 or more counts. The timers are set, not added to, so
            // quick hits do not pile up.
            if (static_cast<float>(w.health - c.health) >= heavyShare * static_cast<float>(c.healthMax)) {
                _holdLeft = hitStop;
                _shakeLeft = shakeTime;
            }
        } else if (isPlayer && !levelUp && c.health > w.health) {
            Float(figure, "+" + std::to_string(c.health - w.health), heal);
        }
        if (isPlayer && !levelUp && c.mana > w.mana)
            Float(figure, "+" + std::to_string(c.mana - w.mana), manaGain);
        if (w.alive && !c.alive && !isPlayer) Sound(enemyDeathSound);
        if (isPlayer && levelUp) {
            if (engine::GameObject* b = banner.get()) {
                b->SetActive(true);
                if (engine::GameObject* line = b->Child(0))
                    if (auto* text = line->GetComponent<engine::Text>())
                        text->text = "Level " + std::to_string(c.lvl) + "!";
                _bannerLeft = bannerTime;
            }
        }
        if (isPlayer) {
            // Compares height per frame, not per second. The sound plays on the first rising
            // frame; w.rising keeps the rest of the ascent silent.
            const bool rising = y - w.y > JUMP_START;
            if (rising && !w.rising) Sound(jumpSound);
            w.rising = rising;
            const bool sliding = control && control->sliding;
            if (sliding && !w.sliding) Sound(slideSound);
            w.sliding = sliding;
        }
    }
    w.health = c.health;
    w.mana = c.mana;
    w.lvl = c.lvl;
    w.alive = c.alive;
    w.y = y;
}

void FightFeedback::Float(const engine::GameObject& figure, const std::string& text,
                          const engine::Color& color) {
    engine::Runtime& rt = runtime();
    if (!number) return;
    // Where the figure's head is on the canvas, as the camera shows it.
    float x = 0.f, y = 0.f;
    if (!ToCanvas(figure.position() + engine::Vec3{0.f, headHeight, 0.f}, x, y)) return;
    engine::GameObject* o = rt.Instantiate(*number, &gameObject());
    if (!o) return;
    if (auto* rect = o->GetComponent<engine::RectTransform>()) {
        rect->anchor = {0.f, 0.f};
        rect->offset = {x, y};
    }
    if (auto* t = o->GetComponent<engine::Text>()) {
        t->text = text;
        t->color = color;
    }
    // Listed even if it has no rect or text, so that Animate still destroys it when its time is
    // up.
    _floating.push_back({o, 0.f});
}

bool FightFeedback::ToCanvas(const engine::Vec3& at, float& x, float& y) {
    const engine::Camera* camera = ActiveCamera();
    if (!camera) return false;
    const engine::Vec3 centre = camera->ViewCentre();
    // World distance from the view's centre, scaled to pixels and counted from the canvas middle:
    // at 100 pixels per unit, a point 3 units right of the centre lands 300 right of the middle.
    x = engine::RectTransform::CANVAS_WIDTH / 2.f + (at.x - centre.x) * camera->pixelsPerUnit;
    y = engine::RectTransform::CANVAS_HEIGHT / 2.f + (at.y - centre.y) * camera->pixelsPerUnit;
    return true;
}

engine::Camera* FightFeedback::ActiveCamera() {
    engine::Camera* camera = nullptr;
    // With several enabled cameras the last one in the object list wins.
    for (const auto& owned : runtime().objects())
        if (!owned->destroyed() && owned->activeInHierarchy())
            if (auto* cam = owned->GetComponent<engine::Camera>(); cam && cam->enabled) camera = cam;
    return camera;
}

void FightFeedback::Shake(float dt) {
    engine::Camera* camera = ActiveCamera();
    // Without a camera the timers stand still, so a hold or shake waits for one.
    if (!camera) return;
    // Read before the countdown, so even a hold shorter than one frame is set for a frame.
    camera->hold = _holdLeft > 0.f;
    _holdLeft = std::max(0.f, _holdLeft - dt);
    // A fixed back-and-forth by the time left, dying away: the same frames shake alike everywhere.
    const float left = shakeTime > 0.f ? _shakeLeft / shakeTime : 0.f;
    const float phase = _shakeLeft * 90.f;
    // With shakeTime 0.2 and 0.1 left the swing is half of shakePixels; at 0 left both offsets are
    // 0, which puts the view back in place.
    camera->shakeX = shakePixels * left * std::sin(phase);
    camera->shakeY = shakePixels * left * 0.6f * std::cos(phase * 1.3f);
    _shakeLeft = std::max(0.f, _shakeLeft - dt);
}

void FightFeedback::Sound(engine::ObjectRef& source) {
    if (engine::GameObject* o = source.get())
        if (auto* audio = o->GetComponent<engine::AudioSource>()) audio->Play();
}

void FightFeedback::Animate(float dt) {
    for (Floating& f : _floating) {
        f.age += dt;
        // Spread over numberLife, the rise adds up to numberRise: with 40 and 0.8 s, after 0.4 s
        // the number is 20 higher and half faded.
        if (auto* rect = f.object->GetComponent<engine::RectTransform>())
            rect->offset.y += numberRise * dt / numberLife;
        if (auto* t = f.object->GetComponent<engine::Text>())
            t->color.a = std::clamp(1.f - f.age / numberLife, 0.f, 1.f);
        if (f.age >= numberLife) runtime().Destroy(f.object);
    }
    std::erase_if(_floating, [&](const Floating& f) { return f.age >= numberLife; });
    if (_bannerLeft > 0.f) {
        _bannerLeft -= dt;
        // The step across zero hides the banner once; a level-up before that sets the time anew.
        if (_bannerLeft <= 0.f)
            if (engine::GameObject* b = banner.get()) b->SetActive(false);
    }
}

}  // namespace game
