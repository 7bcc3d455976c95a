/*
 * Builds a figure of three body parts and checks which sprites each part and equipment slot shows
 * as armor, weapons, shield and helmet change. Armor, helmet and shield names are stored first and
 * appear once Initialize rebuilds the figure, while equipping a melee weapon shows immediately. A
 * sprite reaches a body part through the last piece of its name, so the final test checks the name
 * helpers that this matching depends on.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/animation/CharacterRig.h"
#include "platform/core/Content.h"
#include "platform/core/GameObject.h"
#include "platform/core/Runtime.h"
#include "platform/sprites/Sprite.h"
#include "support/EngineRuntime.h"

namespace {

using engine::CharacterRig;
using Strings = std::vector<std::string>;

class RigTest : public ::testing::Test {
protected:
    // The library must know a sprite before it can show, so the names are added ahead of the first
    // Initialize. The parts and bodySprites lists run in parallel, with "Head" next to
    // "Body/Head". "Iron/Tail" is a known sprite for which the figure has no part.
    RigTest() {
        auto content = testing_support::EngineContent();
        for (const char* name : {"Body/Head", "Body/Torso", "Body/ArmL", "Iron/Torso", "Iron/ArmL",
                                 "Iron/Tail", "Blade", "Blade2", "Swish", "Buckler", "Cap"})
            content->sprites().Add(name);
        rt = testing_support::MakeRuntime(content);
        rig = &rt->CreateObject("Figure").AddComponent<CharacterRig>();
        rig->parts = {"Head", "Torso", "ArmL"};
        rig->bodySprites = {"Body/Head", "Body/Torso", "Body/ArmL"};
        rig->Initialize();
    }

    std::unique_ptr<engine::Runtime> rt;
    CharacterRig* rig = nullptr;
};

TEST_F(RigTest, ArmorSpritesShowOnTheBodyPartTheirNameNames) {
    EXPECT_EQ(rig->SpritesOn("Torso"), Strings{"Body/Torso"});
    rig->SetArmor({"Iron/Torso", "Iron/ArmL", "Iron/Tail"});
    // Nothing changes before the rebuild.
    EXPECT_EQ(rig->SpritesOn("Torso"), Strings{"Body/Torso"});
    rig->Initialize();
    // Armor is added after the body sprite instead of replacing it, and the comparison fixes that
    // order.
    EXPECT_EQ(rig->SpritesOn("Torso"), (Strings{"Body/Torso", "Iron/Torso"}));
    EXPECT_EQ(rig->SpritesOn("ArmL"), (Strings{"Body/ArmL", "Iron/ArmL"}));
    EXPECT_EQ(rig->SpritesOn("Head"), Strings{"Body/Head"});
    // A sprite for a part the figure lacks shows nowhere.
    for (const auto& slot : rig->shown())
        for (const auto& s : slot.sprites) EXPECT_NE(s, "Iron/Tail") << slot.name;
}

TEST_F(RigTest, ArmorCopiesStillNamedCloneShowNothingUntilTheSuffixIsGone) {
    // With the suffix the last piece of the name is "Torso(Clone)", which equals none of the
    // figure's parts.
    std::vector<std::string> copies = {std::string("Iron/Torso") + engine::SPRITE_CLONE_SUFFIX,
                                       std::string("Iron/ArmL") + engine::SPRITE_CLONE_SUFFIX};
    rig->SetArmor(copies);
    rig->Initialize();
    EXPECT_EQ(rig->SpritesOn("Torso"), Strings{"Body/Torso"});
    EXPECT_EQ(rig->SpritesOn("ArmL"), Strings{"Body/ArmL"});

    for (auto& s : copies) s = engine::WithoutCloneSuffix(s);
    rig->SetArmor(copies);
    rig->Initialize();
    EXPECT_EQ(rig->SpritesOn("Torso"), (Strings{"Body/Torso", "Iron/Torso"}));
}

TEST_F(RigTest, EquipmentSlotsFollowTheOperations) {
    // Kept to show that the version grows when equipment changes; the test relies on an increase,
    // not on a particular step.
    const int version = rig->appearanceVersion;
    // Equipping a weapon shows at once, without a rebuild.
    rig->EquipMeleeWeapon("Blade", "Swish", false);
    EXPECT_EQ(rig->SpritesOn(CharacterRig::SLOT_WEAPON), Strings{"Blade"});
    EXPECT_EQ(rig->SpritesOn(CharacterRig::SLOT_TRAIL), Strings{"Swish"});
    EXPECT_EQ(rig->weaponType, CharacterRig::MELEE_1H);
    EXPECT_GT(rig->appearanceVersion, version);

    rig->SetShield("Buckler");
    rig->SetHelmet("Cap");
    // The shield has been named but the figure not yet rebuilt, so its slot is still empty.
    EXPECT_TRUE(rig->SpritesOn(CharacterRig::SLOT_SHIELD).empty());
    rig->Initialize();
    EXPECT_EQ(rig->SpritesOn(CharacterRig::SLOT_SHIELD), Strings{"Buckler"});
    EXPECT_EQ(rig->SpritesOn(CharacterRig::SLOT_HELMET), Strings{"Cap"});

    // A two-handed weapon leaves no hand for the shield; one-handed melee brings it back.
    rig->EquipMeleeWeapon("Blade2", "Swish", true);
    EXPECT_EQ(rig->weaponType, CharacterRig::MELEE_2H);
    EXPECT_EQ(rig->SpritesOn(CharacterRig::SLOT_WEAPON), Strings{"Blade2"});
    // The shield leaves its slot during the equip call, with no rebuild in between. Its name is
    // kept, which is why the one-handed type and Initialize below bring "Buckler" back without
    // another SetShield.
    EXPECT_TRUE(rig->SpritesOn(CharacterRig::SLOT_SHIELD).empty());
    rig->SetWeaponType(CharacterRig::MELEE_1H);
    rig->Initialize();
    EXPECT_EQ(rig->SpritesOn(CharacterRig::SLOT_SHIELD), Strings{"Buckler"});

    // Names the library does not know, and empty names, show nothing.
    rig->SetHelmet("Crown");
    rig->SetShield("");
    rig->Initialize();
    EXPECT_TRUE(rig->SpritesOn(CharacterRig::SLOT_HELMET).empty());
    EXPECT_TRUE(rig->SpritesOn(CharacterRig::SLOT_SHIELD).empty());
    EXPECT_TRUE(rig->SpritesOn("NoSuchSlot").empty());
}

TEST(SpriteNames, PartNamesAndCloneSuffixes) {
    // The part is whatever follows the last slash, or the whole name when there is none. A clone
    // suffix counts as part of it, and repeated suffixes are all removed together.
    EXPECT_EQ(engine::SpritePartName("Armors/Iron/Torso"), "Torso");
    EXPECT_EQ(engine::SpritePartName("Torso"), "Torso");
    EXPECT_EQ(engine::SpritePartName("Iron/Torso(Clone)"), "Torso(Clone)");
    EXPECT_EQ(engine::WithoutCloneSuffix("Iron/Torso(Clone)"), "Iron/Torso");
    EXPECT_EQ(engine::WithoutCloneSuffix("A(Clone)(Clone)"), "A");
    EXPECT_EQ(engine::WithoutCloneSuffix("Iron/Torso"), "Iron/Torso");
}

}  // namespace
