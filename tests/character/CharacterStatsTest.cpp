/*
 * Checks how a character's numbers are built, spent and shown: growth per level, equipment
 * bonuses, experience thresholds, mana costs, potions and the shop's preview figure. The usual
 * path is to build a CharacterWorld, set tuning fields and saved keys, call Start so the character
 * takes them in, then act and compare fields, bars, icon texts and keys. Anything the character
 * reads at its start, such as the saved level, has to be in place before Start. Tables of cases
 * drive the growth, level-up and potion tests; the others follow one scene step by step.
 */
#include <gtest/gtest.h>

#include "character/CharacterControl.h"
#include "character/CharacterWorld.h"
#include "menu/GUIManagerMenu.h"
#include "state/Keys.h"

namespace {

using character_test::CharacterWorld;
using game::Character;

// Growth of all five stats by level; each level truncates before the next one grows.
struct GrowthCase {
    // Level 1 is the ungrown start, so growth is applied level - 1 times.
    int level;
    int health;  // start 100, add 10, factor 1.1
    int xpNext;  // start 100, add 50, factor 1.5
};

class CharacterGrowth : public testing::TestWithParam<GrowthCase> {};

TEST_P(CharacterGrowth, EveryStatGrowsInSinglePrecisionTruncatedPerLevel) {
    const GrowthCase g = GetParam();
    // Player and enemy must grow by the same rule although their level reaches them by different
    // roads: from the saved key during Start, or through setLevel afterwards.
    for (bool enemy : {false, true}) {
        CharacterWorld w;
        Character& c = enemy ? w.AddEnemy() : w.AddPlayer();
        // Equal start, step and factor for the four stats let one expected number serve them all.
        c.healthStart = c.manaStart = c.attackStart = c.defenseStart = 100;
        c.healthAdd = c.manaAdd = c.attackAdd = c.defenseAdd = 10;
        c.healthMultiplier = c.manaMultiplier = c.attackMultiplier = c.defenseMultiplier = 1.1f;
        c.xpAdd = 50;
        c.xpMultiplier = 1.5f;
        c.walkSpeedInc = 3;
        // Stored before Start, because that is when the player picks up its level. An enemy does
        // not follow this key, hence the setLevel call after Start.
        if (!enemy) w.prefs().SetInt(game::KEY_LVL, g.level);
        w.Start();
        if (enemy) c.setLevel(g.level);

        // Both kinds run in one loop, so a failure message needs this to tell which of them broke.
        SCOPED_TRACE(enemy ? "enemy" : "player");
        EXPECT_EQ(c.getLevel(), g.level);
        EXPECT_EQ(c.health, g.health);
        EXPECT_EQ(c.healthMax, g.health);
        EXPECT_EQ(c.mana, g.health);
        EXPECT_EQ(c.attack, g.health);
        EXPECT_EQ(c.getDamage(), g.health);
        EXPECT_EQ(c.defense, g.health);
        EXPECT_EQ(c.xpNextLvl, g.xpNext);
        // Walk speed gains a flat step with no factor: level 4 gives 3 * 3 = 9, and level 1 gives
        // 0.
        EXPECT_EQ(c.getWalkSpeed(), 3 * (g.level - 1));
        // Health was raised together with its maximum, so the bar must still read full after the
        // growth.
        EXPECT_FLOAT_EQ(CharacterWorld::HealthFill(c).fillAmount, 1.f);
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, CharacterGrowth,
                         testing::Values(GrowthCase{1, 100, 100}, GrowthCase{2, 121, 225},
                                         GrowthCase{3, 144, 412}, GrowthCase{4, 169, 693},
                                         GrowthCase{5, 196, 1114}));

TEST(CharacterStats, FreshGameIsLevelOneWithStartValuesAndDefaultSwordReach) {
    CharacterWorld w;
    Character& player = w.AddPlayer();
    // Growth is set on purpose to show that level 1 does not use it: a single step would make
    // health (100 + 10) * 2 = 220 instead of 100.
    player.healthAdd = 10;
    player.healthMultiplier = 2.f;
    w.Start();
    EXPECT_EQ(player.getLevel(), 1);
    EXPECT_EQ(player.xp, 0);
    EXPECT_EQ(player.money, 0);
    EXPECT_EQ(player.health, 100);
    EXPECT_EQ(player.mana, 50);
    EXPECT_EQ(player.manaMax, 50);
    EXPECT_EQ(player.attack, 20);
    EXPECT_EQ(player.xpNextLvl, 100);
    // No sword length is saved here, so the built-in reach applies.
    EXPECT_FLOAT_EQ(player.swordLength, 2.1f);
    EXPECT_FLOAT_EQ(player.manaBar->fillAmount, 1.f);
}

TEST(CharacterStats, SavedProgressAndEquipmentLoadIntoThePlayerOnly) {
    CharacterWorld w;
    Character& player = w.AddPlayer();
    Character& enemy = w.AddEnemy();
    // The same growth on both leaves the saved data as the only source of a difference between
    // them.
    for (Character* c : {&player, &enemy}) {
        c->healthAdd = 10;
        c->healthMultiplier = 1.1f;
    }
    auto& prefs = w.prefs();
    prefs.SetInt(game::KEY_LVL, 2);
    prefs.SetInt(game::KEY_XP, 150);
    prefs.SetInt(game::KEY_MONEY, 77);
    prefs.SetInt(game::KEY_HP_EQUIP, 7);
    prefs.SetInt(game::KEY_MP_EQUIP, 5);
    prefs.SetInt(game::KEY_ATK_EQUIP, 3);
    prefs.SetInt(game::KEY_DEF_EQUIP, 2);
    prefs.SetFloat(game::KEY_SWORD_LENGTH, 3.5f);
    w.Start();

    // The bonuses come after the growth, unscaled.
    EXPECT_EQ(player.health, 121 + 7);
    EXPECT_EQ(player.healthMax, 128);
    // Mana and attack have no growth set in this test, so they show the start value plus the bonus
    // alone.
    EXPECT_EQ(player.mana, 50 + 5);
    EXPECT_EQ(player.attack, 20 + 3);
    EXPECT_EQ(player.defense, 2);
    EXPECT_EQ(player.xp, 150);
    EXPECT_EQ(player.money, 77);

    // An enemy keeps its own level and gets no equipment, but measures the same sword.
    EXPECT_EQ(enemy.getLevel(), 1);
    EXPECT_EQ(enemy.health, 100);
    EXPECT_EQ(enemy.attack, 20);
    EXPECT_EQ(enemy.xp, 0);
    EXPECT_FLOAT_EQ(enemy.swordLength, 3.5f);
    // The stats are worked out again from the start values, 100 to 121 to 144, and the saved
    // health bonus of 7 still stays out.
    enemy.setLevel(3);
    EXPECT_EQ(enemy.health, 144);
}

TEST(CharacterStats, SetLevelOnThePlayerIsUndoneByTheSavedLevel) {
    CharacterWorld w;
    Character& player = w.AddPlayer();
    player.healthAdd = 10;
    player.healthMultiplier = 1.1f;
    w.prefs().SetInt(game::KEY_LVL, 2);
    w.Start();
    // For a player the saved level is read again while the stats are rebuilt, so 5 gives way to 2
    // and health ends at 121, not 196. Raising a player's level therefore means changing the key
    // as well, as CheckLvlUp does.
    player.setLevel(5);
    EXPECT_EQ(player.getLevel(), 2);
    EXPECT_EQ(player.health, 121);
}

struct LevelUpCase {
    int savedXp;
    int levelAfterOneCall;
};

class CharacterLevelUp : public testing::TestWithParam<LevelUpCase> {};

TEST_P(CharacterLevelUp, OneCallRaisesAtMostOneLevel) {
    CharacterWorld w;
    Character& player = w.AddPlayer();
    player.xpAdd = 50;
    player.xpMultiplier = 1.5f;
    // Start takes in the experience but raises no level for it; that is left to CheckLvlUp.
    w.prefs().SetInt(game::KEY_XP, GetParam().savedXp);
    w.Start();
    player.CheckLvlUp();
    EXPECT_EQ(player.getLevel(), GetParam().levelAfterOneCall);
    // The level key must stay absent until a level is really gained, so a call that falls short
    // writes nothing.
    EXPECT_EQ(w.prefs().HasKey(game::KEY_LVL), GetParam().levelAfterOneCall > 1);
}

// Thresholds 100 and 225: equal levels up, one less does not, past two still raises one.
INSTANTIATE_TEST_SUITE_P(Thresholds, CharacterLevelUp,
                         testing::Values(LevelUpCase{99, 1}, LevelUpCase{100, 2}, LevelUpCase{300, 2}),
                         [](const auto& info) { return "xp" + std::to_string(info.param.savedXp); });

TEST(CharacterStats, LevelUpRefillsSavesTheLevelAndShowsItsEffect) {
    CharacterWorld w;
    Character& player = w.AddPlayer({4.f, 1.f});
    player.healthAdd = 10;
    player.healthMultiplier = 1.1f;
    player.xpAdd = 50;
    player.xpMultiplier = 1.5f;
    w.prefs().SetInt(game::KEY_XP, 300);
    w.Start();
    // Takes health to 100 - 60 = 40 and the next line takes mana to 50 - 30 = 20, so that the
    // refill has something to restore.
    player.getHitted(60);
    ASSERT_TRUE(player.DecreaseMana(game::WATER_CAST));
    ASSERT_EQ(player.health, 40);

    player.CheckLvlUp();
    EXPECT_EQ(w.prefs().GetInt(game::KEY_LVL), 2);
    // The refill goes to the new maximum, (100 + 10) * 1.1 = 121, not to the old 100.
    EXPECT_EQ(player.health, 121);
    EXPECT_EQ(player.healthMax, 121);
    EXPECT_EQ(player.mana, player.manaMax);
    EXPECT_EQ(player.xpNextLvl, 225);
    EXPECT_FLOAT_EQ(CharacterWorld::HealthFill(player).fillAmount, 1.f);
    engine::GameObject* shown = w.rt->Find("LevelUpFx");
    ASSERT_NE(shown, nullptr);
    // The effect appears at the player's x and two units above its y of 1.
    EXPECT_FLOAT_EQ(shown->position().x, 4.f);
    EXPECT_FLOAT_EQ(shown->position().y, 3.f);

    // The next call raises the second level the experience had already passed.
    player.CheckLvlUp();
    EXPECT_EQ(player.getLevel(), 3);
    // The threshold is now (225 + 50) * 1.5, cut to 412, which 300 does not reach, so a third call
    // changes nothing.
    player.CheckLvlUp();
    EXPECT_EQ(player.getLevel(), 3);

    // Both level-ups happened at the same moment, so their two effects are still there after 1.9
    // seconds and both gone by 2.1.
    w.Run(1.9f);
    EXPECT_EQ(w.CountNamed("LevelUpFx"), 2u);
    w.Run(0.2f);
    EXPECT_EQ(w.CountNamed("LevelUpFx"), 0u);
}

TEST(CharacterStats, EnemiesNeverLevelUp) {
    CharacterWorld w;
    Character& enemy = w.AddEnemy();
    w.Start();
    // Ten times the first threshold, so only being an enemy can hold the level back. The key must
    // stay untouched too, since it carries the player's level.
    enemy.xp = 1000;
    enemy.CheckLvlUp();
    EXPECT_EQ(enemy.getLevel(), 1);
    EXPECT_FALSE(w.prefs().HasKey(game::KEY_LVL));
}

// healthMax 55 and 50 percent potions; the icon's text is the count.
struct PotionCase {
    // Becomes the suffix of the test's name, so it has to be unique and made of letters and
    // digits.
    const char* name;
    int damage;
    const char* shown;
    int health;
    const char* shownAfter;
    // The icon dims to 0.5 when a drink brings the count to 0. A refused drink leaves the icon as
    // it was, which is why noneLeft expects 1 beside a count of 0.
    float alpha;
    // Tells whether the new count reached the saved key; if not, the key must still hold the 9
    // stored before Start.
    bool saved;
};

class CharacterPotion : public testing::TestWithParam<PotionCase> {};

TEST_P(CharacterPotion, HealthPotionFromTheShownCount) {
    const PotionCase p = GetParam();
    CharacterWorld w;
    Character& player = w.AddPlayer();
    player.healthStart = 55;
    w.prefs().SetInt(game::KEY_AMN_HPOTIONS, 9);  // the display wins over the key
    w.Start();
    // Added after Start, so the display made at scene start cannot replace the count under test.
    engine::GameObject& icon = w.AddPotion(game::OBJ_HPOTION, p.shown);
    player.getHitted(p.damage);

    // The argument is a percentage of the maximum: 50 percent of 55 is 27.5, which restores 27.
    player.IncreaseHealth(50);
    EXPECT_EQ(player.health, p.health);
    EXPECT_EQ(icon.Child(0)->GetComponent<engine::Text>()->text, p.shownAfter);
    EXPECT_FLOAT_EQ(icon.GetComponent<engine::Image>()->color.a, p.alpha);
    EXPECT_FLOAT_EQ(CharacterWorld::HealthFill(player).fillAmount, static_cast<float>(p.health) / 55.f);
    if (p.saved)
        EXPECT_EQ(w.prefs().GetInt(game::KEY_AMN_HPOTIONS), std::stoi(p.shownAfter));
    else
        EXPECT_EQ(w.prefs().GetInt(game::KEY_AMN_HPOTIONS), 9);
}

// With 45 damage health is 10, and one potion gives 10 + 27 = 37. With 10 damage it is 45, and 45
// + 27 = 72 stops at 55. At full health, or with a count of 0, nothing is drunk and neither count
// nor key moves.
INSTANTIATE_TEST_SUITE_P(Cases, CharacterPotion,
                         testing::Values(PotionCase{"restores27", 45, "2", 37, "1", 1.f, true},
                                         PotionCase{"overfillStopsAtMax", 10, "2", 55, "1", 1.f, true},
                                         PotionCase{"lastOneDims", 45, "1", 37, "0", 0.5f, true},
                                         PotionCase{"fullHealthCostsNothing", 0, "2", 55, "2", 1.f, false},
                                         PotionCase{"noneLeft", 45, "0", 10, "0", 1.f, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CharacterStats, DeadPlayerDrinksNoPotion) {
    CharacterWorld w;
    w.LoadScene("Level");
    Character& player = w.AddPlayer();
    w.prefs().SetInt(game::KEY_AMN_HPOTIONS, 2);
    w.prefs().SetInt(game::KEY_AMN_MPOTIONS, 2);
    // The empty labels are filled from the two keys during Start, so the later "2" shows both that
    // the display ran and that no potion was used.
    engine::GameObject& health = w.AddPotion(game::OBJ_HPOTION, "");
    engine::GameObject& mana = w.AddPotion(game::OBJ_MPOTION, "");
    w.Start();
    // Leaves mana at 50 - 10 = 40, below its maximum, so a mana potion would have an effect if
    // death did not stop it.
    ASSERT_TRUE(player.DecreaseMana(game::FIRE_CAST));
    player.getHitted(500);
    ASSERT_FALSE(player.alive);

    // During the death sequence the buttons still show, but a potion neither heals nor is used.
    w.Run(0.5f);
    player.IncreaseHealth(50);
    player.IncreaseMana(50);
    EXPECT_EQ(player.health, 0);
    EXPECT_EQ(player.mana, 40);
    EXPECT_FALSE(player.alive);
    EXPECT_EQ(health.Child(0)->GetComponent<engine::Text>()->text, "2");
    EXPECT_EQ(mana.Child(0)->GetComponent<engine::Text>()->text, "2");
    EXPECT_EQ(w.prefs().GetInt(game::KEY_AMN_HPOTIONS), 2);
    EXPECT_EQ(w.prefs().GetInt(game::KEY_AMN_MPOTIONS), 2);
}

TEST(CharacterStats, ManaPotionUsesItsOwnIconKeyAndBar) {
    CharacterWorld w;
    Character& player = w.AddPlayer();
    player.manaStart = 40;
    w.Start();
    engine::GameObject& health = w.AddPotion(game::OBJ_HPOTION, "3");
    engine::GameObject& mana = w.AddPotion(game::OBJ_MPOTION, "1");
    ASSERT_TRUE(player.DecreaseMana(game::WATER_CAST));  // 40 - 30
    // A quarter of 40 is 10, so mana goes from 10 to 20 and the bar to one half.
    player.IncreaseMana(25);
    EXPECT_EQ(player.mana, 20);
    EXPECT_FLOAT_EQ(player.manaBar->fillAmount, 0.5f);
    EXPECT_EQ(mana.Child(0)->GetComponent<engine::Text>()->text, "0");
    EXPECT_FLOAT_EQ(mana.GetComponent<engine::Image>()->color.a, 0.5f);
    EXPECT_EQ(w.prefs().GetInt(game::KEY_AMN_MPOTIONS), 0);
    // Makes sure the zero read above was stored and is not just what an absent key gives.
    EXPECT_TRUE(w.prefs().HasKey(game::KEY_AMN_MPOTIONS));
    EXPECT_EQ(health.Child(0)->GetComponent<engine::Text>()->text, "3");
}

TEST(CharacterStats, ExactManaPaysAndLessIsRefused) {
    CharacterWorld w;
    Character& player = w.AddPlayer();
    player.manaStart = 20;
    w.Start();
    // The spell costs 30 and only 20 is there; a refusal must take nothing.
    EXPECT_FALSE(player.DecreaseMana(game::WATER_CAST));
    EXPECT_EQ(player.mana, 20);
    EXPECT_TRUE(player.DecreaseMana(game::LIGHTNING_CAST));
    EXPECT_EQ(player.mana, 0);
    EXPECT_FLOAT_EQ(player.manaBar->fillAmount, 0.f);
    EXPECT_FALSE(player.DecreaseMana(game::FIRE_CAST));
    // No such spell exists in the four-entry cost table, and the call must answer false rather
    // than charge anything.
    EXPECT_FALSE(player.DecreaseMana(9));
}

TEST(CharacterStats, PotionDisplayAtSceneStart) {
    CharacterWorld w;
    w.LoadScene("Level");
    engine::GameObject& health = w.AddPotion(game::OBJ_HPOTION, "");
    engine::GameObject& mana = w.AddPotion(game::OBJ_MPOTION, "");
    // Only the mana count is saved, so the health icon shows how an absent key is displayed: "0"
    // and dimmed.
    w.prefs().SetInt(game::KEY_AMN_MPOTIONS, 2);
    w.AddPlayer();
    w.Start();
    EXPECT_EQ(health.Child(0)->GetComponent<engine::Text>()->text, "0");
    EXPECT_FLOAT_EQ(health.GetComponent<engine::Image>()->color.a, 0.5f);
    EXPECT_EQ(mana.Child(0)->GetComponent<engine::Text>()->text, "2");
    EXPECT_FLOAT_EQ(mana.GetComponent<engine::Image>()->color.a, 1.f);
}

TEST(CharacterStats, NoPotionDisplayInTheTutorialOrForOtherCharacters) {
    CharacterWorld w;
    w.LoadScene(game::SCENE_TUTORIAL);
    // The "x" is a marker that no count could produce; finding it again proves the label was not
    // written.
    engine::GameObject& health = w.AddPotion(game::OBJ_HPOTION, "x");
    w.AddPlayer();
    w.Start();
    EXPECT_EQ(health.Child(0)->GetComponent<engine::Text>()->text, "x");

    // A second world in an ordinary level, where a player would fill the icon, shows that an
    // enemy's start does not.
    CharacterWorld level;
    level.LoadScene("Level");
    engine::GameObject& icon = level.AddPotion(game::OBJ_HPOTION, "x");
    level.AddEnemy();
    level.Start();
    EXPECT_EQ(icon.Child(0)->GetComponent<engine::Text>()->text, "x");
}

TEST(CharacterStats, PreviewCharacterWritesTheShopAndLocksFullPotions) {
    CharacterWorld w;
    auto& prefs = w.prefs();
    // Four health potions are the full stock and lock their button, while three mana potions leave
    // room for one more.
    prefs.SetInt(game::KEY_AMN_HPOTIONS, 4);
    prefs.SetInt(game::KEY_AMN_MPOTIONS, 3);
    prefs.SetInt(game::KEY_LVL, 3);
    prefs.SetInt(game::KEY_XP, 130);
    prefs.SetInt(game::KEY_MONEY, 250);
    prefs.SetInt(game::KEY_DEF_EQUIP, 4);
    w.LoadScene("Level");
    w.rt->CreateObject(game::OBJ_MENU_MANAGER).AddComponent<game::GUIManagerMenu>().potionCost = 15;
    // The shop's objects sit in its window, closed when the menu starts.
    engine::GameObject& shopWindow = w.rt->CreateObject("Shop");
    // The character must still find and fill these objects although their window is inactive at
    // the start.
    shopWindow.SetActive(false);
    w.AddPotion(game::OBJ_HPOTION, "").SetParent(&shopWindow);
    w.AddPotion(game::OBJ_MPOTION, "").SetParent(&shopWindow);
    engine::GameObject& buyHealth = w.AddButton(game::OBJ_HBUTTON, "");
    engine::GameObject& buyMana = w.AddButton(game::OBJ_MBUTTON, "");
    buyHealth.SetParent(&shopWindow);
    buyMana.SetParent(&shopWindow);
    // Kept in the same order as expected below, since texts and expected values are matched by
    // index.
    const char* names[] = {game::OBJ_LVL_TEXT, game::OBJ_XP_TEXT,  game::OBJ_MONEY_TEXT, game::OBJ_HP_TEXT,
                           game::OBJ_MP_TEXT,  game::OBJ_ATK_TEXT, game::OBJ_DEF_TEXT};
    std::vector<engine::Text*> texts;
    for (const char* name : names) {
        texts.push_back(&w.AddText(name));
        texts.back()->gameObject().SetParent(&shopWindow);
    }
    Character& preview = w.AddPlayer();
    // Set before Start, where the character decides whether to fill the shop.
    preview.shop = true;
    preview.xpAdd = 50;
    preview.xpMultiplier = 1.5f;
    auto& control = preview.gameObject().AddComponent<game::CharacterControl>();
    w.Start();

    // The figure on show neither moves nor fights.
    EXPECT_FALSE(control.alive);

    EXPECT_FALSE(buyHealth.GetComponent<engine::Button>()->interactable);
    EXPECT_TRUE(buyMana.GetComponent<engine::Button>()->interactable);
    // The second entry is the experience still missing: the threshold at level 3 is 412, and 412 -
    // 130 = 282. DEF is the start value 0 plus the saved bonus 4.
    const char* expected[] = {"LVL:3", "282", "250", "HP:100", "MP:50", "ATK:20", "DEF:4"};
    for (std::size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(texts[i]->text, expected[i]) << names[i];
    // The price grows with the level, 15 * 3 = 45, and is written even on the locked button.
    EXPECT_EQ(buyHealth.Child(0)->GetComponent<engine::Text>()->text, "45");
    EXPECT_EQ(buyMana.Child(0)->GetComponent<engine::Text>()->text, "45");
}

}  // namespace
