#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/base/Math.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Reflection.h"

namespace engine {
class GameObject;
class Template;
class Camera;
}  // namespace engine

namespace game {

// What a fight shows and sounds beyond its rules: a number rising from every figure that loses
// health (the player's in its own colour), the health and mana a potion gives back, a banner on
// a level-up, and sounds for a fallen enemy, a hurt player, a jump, a slide, a victory and a
// defeat. It only watches the figures and the result windows; nothing it does reaches the play.
class FightFeedback : public engine::Component {
public:
    static constexpr const char* TypeName = "FightFeedback";
    static void Reflect(engine::TypeBuilder<FightFeedback>& b);

    void Update() override;

    const engine::Template* number = nullptr;  // a UI text that rises and fades, made under this object
    float numberRise = 70.f;                   // canvas pixels over its life
    float numberLife = 0.8f;                   // seconds
    float headHeight = 2.9f;                   // world units above a figure's feet where it starts
    engine::Color enemyHit{1.f, 1.f, 1.f, 1.f};
    engine::Color playerHit{1.f, 0.3f, 0.25f, 1.f};
    engine::Color heal{0.35f, 1.f, 0.4f, 1.f};
    engine::Color manaGain{0.45f, 0.7f, 1.f, 1.f};
    engine::ObjectRef banner;  // shown a while on a level-up; its first child's text names the level
    float bannerTime = 1.8f;
    // A heavy hit (at least heavyShare of the figure's most health) holds the drawn world a moment
    // and shakes the drawn view; the camera's fields for it are the picture's, not the world's.
    float heavyShare = 0.25f;
    float hitStop = 0.07f;    // seconds the drawn world holds
    float shakeTime = 0.25f;  // seconds the shake lasts, dying away
    float shakePixels = 7.f;  // canvas pixels at its start
    float _holdLeft = 0.f, _shakeLeft = 0.f;
    // A coin or an experience orb picked up flies from where it was to its counter on the HUD.
    const engine::Template* coinFlyer = nullptr;  // UI images made under this object
    const engine::Template* xpFlyer = nullptr;
    engine::ObjectRef coinTarget, xpTarget;  // the counters' UI objects
    float flyTime = 0.45f;                   // seconds
    engine::ObjectRef enemyDeathSound, playerHurtSound, jumpSound, slideSound, victorySound, defeatSound;

private:
    struct Watched {
        int health = 0, mana = 0, lvl = 0;
        bool alive = true;
        float y = 0.f;
        bool rising = false, sliding = false;
    };
    struct Drop {
        engine::Vec3 at;
        bool coin;
    };
    struct Flyer {
        engine::GameObject* object;
        float fromX, fromY, toX, toY, age;
    };
    struct Floating {
        engine::GameObject* object;
        float age;
    };
    void Watch(engine::GameObject& figure, bool isPlayer, std::unordered_map<std::uint64_t, Watched>& seen);
    void Float(const engine::GameObject& figure, const std::string& text, const engine::Color& color);
    void Sound(engine::ObjectRef& source);
    void Animate(float dt);
    void Shake(float dt);
    void WatchDrops(int earnedMoney, int earnedXP);
    void Fly(float dt);
    // A world point on the canvas as the camera shows it; false without a camera.
    bool ToCanvas(const engine::Vec3& at, float& x, float& y);
    engine::Camera* ActiveCamera();

    // Keyed by object id, not address: a new object may reuse a gone one's memory.
    std::unordered_map<std::uint64_t, Watched> _seen;
    std::unordered_map<std::uint64_t, Watched> _next;  // this frame's, then swapped
    std::vector<engine::GameObject*> _figures;
    std::vector<Floating> _floating;
    std::map<std::uint64_t, Drop> _drops;  // by id: flyers are made in creation order
    std::vector<Flyer> _flyers;
    int _earnedMoney = -1, _earnedXP = -1;
    float _bannerLeft = 0.f;
    bool _won = false, _lost = false;
};

}  // namespace game
