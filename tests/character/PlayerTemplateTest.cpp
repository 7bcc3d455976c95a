/*
 * Checks that the Player and HUD templates keep the layout that code relies on when it reaches
 * parts by child index or object name. The first test loads the content and looks only at errors
 * from three template files. The second places the HUD and the player in a runtime, runs their
 * starts, and then compares what the Character component has bound with the objects themselves.
 */
#include <gtest/gtest.h>

#include "app/session/GameTypes.h"
#include "character/Character.h"
#include "character/CharacterNames.h"
#include "level/LevelNames.h"
#include "platform/core/Content.h"
#include "platform/core/GameObject.h"
#include "platform/core/Runtime.h"
#include "platform/ui/AudioSource.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "state/Constants.h"
#include "state/Keys.h"
#include "support/TestRuntime.h"

namespace {

using engine::GameObject;
using game::Character;

TEST(PlayerTemplate, LoadsWithoutContentErrors) {
    std::vector<engine::ContentError> errors;
    engine::Content::Load(TOLLIVAR_CONTENT_DIR, game::MakeTypeRegistry(), errors);
    // Errors in other content files are let through here; a file counts as one of the three when
    // its path contains the name.
    for (const auto& e : errors)
        for (const char* mine : {"Player.json", "HUD.json", "Effect.json"})
            EXPECT_EQ(e.file.find(mine), std::string::npos) << e.ToString();
}

// The player and the HUD as the fighting scenes place them: the stat reset and the potions must
// find their bars, icons and counts through the templates' layout.
TEST(PlayerTemplate, CharacterFindsItsBarsPotionsAndSpellEffects) {
    auto content = testing_support::GameContent();
    const engine::Template* playerTemplate = content->FindTemplate(game::OBJ_PLAYER);
    const engine::Template* hudTemplate = content->FindTemplate("HUD");
    ASSERT_NE(playerTemplate, nullptr);
    ASSERT_NE(hudTemplate, nullptr);
    auto rt = testing_support::MakeRuntime(content);
    // Set before the starts run, because the mana potion's text is expected to show this 1
    // afterwards. No health potion count is set, and that icon is expected at half alpha.
    rt->prefs().SetInt(game::KEY_AMN_MPOTIONS, 1);
    rt->Instantiate(*hudTemplate);
    GameObject* player = rt->Instantiate(*playerTemplate);
    rt->RunPendingStarts();

    Character& c = *player->GetComponent<Character>();
    EXPECT_EQ(c.getLevel(), 1);
    EXPECT_FLOAT_EQ(c.swordLength, 2.1f);
    // The path 2, 0, 1 is the place of the health fill in the template, so reordering children in
    // Player.json breaks this lookup.
    auto* healthFill = player->Child(2)->Child(0)->Child(1)->GetComponent<engine::Image>();
    ASSERT_NE(c.manaBar.get(), nullptr);
    ASSERT_NE(healthFill, nullptr);
    EXPECT_NE(c.manaBar.get(), healthFill);
    c.getHitted(c.defense + c.healthMax / 2);
    EXPECT_FLOAT_EQ(healthFill->fillAmount, static_cast<float>(c.health) / static_cast<float>(c.healthMax));
    EXPECT_LT(healthFill->fillAmount, 1.f);
    for (std::size_t sound : {std::size_t{4}, std::size_t{5}})
        EXPECT_NE(player->Child(sound)->GetComponent<engine::AudioSource>(), nullptr) << sound;

    GameObject* hPotion = rt->Find(game::OBJ_HPOTION);
    GameObject* mPotion = rt->Find(game::OBJ_MPOTION);
    ASSERT_NE(hPotion, nullptr);
    ASSERT_NE(mPotion, nullptr);
    EXPECT_FLOAT_EQ(hPotion->GetComponent<engine::Image>()->color.a, 0.5f);
    EXPECT_EQ(mPotion->Child(0)->GetComponent<engine::Text>()->text, "1");

    const char* tags[] = {game::TAG_FIRE_CAST, game::TAG_LIGHTNING_CAST, game::TAG_WATER_CAST};
    ASSERT_GE(c.effects.size(), 5u);
    // The spell constants index effects directly, where slot 0 is not a spell, while tags begins
    // with fire. Hence cast - 1: the first spell, slot 1, is compared with tags[0].
    for (int cast = game::FIRE_CAST; cast <= game::WATER_CAST; ++cast) {
        ASSERT_NE(c.effects[static_cast<std::size_t>(cast)], nullptr);
        EXPECT_EQ(c.effects[static_cast<std::size_t>(cast)]->nodes.at(0).tag, tags[cast - 1]);
    }
    for (std::size_t i : {std::size_t{0}, std::size_t{4}}) {
        ASSERT_NE(c.effects[i], nullptr);
        EXPECT_EQ(c.effects[i]->nodes.at(0).tag, "Untagged");
    }
}

}  // namespace
