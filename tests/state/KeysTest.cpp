/*
 * Pins the exact text of save keys built from a prefix and a number, and the words looked up for
 * enemy kinds and spells.
 */
#include <gtest/gtest.h>

#include "state/Constants.h"
#include "state/Keys.h"

namespace {

TEST(Keys, ComposedKeysAppendTheNumberWithoutSeparator) {
    EXPECT_EQ(game::KeyForKind(game::KEY_HIGHEST_STAGE, game::ET_SKELETONS), "HighestStage0");
    EXPECT_EQ(game::KeyForKind(game::KEY_HIGHEST_ARC_TOWER_LEVEL, game::ET_WOLVES), "HighestArcTowerLevel3");
    // The number is not checked against the enemy kinds: -1 is appended as it is, sign included.
    EXPECT_EQ(game::KeyForKind(game::KEY_HIGHEST_STAGE, -1), "HighestStage-1");
    EXPECT_EQ(game::KeyForItem(game::KEY_EQ_SWORD, 12), "EQSword12");
    EXPECT_EQ(game::KeyForPotion("H"), game::KEY_AMN_HPOTIONS);
    EXPECT_EQ(game::KeyForPotion("M"), game::KEY_AMN_MPOTIONS);
}

TEST(Constants, WordsOfNumbersOutsideTheirRangeAreEmpty) {
    EXPECT_STREQ(game::EnemyKindWord(game::ET_MUMMIES), "Mummies");
    EXPECT_STREQ(game::EnemyKindWord(-1), "");
    // The count itself is already out of range, so valid kinds end one below it.
    EXPECT_STREQ(game::EnemyKindWord(game::ENEMY_KIND_COUNT), "");
    EXPECT_STREQ(game::SpellName(game::WATER_CAST), "Water");
    EXPECT_STREQ(game::SpellName(0), "");
    EXPECT_STREQ(game::SpellName(4), "");
}

}  // namespace
