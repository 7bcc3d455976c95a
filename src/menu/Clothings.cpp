/*
 * Runs the equipment shop: the player browses four categories, sees each item on the hero, and
 * buys or equips it. Stepping or switching category moves an active index, after which the
 * preview, the action label and the card follow it. Two labels also carry state: the category
 * label tells which category is open, and the action label holds the price or status that a tap
 * reads back. The active indexes are only what is being looked at; Equip writes the choice to the
 * save store. Start must come first, as it builds the armors and loads the equipped indexes.
 */
#include "menu/Clothings.h"

#include <string_view>

#include "character/Character.h"
#include "character/CharacterNames.h"
#include "level/LevelNames.h"
#include "menu/ShopNames.h"
#include "platform/base/Numbers.h"
#include "platform/core/Content.h"
#include "platform/core/GameObject.h"
#include "platform/core/Runtime.h"
#include "platform/sprites/Sprite.h"
#include "platform/store/SaveStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "state/Keys.h"

namespace game {

namespace {

using engine::CharacterRig;

constexpr int CATEGORY_COUNT = 4;

// What differs between the categories beyond their arrays, in the order of Category.
struct CategoryNames {
    const char* label;
    const char* statText;
    const char* statPrefix;
    const char* ownedKey;     // + item
    const char* equippedKey;  // index of the equipped item
    const char* statKey;      // the equipped item's bonus
};
// Rows are picked by the category's number, so their order must match Category. It is also the
// order in which SwitchEquipSelecter goes round.
constexpr CategoryNames CATEGORIES[CATEGORY_COUNT] = {
    {SHOP_ARMOR, OBJ_HP_TEXT, SHOP_PREFIX_HP, KEY_EQ_ARMOR, KEY_EQ_ACTIVE_ARMOR, KEY_HP_EQUIP},
    {SHOP_SWORD, OBJ_ATK_TEXT, SHOP_PREFIX_ATK, KEY_EQ_SWORD, KEY_EQ_ACTIVE_SWORD, KEY_ATK_EQUIP},
    {SHOP_SHIELD, OBJ_DEF_TEXT, SHOP_PREFIX_DEF, KEY_EQ_SHIELD, KEY_EQ_ACTIVE_SHIELD, KEY_DEF_EQUIP},
    {SHOP_HELMET, OBJ_MP_TEXT, SHOP_PREFIX_MP, KEY_EQ_HELMET, KEY_EQ_ACTIVE_HELMET, KEY_MP_EQUIP},
};

template <class E>
E At(const std::vector<E>& items, int i) {
    // An index outside the list gives an empty value, such as 0 or an empty sprite name, so stat
    // or sprite lists of uneven length do no harm to the reader.
    return i >= 0 && static_cast<std::size_t>(i) < items.size() ? items[static_cast<std::size_t>(i)] : E{};
}

// A shown integer; a stat line may write its bonus with a sign ("+15").
bool ParseInt(std::string_view text, int& out) {
    const auto sign = text.find_first_not_of(" \t\n");
    // Drops everything up to and including the plus: " +15" is parsed as "15".
    if (sign != std::string_view::npos && text[sign] == '+') text.remove_prefix(sign + 1);
    return engine::IntFromShownText(text, out);
}

std::string WithoutAll(std::string text, std::string_view part) {
    // An empty part would be found at every position and erase nothing, so the loop would never
    // end.
    if (part.empty()) return text;
    // The search goes on from the same position, because the text behind the erased part has moved
    // up to it.
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at))
        text.erase(at, part.size());
    return text;
}

}  // namespace

