#pragma once

#include <string>
#include <vector>

#include "menu/Armor.h"
#include "menu/ShopCard.h"
#include "platform/core/Component.h"
#include "platform/core/Reflection.h"

namespace engine {
class Template;
class Text;
}  // namespace engine

namespace game {

class Character;

// The equipment shop of the menu's shop window: four categories of items to browse on the
// preview character "Player", buy with coins and equip. Part of its state lives in the window's
// texts ("EQUIPText", "BUYText", the stat texts) and is read back from them.
class Clothings : public engine::Component {
public:
    static constexpr const char* TypeName = "Clothings";
    static void Reflect(engine::TypeBuilder<Clothings>& b);

    void Start() override;

    void PrevEquip();
    void NextEquip();
    void PrevSword();
    void NextSword();
    void PrevShield();
    void NextShield();
    void PrevArmor();
    void NextArmor();
    void PrevHelmet();
    void NextHelmet();
    void SwitchEquipSelecter();
    void BuyOrEquip();

    std::vector<std::string> swords;
    std::vector<std::string> swordsTrails;
    std::vector<float> swordLength;
    std::vector<int> atk;
    std::vector<int> priceSwords;

private:
    int activeSword = 0;

public:
    std::vector<std::string> shields;
    std::vector<int> def;
    std::vector<int> priceShields;

private:
    int activeShield = 0;

public:
    std::vector<std::string> armorsAtlas;
    std::vector<Armor> armors;
    std::vector<int> hp;
    std::vector<int> priceArmors;

private:
    int activeArmor = 0;

public:
    std::vector<std::string> helmets;
    std::vector<int> mp;
    std::vector<int> priceHelmets;

private:
    int activeHelmet = 0;

public:
    const engine::Template* buyEffect = nullptr;
    // Shows the item on a card; the shop works without one.
    engine::CompRef<ShopCard> card;

private:
    // In the order "SwitchEquipSelecter" cycles through them.
    enum class Category { Armor, Sword, Shield, Helmet };

    void Buy();
    void Equip();

    void StepShownCategory(int direction);
    void Step(Category category, int direction);
    void ShowEquipped(Category category);
    void Preview(Category category);
    void ShowActionLabel(const std::string& label);
    void ShowCard(Category category);
    bool Owned(Category category, int item) const;
    void RemoveCloneSuffix(int armor);
    int EquippedIndex(Category category) const;
    bool CategoryNamed(const std::string& label, Category& out) const;
    int& ActiveOf(Category category);
    int CountOf(Category category) const;
    const std::vector<int>& StatsOf(Category category) const;
    const std::vector<int>& PricesOf(Category category) const;
    Character* Player() const;
    engine::Text* TextOf(const char* object) const;
};

}  // namespace game
