/*
 * Fills the shop card's widgets from what the caller passes in. Show resets what the previous item
 * left behind, the refusal message and the stat change, before it writes the new change; Refuse
 * then puts its message on the card until the next Show. Widgets that are not set are skipped.
 */
#include "menu/ShopCard.h"

#include <cctype>

#include "platform/core/GameObject.h"
#include "platform/sprites/Sprite.h"
#include "platform/ui/AudioSource.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace game {

void ShopCard::Reflect(engine::TypeBuilder<ShopCard>& b) {
    b.Field("itemName", &ShopCard::itemName)
        .Field("picture", &ShopCard::picture)
        .Field("coinIcon", &ShopCard::coinIcon)
        .Field("buyCaption", &ShopCard::buyCaption)
        .Field("message", &ShopCard::message)
        .Field("notEnoughCoins", &ShopCard::notEnoughCoins)
        .Field("refusalSound", &ShopCard::refusalSound)
        .Field("gainColor", &ShopCard::gainColor)
        .Field("lossColor", &ShopCard::lossColor);
}

std::string ShopCard::ItemName(const std::string& sprite) {
    std::string base = engine::WithoutCloneSuffix(sprite);
    // An armor's picture is one of its parts ("Armors/Plate/Torso"): the armor is the folder.
    if (const auto slash = base.find('/'); slash != std::string::npos) {
        // The first cut drops the category, the second whatever follows the next slash.
        // "Armors/Plate/Torso" becomes "Plate"; "Swords/KnightSword" has no second slash and stays
        // "KnightSword".
        base = base.substr(slash + 1);
        base = base.substr(0, base.find('/'));
    }
    std::string name;
    for (std::size_t i = 0; i < base.size(); ++i) {
        const auto c = static_cast<unsigned char>(base[i]);
        // A space goes only between a lower-case letter and a capital, so a run of capitals stays
        // together. The casts matter because the cctype functions are undefined for negative char
        // values.
        if (i > 0 && std::isupper(c) && std::islower(static_cast<unsigned char>(base[i - 1]))) name += ' ';
        name += base[i];
    }
    return name;
}

void ShopCard::Show(const std::string& sprite, bool priced, engine::Text* stat, int delta) {
    if (itemName) itemName->text = ItemName(sprite);
    if (picture) picture->sprite = engine::WithoutCloneSuffix(sprite);
    if (coinIcon) coinIcon->SetActive(priced);
    if (buyCaption) buyCaption->SetActive(priced);
    if (message) message->text.clear();
    // The old change may sit under another category's stat text, so it is cleared through the
    // remembered reference before that is replaced.
    if (_shownDelta) _shownDelta->text.clear();
    _shownDelta = {};
    engine::GameObject* line = stat ? stat->gameObject().Child(0) : nullptr;
    if (auto* shown = line ? line->GetComponent<engine::Text>() : nullptr) {
        // to_string brings the minus sign but no plus: 3 shows as "+3", -2 as "-2", and 0 leaves
        // the line empty.
        shown->text = delta == 0 ? std::string() : (delta > 0 ? "+" : "") + std::to_string(delta);
        shown->color = delta > 0 ? gainColor : lossColor;
        _shownDelta = engine::CompRef<engine::Text>(line->ref(), shown);
    }
}

void ShopCard::Refuse() {
    if (message) message->text = notEnoughCoins;
    if (refusalSound) refusalSound->Play();
}

}  // namespace game