void Clothings::Reflect(engine::TypeBuilder<Clothings>& b) {
    using engine::Access;
    using engine::FieldKind;
    // Start sets the fields marked this way: the armors from their atlases and the active indexes
    // from the save store.
    constexpr Access code = Access::CodeOwned;
    b.Field("swords", &Clothings::swords, FieldKind::Sprite)
        .Field("swordsTrails", &Clothings::swordsTrails, FieldKind::Sprite)
        .Field("swordLength", &Clothings::swordLength)
        .Field("atk", &Clothings::atk)
        .Field("priceSwords", &Clothings::priceSwords)
        .Field("activeSword", &Clothings::activeSword, code)
        .Field("shields", &Clothings::shields, FieldKind::Sprite)
        .Field("def", &Clothings::def)
        .Field("priceShields", &Clothings::priceShields)
        .Field("activeShield", &Clothings::activeShield, code)
        .Field("armorsAtlas", &Clothings::armorsAtlas, FieldKind::Atlas)
        .Field("armors", &Clothings::armors, code)
        .Field("hp", &Clothings::hp)
        .Field("priceArmors", &Clothings::priceArmors)
        .Field("activeArmor", &Clothings::activeArmor, code)
        .Field("helmets", &Clothings::helmets, FieldKind::Sprite)
        .Field("mp", &Clothings::mp)
        .Field("priceHelmets", &Clothings::priceHelmets)
        .Field("activeHelmet", &Clothings::activeHelmet, code)
        .Field("buyEffect", &Clothings::buyEffect)
        .Field("card", &Clothings::card);
    b.Op("PrevEquip", &Clothings::PrevEquip)
        .Op("NextEquip", &Clothings::NextEquip)
        .Op("PrevSword", &Clothings::PrevSword)
        .Op("NextSword", &Clothings::NextSword)
        .Op("PrevShield", &Clothings::PrevShield)
        .Op("NextShield", &Clothings::NextShield)
        .Op("PrevArmor", &Clothings::PrevArmor)
        .Op("NextArmor", &Clothings::NextArmor)
        .Op("PrevHelmet", &Clothings::PrevHelmet)
        .Op("NextHelmet", &Clothings::NextHelmet)
        .Op("SwitchEquipSelecter", &Clothings::SwitchEquipSelecter)
        .Op("BuyOrEquip", &Clothings::BuyOrEquip);
}

// ---------------------------------------------------------------- shop start

void Clothings::Start() {
    const engine::SpriteLibrary& library = runtime().content().sprites();
    armors.clear();
    armors.reserve(armorsAtlas.size());
    for (const std::string& name : armorsAtlas) {
        const engine::SpriteAtlas* atlas = library.FindAtlas(name);
        // An atlas that is not found still gets an entry, so that armor indexes keep matching
        // armorsAtlas, hp and priceArmors.
        Armor armor(atlas ? atlas->spriteCount() : 0);
        if (atlas) armor.sprites = atlas->GetSprites();
        armors.push_back(std::move(armor));
    }
    for (Category c : {Category::Armor, Category::Helmet, Category::Shield, Category::Sword})
        ActiveOf(c) = EquippedIndex(c);
    // Must come before the preview below, which hands these names to the rig.
    RemoveCloneSuffix(activeArmor);
    for (Category c : {Category::Sword, Category::Armor, Category::Shield, Category::Helmet}) Preview(c);
    // Every category opens on its equipped item.
    ShowActionLabel(SHOP_EQUIPPED);
    Category c;
    if (engine::Text* label = TextOf(OBJ_EQUIP_TEXT); label && CategoryNamed(label->text, c)) ShowCard(c);
}

// ---------------------------------------------------------------- browsing

void Clothings::PrevEquip() {
    StepShownCategory(-1);
}

void Clothings::NextEquip() {
    StepShownCategory(+1);
}

void Clothings::StepShownCategory(int direction) {
    Category c;
    // The open category is read from the label's text; a text that names none makes the step do
    // nothing.
    if (engine::Text* label = TextOf(OBJ_EQUIP_TEXT); label && CategoryNamed(label->text, c))
        Step(c, direction);
}

