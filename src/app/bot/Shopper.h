#pragma once

#include <string>

namespace engine {
class Runtime;
}

namespace game {

class InputStream;

// The bot in the menu's shop, between stages: it reads the coin total, the prices and the stat
// line off the shop window and buys with the window's buttons only. First a health potion
// while it has fewer than two, then in every category the best item it can afford that raises
// the category's stat, then potions with what is left.
class Shopper {
public:
    explicit Shopper(InputStream& stream) : _stream(stream) {}

    // Opens the shop, buys, and goes back to the menu's first window. False when the menu has no
    // shop to open (nothing is bought then).
    bool Visit();
    // The buying alone, in a shop window that is open.
    void Buy();
    int bought() const { return _bought; }

private:
    bool Tap(const std::string& control);
    int Shown(const std::string& object, const std::string& prefix = {}) const;
    void BuyPotions(const char* kind, int upTo);
    void BuyBestItem();

    InputStream& _stream;
    int _bought = 0;
};

}  // namespace game
