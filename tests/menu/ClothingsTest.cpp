/*
 * Drives the shop window through a runtime loaded from the fixture scene and compares what is
 * shown (texts, rig sprites) with what is saved in the prefs. A test starts with Open, which
 * builds a new runtime, lets the test seed saved values and runs one frame. It then moves to a
 * category with ShowCategory, browses with NextEquip and PrevEquip, and buys or equips with
 * BuyOrEquip. Objects are looked up by name on each access, so a test can call Open again and keep
 * using the same helpers.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "character/Character.h"
#include "menu/Clothings.h"
#include "platform/core/Content.h"
#include "platform/core/GameObject.h"
#include "platform/core/Runtime.h"
#include "platform/store/SaveStore.h"
#include "platform/ui/Text.h"
#include "state/Keys.h"
#include "support/TestRuntime.h"

namespace {

using engine::CharacterRig;
using game::Character;
using game::Clothings;
using Strings = std::vector<std::string>;

// tests/fixtures/shop: a shop window with three items per category, the preview character
// "Player" (attack 35, defense 2, health 100, mana 50 at level 1) and an empty "MenuManager".
std::shared_ptr<const engine::Content> ShopContent() {
    // The fixture is loaded once per process and shared by the runtimes of all tests, which is
    // possible because it is handed out as const.
    static std::shared_ptr<const engine::Content> content = [] {
        std::vector<engine::ContentError> errors;
        auto c = engine::Content::Load(std::string(TOLLIVAR_SOURCE_DIR) + "/tests/fixtures/shop",
                                       game::MakeTypeRegistry(), errors);
        // ADD_FAILURE records the error without stopping, and since the loading runs once, only
        // the test that first asks for the content reports it.
        for (const auto& e : errors) ADD_FAILURE() << e.ToString();
        return std::shared_ptr<const engine::Content>(c);
    }();
    return content;
}

class ShopTest : public ::testing::Test {
protected:
    // Loads the shop scene; `prefs` seeds the saved state first.
    void Open(const std::function<void(engine::SaveStore&)>& prefs = {}) {
        // Assigning a new runtime drops the previous one, so a loop that calls Open per case does
        // not see objects or saved keys from the case before.
        rt = testing_support::MakeRuntime(ShopContent());
        // Seeding comes before the scene load because the first texts and sprites already depend
        // on saved values, such as "HP:120" right after opening with HPEquip 20.
        if (prefs) prefs(rt->prefs());
        rt->LoadScene("Shop");
        rt->FlushSceneLoad();
        rt->Step(1.f / 60);
    }

    Clothings& shop() { return *rt->Find("Shop")->GetComponent<Clothings>(); }
    Character& player() { return *rt->Find("Player")->GetComponent<Character>(); }
    // Returns a reference into the component, so a test can also overwrite a text, as is done with
    // "ATK:?" and "Boots".
    std::string& text(const std::string& object) {
        return rt->Find(object)->GetComponent<engine::Text>()->text;
    }
    engine::SaveStore& prefs() { return rt->prefs(); }
    // Destroyed objects can still be listed by the runtime, so they are left out of the count.
    int count(const std::string& name) const {
        int n = 0;
        for (const auto& o : rt->objects())
            if (o->name() == name && !o->destroyed()) ++n;
        return n;
    }
    // Shows category `label` with its equipped item, as the player gets there by the category button.
    void ShowCategory(const std::string& label) {
        // The guard allows four presses, one full round of the categories, so an unknown label
        // ends in a failed check and not in an endless loop. ASSERT_EQ leaves only this helper;
        // the calling test goes on.
        for (int guard = 0; guard < 4 && text("EQUIPText") != label; ++guard) shop().SwitchEquipSelecter();
        ASSERT_EQ(text("EQUIPText"), label);
    }

    std::unique_ptr<engine::Runtime> rt;
};

// Expected strings for browsing one category from a fresh store, where item 0 is equipped and
// items 1 and 2 are not owned.
struct CategoryCase {
    const char* label;
    const char* statText;
    const char* base;    // the stat text at the equipped item 0
    const char* second;  // after stepping to item 1
    const char* last;    // after stepping back from item 0 (wrapping to item 2)
    const char* price1;  // label of the unowned item 1
    const char* price2;  // label of the unowned item 2
    const char* ownedKey;
    const char* slot;     // rig slot of the item's sprite
    const char* sprite1;  // what that slot shows at item 1
};

// The stat texts are the level 1 value plus the item's bonus: swords of 5 and 12 on attack 35 give
// 40 and 47, armors of 20 and 50 on health 100 give 120 and 150.
const std::vector<CategoryCase> kCategories = {
    {"Armor", "HPText", "HP:100", "HP:120", "HP:150", "50", "120", "EQArmor", "Torso", "Armor1/Torso"},
    {"Sword", "ATKText", "ATK:35", "ATK:40", "ATK:47", "40", "100", "EQSword", "Weapon", "Sword1"},
    {"Shield", "DEFText", "DEF:2", "DEF:5", "DEF:9", "30", "60", "EQShield", "Shield", "Shield1"},
    {"Helmet", "MPText", "MP:50", "MP:54", "MP:59", "25", "70", "EQHelmet", "Helmet", "Helmet1"},
};

TEST_F(ShopTest, AFreshStoreShowsTheStartingItemsAndTheResetTexts) {
    Open();
    EXPECT_EQ(text("BUYText"), "Equipped");
    EXPECT_EQ(text("EQUIPText"), "Armor");
    EXPECT_EQ(text("HPText"), "HP:100");
    EXPECT_EQ(text("ATKText"), "ATK:35");
    EXPECT_EQ(text("LVLText"), "LVL:1");
    EXPECT_EQ(text("XPText"), "100");
    // No Money key has been saved, and the missing value is shown as zero.
    EXPECT_EQ(text("MONEYText"), "0");
    // Dressed in item 0 of every category; the shown armor lost its "(Clone)".
    EXPECT_EQ(player().SpritesOn("Torso"), (Strings{"Fig/Torso", "Armor0/Torso"}));
    // Body slots list the figure's own part first and the armor after it, while the weapon, trail,
    // shield and helmet slots hold the item alone.
    EXPECT_EQ(player().SpritesOn("ArmL"), (Strings{"Fig/ArmL", "Armor0/ArmL"}));
    EXPECT_EQ(player().SpritesOn("Weapon"), Strings{"Sword0"});
    EXPECT_EQ(player().SpritesOn("Trail"), Strings{"Trail0"});
    EXPECT_EQ(player().SpritesOn("Shield"), Strings{"Shield0"});
    EXPECT_EQ(player().SpritesOn("Helmet"), Strings{"Helmet0"});
    // The other armors are still the atlases' copies.
    EXPECT_EQ(shop().armors[1].sprites, (Strings{"Armor1/Torso(Clone)", "Armor1/ArmL(Clone)"}));

    // The equipped item's button says so and does nothing.
    shop().BuyOrEquip();
    // Item 0 counts as equipped without any saved key, so pressing its button must not create one.
    EXPECT_FALSE(prefs().HasKey("EQArmor0"));
    EXPECT_FALSE(prefs().HasKey("EQActiveArmor"));
    EXPECT_EQ(text("BUYText"), "Equipped");
}

TEST_F(ShopTest, BrowsingMovesTheStatTextByTheDifferenceAndWrapsAround) {
    for (const CategoryCase& c : kCategories) {
        SCOPED_TRACE(c.label);
        // Each category gets its own runtime, so the item left on show by one pass cannot affect
        // the next.
        Open();
        ShowCategory(c.label);
        EXPECT_EQ(text(c.statText), c.base);

        shop().NextEquip();
        // For armor the text goes 100 + 20 = 120, then + 30 = 150 on item 2, then - 50 = 100 when
        // browsing wraps to item 0.
        EXPECT_EQ(text(c.statText), c.second);
        EXPECT_EQ(text("BUYText"), c.price1);
        // The last sprite is compared because the torso slot also holds the figure's own part in
        // front of the armor.
        EXPECT_EQ(player().SpritesOn(c.slot).back(), c.sprite1);
        shop().NextEquip();
        EXPECT_EQ(text("BUYText"), c.price2);
        // Next on the last item shows item 0 again, which is free.
        shop().NextEquip();
        EXPECT_EQ(text(c.statText), c.base);
        EXPECT_EQ(text("BUYText"), "Equipped");
        // Prev on item 0 shows the last one.
        shop().PrevEquip();
        // Stepping back from item 0 jumps over the whole list, so armor goes from 100 straight to
        // 150.
        EXPECT_EQ(text(c.statText), c.last);
        EXPECT_EQ(text("BUYText"), c.price2);
        // Browsing writes nothing.
        EXPECT_FALSE(prefs().HasKey(std::string(c.ownedKey) + "2"));
    }
}

TEST_F(ShopTest, TheShownTotalMovesFromWhatTheTextSaysNotFromTheItems) {
    // Attack 5 equipped (35 + 5), then a sword of 12 is browsed: "ATK:40" becomes "ATK:47".
    Open([](engine::SaveStore& p) {
        // The active index, the ownership and the bonus are three separate keys. The index picks
        // the sprite, while ATKEquip gives the shown 35 + 5, so all three are set to agree.
        p.SetInt("EQActiveSword", 1);
        p.SetInt("EQSword1", 1);
        p.SetInt("ATKEquip", 5);
    });
    ShowCategory("Sword");
    EXPECT_EQ(text("ATKText"), "ATK:40");
    EXPECT_EQ(player().SpritesOn("Weapon"), Strings{"Sword1"});
    shop().NextEquip();
    // The change is the new bonus less the old one: 12 - 5 = 7 on top of the shown 40. Adding the
    // full 12 would give 52.
    EXPECT_EQ(text("ATKText"), "ATK:47");
    // Leaving the category restores the value computed from the equipped sword.
    shop().SwitchEquipSelecter();
    EXPECT_EQ(text("ATKText"), "ATK:40");
    EXPECT_EQ(player().SpritesOn("Weapon"), Strings{"Sword1"});
    EXPECT_EQ(text("EQUIPText"), "Shield");

    // A text that holds no number is left alone.
    ShowCategory("Sword");
    // Only the number is spoiled here; the label prefix stays, so this checks the parsing of the
    // value itself.
    text("ATKText") = "ATK:?";
    shop().NextEquip();
    EXPECT_EQ(text("ATKText"), "ATK:?");
}

TEST_F(ShopTest, AnOwnedItemShowsEquipAndAnUnknownCategoryDoesNothing) {
    // Shield 2 is owned but not active, which is the one state where the button reads "Equip"
    // instead of a price or "Equipped".
    Open([](engine::SaveStore& p) { p.SetInt("EQShield2", 1); });
    ShowCategory("Shield");
    shop().NextEquip();
    EXPECT_EQ(text("BUYText"), "30");
    shop().NextEquip();
    EXPECT_EQ(text("BUYText"), "Equip");

    // The shop takes its current category from this label, so writing an unknown name makes the
    // next calls run without a matching category.
    text("EQUIPText") = "Boots";
    shop().NextEquip();
    shop().BuyOrEquip();
    // Still the value of shield 2 from before the label changed: neither browsing nor equipping
    // touched it.
    EXPECT_EQ(text("DEFText"), "DEF:9");
    EXPECT_FALSE(prefs().HasKey("EQActiveShield"));
    // Switching from an unknown name finds no next category and keeps the label, yet the button
    // text still goes back to "Equipped".
    shop().SwitchEquipSelecter();
    EXPECT_EQ(text("EQUIPText"), "Boots");
    EXPECT_EQ(text("BUYText"), "Equipped");
}

TEST_F(ShopTest, BuyingNeedsExactlyThePrice) {
    struct Case {
        int money;
        bool bought;
    };
    // The sword costs 100, so these two amounts sit on either side of the limit: equality is
    // enough, one coin less is not.
    for (const Case& c : {Case{100, true}, Case{99, false}}) {
        SCOPED_TRACE(c.money);
        Open([&](engine::SaveStore& p) { p.SetInt("Money", c.money); });
        ShowCategory("Sword");
        shop().NextEquip();
        shop().NextEquip();
        ASSERT_EQ(text("BUYText"), "100");
        shop().BuyOrEquip();
        if (c.bought) {
            EXPECT_EQ(prefs().GetInt("Money"), 0);
            EXPECT_EQ(text("MONEYText"), "0");
            EXPECT_EQ(text("BUYText"), "Equipped");
            EXPECT_EQ(prefs().GetInt("EQSword2"), 1);
            EXPECT_EQ(prefs().GetInt("EQActiveSword"), 2);
            EXPECT_EQ(prefs().GetInt("ATKEquip"), 12);
            // One purchase makes one effect. The refused case expects none, which holds only
            // because it runs in a runtime of its own.
            EXPECT_EQ(count("Sparkle"), 1);
            // The effect keeps the template's own position.
            EXPECT_EQ(rt->Find("Sparkle")->position(), (engine::Vec3{0.f, 2.f, 0.f}));
        } else {
            EXPECT_EQ(prefs().GetInt("Money"), 99);
            EXPECT_EQ(text("BUYText"), "100");
            // A refusal must leave ownership, active index and bonus all unwritten; any one of
            // them alone would leave the save inconsistent.
            EXPECT_FALSE(prefs().HasKey("EQSword2"));
            EXPECT_FALSE(prefs().HasKey("EQActiveSword"));
            EXPECT_FALSE(prefs().HasKey("ATKEquip"));
            EXPECT_EQ(count("Sparkle"), 0);
        }
    }
}

TEST_F(ShopTest, BuyingEquipsEveryCategoryAndTheNextResetShowsIt) {
    const struct {
        const char* label;
        const char* active;
        const char* stat;
        int bonus;
        const char* statText;
        const char* shown;
    } cases[] = {
        {"Armor", "EQActiveArmor", "HPEquip", 20, "HPText", "HP:120"},
        {"Sword", "EQActiveSword", "ATKEquip", 5, "ATKText", "ATK:40"},
        {"Shield", "EQActiveShield", "DEFEquip", 3, "DEFText", "DEF:5"},
        {"Helmet", "EQActiveHelmet", "MPEquip", 4, "MPText", "MP:54"},
    };
    // Enough for all four purchases: 1000 - 50 - 40 - 30 - 25 leaves 855, so none is refused for
    // lack of money.
    Open([](engine::SaveStore& p) { p.SetInt("Money", 1000); });
    int money = 1000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ShowCategory(c.label);
        shop().NextEquip();
        // The price has to be read before BuyOrEquip, which turns the label into "Equipped";
        // std::stoi would throw on that word.
        money -= std::stoi(text("BUYText"));
        shop().BuyOrEquip();
        EXPECT_EQ(prefs().GetInt("Money"), money);
        EXPECT_EQ(prefs().GetInt(c.active), 1);
        EXPECT_EQ(prefs().GetInt(c.stat), c.bonus);
        // Equip leaves the texts alone; the next reset brings the new stats.
        player().ResetChar();
        EXPECT_EQ(text(c.statText), c.shown);
    }
    // Going back to an owned item costs nothing; the bought one is then merely owned.
    ShowCategory("Armor");
    ASSERT_EQ(text("BUYText"), "Equipped");
    // Armor 1 is the equipped one now, so one step back lands on item 0, which has lost its
    // "Equipped" state.
    shop().PrevEquip();
    ASSERT_EQ(text("BUYText"), "Equip");
    shop().BuyOrEquip();
    EXPECT_EQ(prefs().GetInt("Money"), money);
    // Index 0 is saved over the earlier 1, so equipping the starting item is a real write and not
    // a removal of the purchase.
    EXPECT_EQ(prefs().GetInt("EQActiveArmor"), 0);
    EXPECT_EQ(text("BUYText"), "Equipped");
    shop().NextEquip();
    EXPECT_EQ(text("BUYText"), "Equip");
}

TEST_F(ShopTest, SwitchingCategoriesPutsTheLeftCategoryBackOnTheEquippedItem) {
    Open([](engine::SaveStore& p) {
        p.SetInt("EQActiveArmor", 1);
        p.SetInt("EQArmor1", 1);
        p.SetInt("HPEquip", 20);
    });
    EXPECT_EQ(player().SpritesOn("Torso"), (Strings{"Fig/Torso", "Armor1/Torso"}));
    EXPECT_EQ(text("HPText"), "HP:120");
    // Browses from the equipped armor 1 to armor 2, 120 - 20 + 50 = 150, so there is something to
    // undo when the category is left.
    shop().NextEquip();
    EXPECT_EQ(text("BUYText"), "120");
    EXPECT_EQ(text("HPText"), "HP:150");
    EXPECT_EQ(player().SpritesOn("Torso").back(), "Armor2/Torso");

    // The first switch must undo the browsed armor, the next ones must not disturb it, and the
    // last one arrives back at Armor with the equipped item shown.
    const Strings cycle = {"Sword", "Shield", "Helmet", "Armor"};
    for (const std::string& next : cycle) {
        shop().SwitchEquipSelecter();
        EXPECT_EQ(text("EQUIPText"), next);
        EXPECT_EQ(text("BUYText"), "Equipped");
        EXPECT_EQ(text("HPText"), "HP:120");
        EXPECT_EQ(player().SpritesOn("Torso"), (Strings{"Fig/Torso", "Armor1/Torso"}));
    }
}

TEST_F(ShopTest, EquippingASwordWritesItsLengthAsAFloatKey) {
    Open([](engine::SaveStore& p) { p.SetInt("EQSword2", 1); });
    ShowCategory("Sword");
    shop().PrevEquip();  // item 2, reach 3: a whole number
    ASSERT_EQ(text("BUYText"), "Equip");
    shop().BuyOrEquip();
    // Without this flag the test would pass when the key is missing, because the checks inside the
    // loop would not run.
    bool found = false;
    // The entries are walked because they carry the stored type: a length of 3 could be saved as
    // an integer and still look right by value.
    for (const auto& e : prefs().All())
        if (e.key == game::KEY_SWORD_LENGTH) {
            found = true;
            EXPECT_EQ(e.type, engine::SaveStore::Type::Float);
            EXPECT_EQ(e.f, 3.f);
        }
    EXPECT_TRUE(found);
    player().ResetChar();
    // Reading the value back closes the circle: the reset takes the length from the saved key.
    EXPECT_EQ(player().swordLength, 3.f);
}

TEST_F(ShopTest, ASavedIndexBeyondTheCatalogueShowsTheStartingItem) {
    Open([](engine::SaveStore& p) {
        // The fixture has items 0 to 2, so 7 lies above the range and -2 below it; both must fall
        // back to item 0.
        p.SetInt("EQActiveSword", 7);
        p.SetInt("EQActiveArmor", -2);
    });
    EXPECT_EQ(player().SpritesOn("Weapon"), Strings{"Sword0"});
    EXPECT_EQ(player().SpritesOn("Torso"), (Strings{"Fig/Torso", "Armor0/Torso"}));
    ShowCategory("Sword");
    shop().NextEquip();
    // Browsing also starts from the fallback item: the next one is sword 1 at 40, not a position
    // counted on from 7.
    EXPECT_EQ(text("BUYText"), "40");
}

}  // namespace