void Clothings::PrevSword() {
    Step(Category::Sword, -1);
}
void Clothings::NextSword() {
    Step(Category::Sword, +1);
}
void Clothings::PrevShield() {
    Step(Category::Shield, -1);
}
void Clothings::NextShield() {
    Step(Category::Shield, +1);
}
void Clothings::PrevArmor() {
    Step(Category::Armor, -1);
}
void Clothings::NextArmor() {
    Step(Category::Armor, +1);
}
void Clothings::PrevHelmet() {
    Step(Category::Helmet, -1);
}
void Clothings::NextHelmet() {
    Step(Category::Helmet, +1);
}

void Clothings::Step(Category c, int direction) {
    const int count = CountOf(c);
    if (count <= 0) return;
    const CategoryNames& names = CATEGORIES[static_cast<int>(c)];
    // A reference to the member itself, so the new index is what Preview and ShowCard read further
    // down.
    int& active = ActiveOf(c);
    // Read before the index moves, as the stat line needs both the old and the new bonus.
    const int old = At(StatsOf(c), active);
    // Adding count keeps the remainder from going negative: with 5 items, stepping back from 0
    // gives -1, then 4, and stepping on from 4 gives 0.
    active = ((active + direction) % count + count) % count;
    const int now = At(StatsOf(c), active);
    if (c == Category::Armor) RemoveCloneSuffix(active);
    Preview(c);

    const bool owned = Owned(c, active);
    // An item not yet owned shows its bare price, which Buy parses again when tapped.
    ShowActionLabel(!owned                       ? std::to_string(At(PricesOf(c), active))
                    : active == EquippedIndex(c) ? std::string(SHOP_EQUIPPED)
                                                 : std::string(SHOP_EQUIP));
    // The shown total moves by the difference between the two items.
    if (engine::Text* stat = TextOf(names.statText)) {
        int total = 0;
        // With a total of 120, going from a bonus of 10 to one of 25 writes 135 behind the prefix.
        // A line that holds no number is left alone.
        if (ParseInt(WithoutAll(stat->text, names.statPrefix), total))
            stat->text = names.statPrefix + std::to_string(total + now - old);
    }
    ShowCard(c);
}

void Clothings::SwitchEquipSelecter() {
    engine::Text* label = TextOf(OBJ_EQUIP_TEXT);
    const std::string current = label ? label->text : std::string();
    // Back to the equipped stats and texts: the browsing deltas vanish.
    if (Character* player = Player()) player->ResetChar();
    Category c;
    if (CategoryNamed(current, c)) {
        // Puts the category being left back on its equipped item, so a piece that was only tried
        // on does not stay on the hero.
        ShowEquipped(c);
        // The last category wraps to the first: (3 + 1) % 4 is 0.
        label->text = CATEGORIES[(static_cast<int>(c) + 1) % CATEGORY_COUNT].label;
    }
    // The next category shows its equipped item.
    ShowActionLabel(SHOP_EQUIPPED);
    // The label is matched a second time so that c becomes the category just opened, not the one
    // left.
    if (CategoryNamed(label ? label->text : std::string(), c)) ShowCard(c);
}

void Clothings::ShowCard(Category c) {
    if (!card) return;
    const int i = ActiveOf(c);
    std::string sprite;
    switch (c) {
        case Category::Sword:
            sprite = At(swords, i);
            break;
        case Category::Shield:
            sprite = At(shields, i);
            break;
        case Category::Armor:
            // The torso stands for the armor.
            if (i < static_cast<int>(armors.size()) && !armors[static_cast<std::size_t>(i)].sprites.empty())
                sprite = armors[static_cast<std::size_t>(i)].sprites.front();
            break;
        case Category::Helmet:
            sprite = At(helmets, i);
            break;
    }
    const std::vector<int>& stats = StatsOf(c);
    // The card also gets the difference to the equipped item: browsing a bonus of 25 with 10
    // equipped passes 15, and the equipped item itself passes 0.
    card->Show(sprite, !Owned(c, i), TextOf(CATEGORIES[static_cast<int>(c)].statText),
               At(stats, i) - At(stats, EquippedIndex(c)));
}

