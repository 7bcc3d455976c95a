#pragma once

#include <string>

#include "platform/base/Math.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Reflection.h"

namespace engine {
class AudioSource;
class Image;
class Text;
}  // namespace engine

namespace game {

// The card of the item the shop shows: its name, its picture, the coin and "Buy" caption beside a
// price, the change of the stat line in colour, and a word when the coins do not suffice. It only
// shows; the shop decides.
class ShopCard : public engine::Component {
public:
    static constexpr const char* TypeName = "ShopCard";
    static void Reflect(engine::TypeBuilder<ShopCard>& b);

    // sprite: the item's sprite (or an atlas sprite) by its library name; priced: the button shows
    // a price; stat: the stat text of the category, whose first child shows the change by delta.
    void Show(const std::string& sprite, bool priced, engine::Text* stat, int delta);
    // Too few coins for the shown price.
    void Refuse();

    // A sprite name as a player reads it: "Swords/KnightSword" is "Knight Sword".
    static std::string ItemName(const std::string& sprite);

    engine::CompRef<engine::Text> itemName;
    engine::CompRef<engine::Image> picture;
    engine::ObjectRef coinIcon;
    engine::ObjectRef buyCaption;
    engine::CompRef<engine::Text> message;
    std::string notEnoughCoins = "Not enough coins";
    engine::CompRef<engine::AudioSource> refusalSound;
    engine::Color gainColor{0.4f, 0.9f, 0.45f, 1.f};
    engine::Color lossColor{0.95f, 0.4f, 0.35f, 1.f};

private:
    // The change shown now, cleared when another category or item shows.
    engine::CompRef<engine::Text> _shownDelta;
};

}  // namespace game
