/*
 * Checks the bot from single decisions up to a whole career. The first tests hand AutoPlayer a
 * made-up FightView and a time and compare the input events it returns, with no runtime involved;
 * a later one takes the view from a real level. Above that, RunAutoplay is judged by its printed
 * report, and Shopper and Career by the values they leave in the saved preferences. An AutoPlayer
 * remembers held keys and what it has seen, so tests use a fresh one unless that memory is the
 * subject, and times passed to one bot rise.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "app/bot/AutoPlayer.h"
#include "app/bot/Autoplay.h"
#include "app/bot/Career.h"
#include "app/bot/Shopper.h"
#include "app/session/InputStream.h"
#include "state/Constants.h"
#include "support/TestRuntime.h"

namespace game {

namespace {

using Kind = InputEvent::Kind;

// A player on one unbroken floor from -100 to 100 at height 0, with no enemies or drops. The other
// fields keep their defaults, so a case spells out just what makes it different.
FightView Open(float x = 0.f) {
    FightView v;
    v.havePlayer = true;
    v.x = x;
    v.attackKey = "A";
    v.ground.push_back({-100.f, 100.f, 0.f});
    return v;
}

// Compares whole events, the empty third field included, so an event that carries data there does
// not match.
bool Has(const std::vector<InputEvent>& events, Kind kind, const std::string& target) {
    return std::find(events.begin(), events.end(), InputEvent{kind, target, {}}) != events.end();
}

}  // namespace

TEST(AutoPlayer, DecidesFromTheView) {
    struct Case {
        const char* what;
        FightView view;
        std::vector<InputEvent> expected;  // among what the bot does
        std::vector<InputEvent> never;
    };
    // The lists are not exhaustive: events in neither list are allowed, and an empty list checks
    // nothing.
    std::vector<Case> cases;
    {
        FightView v = Open();
        v.enemies.push_back({6.f, 0.f});
        cases.push_back(
            {"walks to a far enemy", v, {{Kind::KeyDown, "Right", {}}}, {{Kind::KeyDown, "A", {}}}});
    }
    {
        FightView v = Open();
        v.enemies.push_back({1.f, 0.f});
        cases.push_back(
            {"swings at one in reach", v, {{Kind::KeyDown, "A", {}}}, {{Kind::KeyDown, "Right", {}}}});
    }
    {
        // The enemy at 1 is within reach but the player faces left, so the turn and the swing must
        // come from the same decision.
        FightView v = Open();
        v.facingRight = false;
        v.enemies.push_back({1.f, 0.f});
        cases.push_back(
            {"turns to an enemy behind", v, {{Kind::KeyDown, "Right", {}}, {Kind::KeyDown, "A", {}}}, {}});
    }
    {
        // The same distance along x as the enemy that gets hit above, but 5 higher; the height
        // alone must stop both the swing and the walk.
        FightView v = Open();
        v.enemies.push_back({1.f, 5.f});
        cases.push_back({"ignores one on another floor",
                         v,
                         {},
                         {{Kind::KeyDown, "A", {}}, {Kind::KeyDown, "Right", {}}}});
    }
    {
        FightView v = Open();
        v.health = 0.2f;
        v.healthPotions = 2;
        v.enemies.push_back({1.f, 0.f});
        cases.push_back({"drinks when health runs low", v, {{Kind::Click, "HPotion", {}}}, {}});
    }
    {
        // Repeats the case before without setting a potion count, so the empty stock is what
        // prevents the click.
        FightView v = Open();
        v.health = 0.2f;
        v.enemies.push_back({1.f, 0.f});
        cases.push_back({"no potion left: none drunk", v, {}, {{Kind::Click, "HPotion", {}}}});
    }
    {
        FightView v = Open();
        v.enemies = {{1.f, 0.f}, {1.5f, 0.f}, {2.f, 0.f}};
        cases.push_back({"backs off from a crowd", v, {{Kind::Click, "SlideButton", {}}}, {}});
    }
    {
        // Two enemies within 3 call for fire, while the three within 2 above call for the slide.
        FightView v = Open();
        v.enemies = {{1.f, 0.f}, {3.f, 0.f}};
        cases.push_back({"burns two near ones", v, {{Kind::Click, "SpellFire", {}}}, {}});
    }
    {
        // The same two enemies as in the fire case; only the mana differs.
        FightView v = Open();
        v.mana = 0.1f;
        v.enemies = {{1.f, 0.f}, {3.f, 0.f}};
        cases.push_back({"no spell without mana", v, {}, {{Kind::Click, "SpellFire", {}}}});
    }
    {
        FightView v = Open();
        v.drops.push_back({-3.f, 0.f});
        cases.push_back({"collects a drop", v, {{Kind::KeyDown, "Left", {}}}, {}});
    }
    {
        // The floor is missing between 0.5 and 3. The player at 0 stands half a unit from the edge
        // with the enemy at 8 on the far side, so going for it means jumping.
        FightView v = Open();
        v.ground = {{-100.f, 0.5f, 0.f}, {3.f, 100.f, 0.f}};
        v.enemies.push_back({8.f, 0.f});
        cases.push_back({"jumps a gap", v, {{Kind::KeyDown, "Space", {}}}, {}});
    }
    {
        // The same enemy as in the first case, where the bot walks; here the lost flag must keep
        // it still.
        FightView v = Open();
        v.lost = true;
        v.enemies.push_back({6.f, 0.f});
        cases.push_back({"stops when lost", v, {}, {{Kind::KeyDown, "Right", {}}}});
    }
    for (const Case& c : cases) {
        // A new bot for each case, so no key held from the case before can hide a press.
        AutoPlayer bot(1);
        const auto events = bot.Decide(c.view, 10.0);
        for (const InputEvent& e : c.expected)
            EXPECT_TRUE(std::find(events.begin(), events.end(), e) != events.end())
                << c.what << ": " << e.target;
        for (const InputEvent& e : c.never)
            EXPECT_FALSE(std::find(events.begin(), events.end(), e) != events.end())
                << c.what << ": " << e.target;
    }
}

// The skills differ where people differ: backing off, spells, potions and how late they react.
TEST(AutoPlayer, SkillsPlayAsTheirPlayersDo) {
    struct Case {
        const char* what;
        FightView view;
        InputEvent event;
        bool novice, expert;  // whether each does it
    };
    std::vector<Case> cases;
    {
        FightView v = Open();
        v.enemies = {{1.f, 0.f}, {1.5f, 0.f}, {2.f, 0.f}};
        cases.push_back({"backs off from a crowd", v, {Kind::Click, "SlideButton", {}}, false, true});
    }
    {
        // Also three enemies, but at 1, 5 and 7 they are spread too wide for the crowd case, and
        // the expert answers with water.
        FightView v = Open();
        v.enemies = {{1.f, 0.f}, {5.f, 0.f}, {7.f, 0.f}};
        cases.push_back({"floods three spread out", v, {Kind::Click, "SpellWater", {}}, false, true});
    }
    {
        FightView v = Open();
        v.enemies = {{1.f, 0.f}, {3.f, 0.f}};
        cases.push_back({"burns two near ones", v, {Kind::Click, "SpellFire", {}}, true, true});
    }
    {
        FightView v = Open();
        v.enemies = {{2.f, 0.f}};
        cases.push_back({"strikes one a little ahead", v, {Kind::Click, "SpellLightning", {}}, false, true});
    }
    // Brackets the point where the novice drinks: at 0.3 only the expert does, at 0.15 both do.
    for (float health : {0.3f, 0.15f}) {
        FightView v = Open();
        v.health = health;
        v.healthPotions = 1;
        v.enemies.push_back({1.f, 0.f});
        cases.push_back({"drinks at this health", v, {Kind::Click, "HPotion", {}}, health < 0.2f, true});
    }
    for (const Case& c : cases)
        for (Skill skill : {Skill::Novice, Skill::Expert}) {
            AutoPlayer bot(1, skill);
            const auto events = bot.Decide(c.view, 10.0);
            // Compares presence with the skill's column, so an event that a skill should not
            // produce fails as surely as a missing one.
            EXPECT_EQ(std::find(events.begin(), events.end(), c.event) != events.end(),
                      skill == Skill::Novice ? c.novice : c.expert)
                << c.what << " (" << SkillWord(skill) << ", health " << c.view.health << ")";
        }

    // An enemy comes into view: the expert goes for it at once, the novice 0.3 s later; what
    // the casual player does lies between.
    auto firstStep = [](Skill skill, std::uint64_t seed) {
        AutoPlayer bot(seed, skill);
        // The empty view comes first because a bot's very first decision shows no delay: the
        // novice casts fire on its first call in the cases above. The delay can be measured only
        // when an enemy appears later.
        FightView empty = Open(), enemy = Open();
        enemy.enemies.push_back({6.f, 0.f});
        // One second at 60 frames. The enemy appears at frame 30, so a press at frame 48 is t =
        // 0.8 and returns 0.3.
        for (int frame = 0; frame < 60; ++frame) {
            const double t = frame / 60.0;
            // A press before the enemy appears returns a negative number, which fails the checks
            // below.
            if (Has(bot.Decide(t < 0.5 ? empty : enemy, 10.0 + t), Kind::KeyDown, "Right")) return t - 0.5;
        }
        // No press within the second; 1.0 lies outside the accepted ranges.
        return 1.0;
    };
    EXPECT_NEAR(firstStep(Skill::Expert, 1), 0.0, 1e-9);
    // One frame of tolerance, since the bot can act only when a frame asks it to.
    EXPECT_NEAR(firstStep(Skill::Novice, 1), 0.3, 1.0 / 60.0);
    // The casual delay is checked as a range over several seeds, not as one exact value.
    for (std::uint64_t seed = 1; seed <= 5; ++seed) {
        const double casual = firstStep(Skill::Casual, seed);
        EXPECT_GE(casual, 0.1 - 1e-9) << seed;
        EXPECT_LE(casual, 0.3 + 1.0 / 60.0) << seed;
    }
    for (Skill skill : {Skill::Novice, Skill::Casual, Skill::Expert})
        EXPECT_EQ(SkillByWord(SkillWord(skill)), skill);
    EXPECT_FALSE(SkillByWord("pro"));
}

TEST(AutoPlayer, HoldsKeysUntilItLetsGo) {
    // One bot throughout, since the test is about what it remembers between decisions.
    AutoPlayer bot(1);
    FightView v = Open();
    v.enemies.push_back({6.f, 0.f});
    EXPECT_TRUE(Has(bot.Decide(v, 0.0), Kind::KeyDown, "Right"));
    EXPECT_TRUE(bot.Decide(v, 0.1).empty()) << "a held key is not pressed again";
    // The enemy jumps to the other side, so one decision has to release Right as well as press
    // Left; otherwise both directions would be held.
    v.enemies = {{-6.f, 0.f}};
    const auto turn = bot.Decide(v, 0.2);
    EXPECT_TRUE(Has(turn, Kind::KeyUp, "Right"));
    EXPECT_TRUE(Has(turn, Kind::KeyDown, "Left"));
    const auto end = bot.LetGo();
    // Exact equality: Left is the one key still down, and Right, already released, must not be
    // released twice.
    EXPECT_EQ(end, (std::vector<InputEvent>{{Kind::KeyUp, "Left", {}}}));
}

TEST(AutoPlayer, SeesTheFightOnTheScreen) {
    auto rt = testing_support::MakeRuntime(testing_support::GameContent());
    FirstStartKeys(rt->prefs());
    // Set after the first-start keys so that 3 stands whatever those write, and before the scene
    // loads.
    rt->prefs().SetInt("amnHPotions", 3);
    InputStream stream(*rt);
    stream.LoadScene("Level1Skeletons");
    // One frame lets the scene's objects run before the view is read from them.
    stream.Step(1.f / 60.f);
    const FightView v = LookAtFight(*rt);
    EXPECT_TRUE(v.havePlayer);
    EXPECT_EQ(v.enemies.size(), 3u);
    EXPECT_FLOAT_EQ(v.health, 1.f);
    EXPECT_EQ(v.healthPotions, 3);
    EXPECT_EQ(v.attackKey, "A");
    EXPECT_FALSE(v.ground.empty());
    EXPECT_FALSE(v.won || v.lost);
}

TEST(Autoplay, WinsTheFirstStageOfEveryKindFromAFreshStore) {
    for (int kind = 0; kind < ENEMY_KIND_COUNT; ++kind) {
        const std::string scene = std::string("Level1") + EnemyKindWord(kind);
        AutoplayOptions options;
        options.scene = scene;
        // Two runs a stage, and the report must say both were won; one lost run fails the test.
        options.runs = 2;
        std::ostringstream out;
        ASSERT_EQ(RunAutoplay(testing_support::GameContent(), options, {}, out), 0);
        EXPECT_NE(out.str().find("won 2 of 2"), std::string::npos) << scene << "\n" << out.str();
    }
}

TEST(Autoplay, SameSeedSameRun) {
    AutoplayOptions options;
    options.scene = "ArcEndlessSkeletons";
    options.seed = 11;
    options.timeLimit = 30.0;
    std::ostringstream a, b, c;
    RunAutoplay(testing_support::GameContent(), options, {}, a);
    RunAutoplay(testing_support::GameContent(), options, {}, b);
    options.seed = 12;
    RunAutoplay(testing_support::GameContent(), options, {}, c);
    // The whole report is compared, so text that varies between equal runs, such as a wall-clock
    // time, would break this.
    EXPECT_EQ(a.str(), b.str());
    // Shows that the seed reaches the run; without it, a report that ignored the seed would pass
    // the check above.
    EXPECT_NE(a.str(), c.str());
}

}  // namespace game

namespace game {

namespace {

struct ShopFixture {
    std::unique_ptr<engine::Runtime> rt = testing_support::MakeRuntime(testing_support::GameContent());
    // Holds a reference to the runtime, so it has to be declared after rt.
    InputStream stream{*rt};
    explicit ShopFixture(int money) {
        // Set before the player and the shop are spawned, so their starts already find this
        // amount.
        rt->prefs().SetInt("Money", money);
        stream.LoadEmptyScene();
        const auto spawn = [&](const char* tmpl, const char* name) {
            // Renamed before the pending starts run, so code that looks for "Player" or "Shop" by
            // name during a start can find it.
            rt->Instantiate(*rt->content().FindTemplate(tmpl))->SetName(name);
            rt->RunPendingStarts();
        };
        spawn("PreviewPlayer", "Player");
        spawn("ShopWindow", "Shop");
        rt->CallOperation(*rt->Find("Player")->GetComponent("Character"), "ResetChar", {});
    }
};

}  // namespace

TEST(Shopper, BuysTheBestUpgradeItCanAffordInEachCategory) {
    ShopFixture rich(1000);
    Shopper shopper(rich.stream);
    shopper.Buy();
    auto& prefs = rich.rt->prefs();
    // Armor comes first: 500 of 1000 for the best affordable one, 400 of the rest for a sword,
    // no shield within 100, the first helmet for the last 100 (no menu, so no potions here).
    EXPECT_EQ(shopper.bought(), 3);
    // The equipment bonuses tell which item was taken: 35 from the armor, 9 from the sword, 0 for
    // the missing shield and 5 from the helmet.
    EXPECT_EQ(prefs.GetInt("HPEquip"), 35);
    EXPECT_EQ(prefs.GetInt("ATKEquip"), 9);
    EXPECT_EQ(prefs.GetInt("DEFEquip"), 0);
    EXPECT_EQ(prefs.GetInt("MPEquip"), 5);
    EXPECT_EQ(prefs.GetInt("Money"), 0);

    // Even the first helmet costs 100, so with 50 nothing may be bought and neither the money nor
    // the armor may change.
    ShopFixture poor(50);
    Shopper nothing(poor.stream);
    nothing.Buy();
    EXPECT_EQ(nothing.bought(), 0);
    EXPECT_EQ(poor.rt->prefs().GetInt("Money"), 50);
    EXPECT_EQ(poor.rt->prefs().GetInt("EQActiveArmor"), 0);
}

}  // namespace game

namespace game {

TEST(Career, ThreeStagesFromTheMenuLeaveTheProgressTheRulesSay) {
    CareerOptions options;
    options.stages = 3;
    options.backendBinary = TOLLIVAR_BACKEND_BIN;
    Career career(testing_support::GameContent(), options);
    std::ostringstream out;
    std::string error;
    // Stops here on failure, as the results and preferences below mean nothing after a failed run.
    ASSERT_TRUE(career.Run(out, error)) << error;
    EXPECT_TRUE(career.finished()) << out.str();
    ASSERT_EQ(career.results().size(), 3u) << out.str();
    auto& prefs = career.runtime().prefs();
    // Consent and a name on the first start, the tutorial it leads to.
    EXPECT_EQ(prefs.GetInt("ShowFirstPolicy"), 1);
    EXPECT_EQ(prefs.GetInt("UsernameIsSet"), 1);
    EXPECT_EQ(prefs.GetInt("TutorialEnded"), 1);
    // Three won stages of skeletons open the fourth; nothing else of the tour moves.
    EXPECT_EQ(prefs.GetInt("HighestStage0"), 4);
    EXPECT_EQ(prefs.GetInt("HighestLevel0"), 1);
    EXPECT_EQ(prefs.GetInt("HighestStage1"), 1);
    // Asks for the key and not its value, so even a stored 0 would fail.
    EXPECT_FALSE(prefs.HasKey("LockWTM"));
    EXPECT_FALSE(prefs.HasKey("LockArc"));
    // What the fights earned, less what the shop took, is what is saved.
    EXPECT_EQ(career.tutorial().outcome, FightResult::Outcome::Won);
    // The tutorial's earnings are kept apart from the stage results, so the sums start from them.
    int coins = career.tutorial().coins, xp = career.tutorial().xp;
    for (const StageResult& r : career.results()) {
        EXPECT_EQ(r.fight.outcome, FightResult::Outcome::Won);
        coins += r.fight.coins;
        xp += r.fight.xp;
    }
    // Keeps the equality below from passing on 0 earned and 0 saved.
    EXPECT_GT(xp, 0);
    EXPECT_EQ(prefs.GetInt("XP"), xp);
    // Bounds and not equality, because the shop's spending is not in the results: with 120 earned
    // and 50 spent, 70 would be saved.
    EXPECT_LE(prefs.GetInt("Money"), coins);
    EXPECT_GE(prefs.GetInt("Money"), 0);
    EXPECT_EQ(career.runtime().sceneName(), "MainMenu");
}

}  // namespace game