bool Clothings::Owned(Category c, int item) const {
    // Item 0 is owned without any saved entry, which fits EquippedIndex falling back to it.
    return item == 0 ||
           runtime().prefs().GetInt(KeyForItem(CATEGORIES[static_cast<int>(c)].ownedKey, item)) != 0;
}

// BuyOrEquip acts on this text, so it must be one of the two status words or a plain price.
void Clothings::ShowActionLabel(const std::string& label) {
    engine::Text* buy = TextOf(OBJ_BUY_TEXT);
    if (!buy) return;
    buy->text = label;
    // The equipped item's button reads so and takes no taps.
    if (engine::GameObject* up = buy->gameObject().parent())
        if (auto* button = up->GetComponent<engine::Button>()) button->interactable = label != SHOP_EQUIPPED;
}

void Clothings::ShowEquipped(Category c) {
    ActiveOf(c) = EquippedIndex(c);
    if (c == Category::Armor) RemoveCloneSuffix(activeArmor);
    Preview(c);
}

void Clothings::Preview(Category c) {
    Character* player = Player();
    if (!player) return;
    switch (c) {
        case Category::Sword:
            player->EquipMeleeWeapon(At(swords, activeSword), At(swordsTrails, activeSword), false);
            break;
        case Category::Shield:
            player->SetWeaponType(CharacterRig::MELEE_1H);
            player->SetShield(At(shields, activeShield));
            player->Initialize();
            break;
        // The index is never negative, as EquippedIndex and Step keep it from 0 up. An index past
        // the end, as with no armors at all, passes an empty sprite list.
        case Category::Armor:
            player->SetArmor(activeArmor < static_cast<int>(armors.size()) ? armors[activeArmor].sprites
                                                                           : std::vector<std::string>{});
            player->Initialize();
            break;
        case Category::Helmet:
            player->SetHelmet(At(helmets, activeHelmet));
            player->Initialize();
            break;
    }
}

void Clothings::RemoveCloneSuffix(int armor) {
    // The rig matches armor sprites to body parts by name.
    if (armor < 0 || armor >= static_cast<int>(armors.size())) return;
    // The cleaned names replace the stored ones, so later previews of this armor use them as well.
    for (std::string& sprite : armors[static_cast<std::size_t>(armor)].sprites)
        sprite = engine::WithoutCloneSuffix(sprite);
}

// ---------------------------------------------------------------- buying and equipping

void Clothings::BuyOrEquip() {
    engine::Text* buy = TextOf(OBJ_BUY_TEXT);
    // The label chooses the action: the equip word equips, the equipped word does nothing, and
    // other text goes to Buy, which gives up unless it can read a number.
    if (buy && buy->text == SHOP_EQUIP)
        Equip();
    else if (!buy || buy->text != SHOP_EQUIPPED)
        Buy();
}

void Clothings::Buy() {
    engine::Text* buy = TextOf(OBJ_BUY_TEXT);
    int price = 0;
    // The label is the only record of the price; without a number in it there is nothing to buy.
    if (!buy || !ParseInt(buy->text, price)) return;
    engine::SaveStore& prefs = runtime().prefs();
    int money = prefs.GetInt(KEY_MONEY);
    // Having exactly the price is enough: 100 coins buy an item for 100 and leave 0. A refusal
    // changes neither the money nor the equipment.
    if (money < price) {
        if (card) card->Refuse();
        return;
    }
    money -= price;
    prefs.SetInt(KEY_MONEY, money);
    if (engine::Text* shown = TextOf(OBJ_MONEY_TEXT)) shown->text = std::to_string(money);
    if (buyEffect) runtime().Instantiate(*buyEffect);
    // Equip also records the item as owned, so the purchase needs no separate write for that.
    Equip();
}

