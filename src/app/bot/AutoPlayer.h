#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/session/InputEvent.h"
#include "platform/base/Random.h"

namespace engine {
class Runtime;
}

namespace game {

// What the bot sees of a fighting scene: what is drawn on the screen, nothing more.
struct FightView {
    struct Figure {
        float x = 0.f, y = 0.f;
    };
    bool havePlayer = false;
    float x = 0.f, y = 0.f;
    bool facingRight = true;
    float health = 1.f, mana = 1.f;  // the bars' fill
    int healthPotions = 0, manaPotions = 0;
    bool won = false, lost = false;  // the result windows
    std::vector<Figure> enemies;     // figures with a health bar that is not empty
    std::vector<Figure> drops;       // coins and experience orbs lying about
    std::vector<Figure> portals;     // walking into one moves the player elsewhere
    struct Ground {
        float left, right, top;
    };
    std::vector<Ground> ground;
    std::string attackKey;  // the key the player's weapon controls swing on
};

// Reads the view from the scene as a person reads the screen.
FightView LookAtFight(engine::Runtime& runtime);

// How well the bot plays, as people differ: an expert backs off from a crowd, casts every spell
// where it pays and drinks in time; a novice walks at the nearest enemy and swings, sees what
// happens a moment late, casts only on two near enemies and drinks only when nearly dead.
enum class Skill { Novice, Casual, Expert };

// The skill's word on the command line ("novice", "casual", "expert"); nullopt for another word.
std::optional<Skill> SkillByWord(const std::string& word);
const char* SkillWord(Skill skill);

// The autoplay bot for fighting scenes. It plays only through the player's own inputs (held keys
// and the HUD's buttons) and decides from the view alone: walks to the nearest enemy, swings when
// in reach, backs off from a crowd, casts when the mana bar allows, drinks a potion when the
// health bar runs low, jumps gaps and collects what the fallen drop. Seeded, so the same seed and
// the same scene give the same inputs.
class AutoPlayer {
public:
    explicit AutoPlayer(std::uint64_t seed = 1, Skill skill = Skill::Expert);

    // What the player does before the next frame, given the view and the game time now (the
    // runtime's, which runs on across scenes).
    std::vector<InputEvent> Decide(const FightView& view, double now);
    // The inputs that let go of everything still held (end of a run or of a scene).
    std::vector<InputEvent> LetGo();

    // How a skill plays, in the view's fills, enemy counts and seconds.
    struct Traits {
        double reaction = 0.0;       // how old the enemies and bars it reacts to are
        bool backOff = true;         // slides or walks away from a crowd
        int retreatCrowd = 3;        // enemies in the crowd range that make it back off
        float healthPotion = 0.35f;  // drinks below this health fill
        bool manaPotion = true;
        int fireAt = 2, waterAt = 3;  // near enemies for a spell; 0: never cast it
        bool lightning = true;
    };
    // A casual player's traits are drawn from `random`; the others' are fixed.
    static Traits TraitsOf(Skill skill, engine::Random& random);

private:
    static bool PortalBetween(const FightView& v, float x);
    static bool PortalAhead(const FightView& v, int dir);
    void Hold(std::vector<InputEvent>& out, const std::set<std::string>& wanted);
    void Tap(std::vector<InputEvent>& out, const char* button, double& last, double now, double cooldown);

    // What it reacts to: the enemies and bars of a view `reaction` seconds old.
    const FightView& Seen(const FightView& now, double time);

    // The steps of a decision: potions; the enemies nearest first, the one it goes for first;
    // the fight against them (spells, backing off, walking up and swinging), or else the walk to
    // the nearest drop; a jump over a gap in the way.
    void DrinkPotions(const FightView& v, const FightView& late, double now, std::vector<InputEvent>& out);
    std::vector<FightView::Figure> ChooseFoes(const FightView& v, const FightView& late);
    void Fight(const FightView& v, const FightView& late, const std::vector<FightView::Figure>& foes,
               double now, std::vector<InputEvent>& out, int& walk, bool& swing);
    void CastSpells(const FightView& v, const FightView& late, const std::vector<FightView::Figure>& foes,
                    double now, std::vector<InputEvent>& out);
    static int Within(const FightView& v, const std::vector<FightView::Figure>& foes, float range);
    static int WalkToDrop(const FightView& v, const FightView& late);
    static bool GapAhead(const FightView& v, int walk);

    Traits _traits;
    std::deque<std::pair<double, FightView>> _seen;
    engine::Random _random;
    std::set<std::string> _held;
    double _lastHealthPotion = -100.0, _lastManaPotion = -100.0, _lastCast = -100.0, _lastSlide = -100.0;
    double _retreatUntil = -1.0;
    bool _haveTarget = false;
    float _targetX = 0.f;
    int _retreatDir = 0;
};

}  // namespace game
