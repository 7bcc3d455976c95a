/*
 * Buys in the menu's shop through clicks sent to the input stream, and knows the shop only by the
 * texts it reads back from the screen. A visit opens the window, buys potions and items, and taps
 * back. Every number comes through Shown, where -1 means it could not be read. Nothing is
 * remembered between steps but the running count of purchases.
 */
#include "app/bot/Shopper.h"

#include <string>

#include "app/session/InputStream.h"
#include "app/text/NumberText.h"
#include "character/CharacterNames.h"
#include "menu/ShopNames.h"
#include "platform/core/GameObject.h"
#include "platform/core/Runtime.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"

namespace game {

using engine::GameObject;

namespace {

// The shop window's controls and texts as its content names them.
constexpr const char* SHOP_OPEN = "ShopButton";
constexpr const char* SHOP_BACK = "BackButton";
constexpr const char* SHOP_MONEY = OBJ_MONEY_TEXT;
constexpr const char* SHOP_CATEGORY = OBJ_EQUIP_TEXT;
constexpr const char* SHOP_CATEGORY_NEXT = "CategoryButton";
constexpr const char* SHOP_ITEM_NEXT = "NextButton";
constexpr const char* SHOP_ACTION = "BuyButton";
constexpr const char* SHOP_ACTION_LABEL = OBJ_BUY_TEXT;
constexpr const char* SHOP_EQUIP_LABEL = SHOP_EQUIP;
constexpr const char* SHOP_EQUIPPED_LABEL = SHOP_EQUIPPED;
constexpr const char* POTION_HEALTH = "H";
constexpr const char* POTION_MANA = "M";
constexpr int CATEGORIES = 4;
constexpr int MOST_ITEMS = 16;  // browsing stops after this many, in case a category never wraps

// The stat line of each category, by the category's label.
struct StatLine {
    const char* category;
    const char* object;
    const char* prefix;
};
constexpr StatLine STAT_LINES[] = {{SHOP_ARMOR, OBJ_HP_TEXT, SHOP_PREFIX_HP},
                                   {SHOP_SWORD, OBJ_ATK_TEXT, SHOP_PREFIX_ATK},
                                   {SHOP_SHIELD, OBJ_DEF_TEXT, SHOP_PREFIX_DEF},
                                   {SHOP_HELMET, OBJ_MP_TEXT, SHOP_PREFIX_MP}};

// Takes the object's own text, or else that of its first child, such as a button's label. A
// missing object and an empty text both give an empty string.
std::string TextOf(engine::Runtime& rt, const std::string& name) {
    GameObject* o = rt.Find(name);
    if (!o) return {};
    const auto* t = o->GetComponent<engine::Text>();
    if (!t && o->Child(0)) t = o->Child(0)->GetComponent<engine::Text>();
    return t ? t->text : std::string();
}

}  // namespace

bool Shopper::Tap(const std::string& control) {
    return _stream.Apply({InputEvent::Kind::Click, control, {}}) == InputResult::Done;
}

// The text must start with the prefix, and the number is read from what follows. The default empty
// prefix matches any text, which suits plain numbers like the coin total.
int Shopper::Shown(const std::string& object, const std::string& prefix) const {
    std::string text = TextOf(_stream.runtime(), object);
    if (text.rfind(prefix, 0) != 0) return -1;
    return ShownNumber(text.substr(prefix.size()), -1);
}

bool Shopper::Visit() {
    // A readable coin total shows that the window is up. Back is tapped on failure too, so a
    // window that did open is not left there.
    if (!Tap(SHOP_OPEN) || Shown(SHOP_MONEY) < 0) {
        Tap(SHOP_BACK);
        return false;
    }
    Buy();
    Tap(SHOP_BACK);
    return true;
}

void Shopper::Buy() {
    BuyPotions(POTION_HEALTH, 2);
    for (int c = 0; c < CATEGORIES; ++c) {
        BuyBestItem();
        Tap(SHOP_CATEGORY_NEXT);
    }
    // The health target rises from 2 to 4 only here, so items have first call on the coins.
    BuyPotions(POTION_HEALTH, 4);
    BuyPotions(POTION_MANA, 2);
}

void Shopper::BuyPotions(const char* kind, int upTo) {
    const std::string icon = std::string(kind) + "Potion", button = std::string(kind) + "Button";
    for (int i = 0; i < upTo; ++i) {
        // Read anew on each pass, since a sale changes them. With one potion and upTo 2, the first
        // pass buys and the second reads 2 and returns.
        const int count = Shown(icon), price = Shown(button), money = Shown(SHOP_MONEY);
        if (count < 0 || count >= upTo || price < 0 || money < price) return;
        // An unchanged count means no sale took place, so the loop ends without counting one.
        if (!Tap(button) || Shown(icon) == count) return;
        ++_bought;
    }
}

void Shopper::BuyBestItem() {
    const std::string category = TextOf(_stream.runtime(), SHOP_CATEGORY);
    const StatLine* line = nullptr;
    for (const StatLine& l : STAT_LINES)
        if (category == l.category) line = &l;
    if (!line) return;
    const int money = Shown(SHOP_MONEY);
    // The item showing before the first step is taken as the equipped one, and its stat is the
    // mark to beat.
    const int equipped = Shown(line->object, line->prefix);
    // Step once round the category, remembering the best affordable item that is an upgrade.
    int best = 0, bestStat = equipped;
    bool round = false;
    for (int k = 1; k <= MOST_ITEMS && !round; ++k) {
        if (!Tap(SHOP_ITEM_NEXT)) return;
        const std::string label = TextOf(_stream.runtime(), SHOP_ACTION_LABEL);
        const int stat = Shown(line->object, line->prefix);
        round = label == SHOP_EQUIPPED_LABEL;  // back at the equipped item
        if (round) break;
        const int price = ShownNumber(label, -1);
        const bool owned = label == SHOP_EQUIP_LABEL;
        // Strictly greater, so ties keep the earlier item: from an equipped 10, affordable items
        // of 12, 15 and 15 leave best at 2.
        if ((owned || (price >= 0 && price <= money)) && stat > bestStat) {
            best = k;
            bestStat = stat;
        }
    }
    // Without a full round the position is unknown, and counting steps from it could reach the
    // wrong item.
    if (best == 0 || !round) return;
    // From the equipped item, where the round ended, step on to the chosen one and take it.
    for (int k = 0; k < best; ++k) Tap(SHOP_ITEM_NEXT);
    // Equipping an item already owned adds to the count as well.
    if (Tap(SHOP_ACTION)) ++_bought;
}

}  // namespace game