void Clothings::Equip() {
    engine::Text* label = TextOf(OBJ_EQUIP_TEXT);
    Category c;
    if (!label || !CategoryNamed(label->text, c)) return;
    const CategoryNames& names = CATEGORIES[static_cast<int>(c)];
    const int i = ActiveOf(c);
    engine::SaveStore& prefs = runtime().prefs();
    // The index, the ownership and the bonus are written together; for an item already owned the
    // second write just repeats the 1.
    prefs.SetInt(names.equippedKey, i);
    prefs.SetInt(KeyForItem(names.ownedKey, i), 1);
    prefs.SetInt(names.statKey, At(StatsOf(c), i));
    // Swords alone also save a length, taken from the list that runs parallel to them.
    if (c == Category::Sword) prefs.SetFloat(KEY_SWORD_LENGTH, At(swordLength, i));
    ShowActionLabel(SHOP_EQUIPPED);
    // Comes after the writes, so the card sees the item as owned and its difference to the
    // equipped one as 0.
    ShowCard(c);
}

// ---------------------------------------------------------------- helpers

int Clothings::EquippedIndex(Category c) const {
    // A saved index the catalogue no longer has falls back to the starting item.
    const int saved = runtime().prefs().GetInt(CATEGORIES[static_cast<int>(c)].equippedKey);
    // With 5 items a saved 7 gives 0. An empty category gives 0 too, which At then answers with an
    // empty value.
    return saved >= 0 && saved < CountOf(c) ? saved : 0;
}

bool Clothings::CategoryNamed(const std::string& label, Category& out) const {
    // Labels must match exactly. Without a match out is left unset, so callers use it only after a
    // true result.
    for (int k = 0; k < CATEGORY_COUNT; ++k)
        if (label == CATEGORIES[k].label) {
            out = static_cast<Category>(k);
            return true;
        }
    return false;
}

// Returns the member by reference because Start, Step and ShowEquipped assign through it.
int& Clothings::ActiveOf(Category c) {
    switch (c) {
        case Category::Sword:
            return activeSword;
        case Category::Shield:
            return activeShield;
        case Category::Armor:
            return activeArmor;
        case Category::Helmet:
            break;
    }
    return activeHelmet;
}

int Clothings::CountOf(Category c) const {
    switch (c) {
        case Category::Sword:
            return static_cast<int>(swords.size());
        case Category::Shield:
            return static_cast<int>(shields.size());
        case Category::Armor:
            // Counted by atlas names, the list that Start builds armors from, one entry each.
            return static_cast<int>(armorsAtlas.size());
        case Category::Helmet:
            break;
    }
    // Helmet leaves the switch by break and ends here, which gives the function a return on every
    // path.
    return static_cast<int>(helmets.size());
}

// Each list is indexed like its category's items, and the bonus feeds the stat line named in the
// same row of CATEGORIES.
const std::vector<int>& Clothings::StatsOf(Category c) const {
    switch (c) {
        case Category::Sword:
            return atk;
        case Category::Shield:
            return def;
        case Category::Armor:
            return hp;
        case Category::Helmet:
            break;
    }
    return mp;
}

const std::vector<int>& Clothings::PricesOf(Category c) const {
    switch (c) {
        case Category::Sword:
            return priceSwords;
        case Category::Shield:
            return priceShields;
        case Category::Armor:
            return priceArmors;
        case Category::Helmet:
            break;
    }
    return priceHelmets;
}

Character* Clothings::Player() const {
    // Looked up by name on each call and null when absent, so callers check the result first.
    engine::GameObject* player = runtime().Find(OBJ_PLAYER);
    return player ? player->GetComponent<Character>() : nullptr;
}

engine::Text* Clothings::TextOf(const char* object) const {
    engine::GameObject* o = runtime().Find(object);
    // Null both when the object is not found and when it carries no text.
    return o ? o->GetComponent<engine::Text>() : nullptr;
}

}  // namespace game
