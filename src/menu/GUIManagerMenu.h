#pragma once

#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Reflection.h"

namespace engine {
class Button;
class GameObject;
class Runtime;
class Template;
class Text;
}  // namespace engine

namespace game {

class connPHP;

// The main menu on "MenuManager": remembers the chosen mode and enemy kind, shows one of the
// menu's windows at a time with the locks and records of the saved progress, sets the number of
// portals, sells potions, starts the tutorial and uploads the coin total when the menu opens.
class GUIManagerMenu : public engine::Component {
public:
    static constexpr const char* TypeName = "GUIManagerMenu";
    static void Reflect(engine::TypeBuilder<GUIManagerMenu>& b);

    // The menu start.
    void Start() override;

    void StartTutorial();
    int getEnemyType() const { return selectedEnemyType; }
    int getGameMode() const { return mode; }
    void SelectEnemyType(int type);
    void SelectGameMode(int gm);
    void ChangeNumberOfPortals(int change);
    void ShowWindow(int win);
    void BuyPotion(const std::string& pot);
    int getPotionPrice() const { return potionCost; }
    // The free pair of potions for a watched rewarded video: the request, and its payment.
    void CheckGetFreePotions();
    void GetFreePotions();
    // The payment itself, also where the menu is not: a reward watched in another scene is paid
    // into the potion icons that scene shows, else into the saved counts.
    static void PayFreePotions(engine::Runtime& rt);

private:
    int mode = 0;

public:
    int NumberOfEnemyTypes = 4;

private:
    int selectedEnemyType = 0;

public:
    std::vector<engine::CompRef<engine::Button>> stages;
    engine::CompRef<engine::Text> level;

private:
    std::vector<int> highestStage;
    std::vector<int> highestLevel;

public:
    engine::CompRef<engine::Text> SkeletonsLevel;
    engine::CompRef<engine::Text> MummiesLevel;
    engine::CompRef<engine::Text> ZombiesLevel;
    engine::CompRef<engine::Text> WolvesLevel;
    engine::CompRef<engine::Text> tPortals;
    engine::ObjectRef bgPortals;

private:
    int portals = 1;
    std::vector<int> highestArcTower;
    std::vector<int> highestArcEndless;

public:
    std::vector<engine::ObjectRef> windows;
    int potionCost = 0;
    const engine::Template* adManagerTemplate = nullptr;
    const engine::Template* crossPromoTemplate = nullptr;

private:
    engine::CompRef<connPHP> dbh;

    void DBSaveHighscore();
    static void GetFreePotion(engine::Runtime& rt, const std::string& pot);
    // Copies the template under that name unless an object of the name exists already.
    void SpawnOnce(const char* name, const engine::Template* tmpl);
    // Switches off the overlay's image and its first child's when the lock key reads exactly 1.
    void OpenLock(const char* key, const char* overlay);
    void ShowKindRecords(const std::vector<int>& values, const char* separator);
    void ShowPortalChooser(bool visible);
    // One more potion on the icon and in the saved count; the buy button locks at four.
    static void AddPotion(engine::Runtime& rt, const std::string& pot, engine::GameObject* icon, int count);
};

}  // namespace game
