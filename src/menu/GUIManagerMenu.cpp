/*
 * Keeps the menu's state in members and the save store and turns it into visible windows, locks
 * and texts. Start loads the records per enemy kind; SelectEnemyType and SelectGameMode just store
 * a number, and ShowWindow combines it with those records, so a choice has to be made before its
 * window is opened. Potion prices and counts are read back from the texts on screen where these
 * can be read. Purchases and free potions meet in AddPotion, which writes the icon and the saved
 * count together.
 */
#include "menu/GUIManagerMenu.h"

#include <optional>
#include <string_view>

#include "ads/UniAdNew.h"
#include "character/CharacterNames.h"
#include "level/LevelNames.h"
#include "menu/MenuNames.h"
#include "online/DSGVO.h"
#include "online/connPHP.h"
#include "platform/base/Numbers.h"
#include "platform/core/Content.h"
#include "platform/core/GameObject.h"
#include "platform/core/Runtime.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "state/Constants.h"
#include "state/Keys.h"

namespace game {

namespace {

using engine::GameObject;

// At most this many potions of a kind are sold.
constexpr int POTIONS_MAX = 4;
constexpr int PORTALS_MIN = 1;
constexpr int PORTALS_MAX = 5;

// Passes null through, so the result of a failed lookup can be handed straight in and only the
// final pointer needs a check.
template <class T>
T* ComponentOf(const GameObject* object) {
    return object ? object->GetComponent<T>() : nullptr;
}

// Yields null for a missing object or text, which ParseShown then reports as no number.
engine::Text* FirstChildText(const GameObject* object) {
    return object ? ComponentOf<engine::Text>(object->Child(0)) : nullptr;
}

void Show(const engine::CompRef<engine::Text>& text, const std::string& value) {
    if (engine::Text* t = text.get()) t->text = value;
}

void SetActive(GameObject* object, bool active) {
    if (object) object->SetActive(active);
}

// A number shown in a UI text. A text that holds no integer is no number: a purchase is not
// made on a price or count that cannot be read.
std::optional<int> ParseShown(const engine::Text* text) {
    int value = 0;
    if (!text || !engine::IntFromShownText(text->text, value)) return std::nullopt;
    return value;
}

// The saved value of a per-kind key, written as 1 when it reads 0.
int AtLeastOne(engine::SaveStore& prefs, const std::string& key) {
    const int value = prefs.GetInt(key);
    if (value != 0) return value;
    // The 1 is stored as well as returned, so the save and the menu's copy agree.
    prefs.SetInt(key, 1);
    return 1;
}

}  // namespace

void GUIManagerMenu::Reflect(engine::TypeBuilder<GUIManagerMenu>& b) {
    using engine::Access;
    constexpr Access code = Access::CodeOwned;
    b.Field("mode", &GUIManagerMenu::mode, code)
        .Field("NumberOfEnemyTypes", &GUIManagerMenu::NumberOfEnemyTypes)
        .Field("selectedEnemyType", &GUIManagerMenu::selectedEnemyType, code)
        .Field("stages", &GUIManagerMenu::stages)
        .Field("level", &GUIManagerMenu::level)
        .Field("highestStage", &GUIManagerMenu::highestStage, code)
        .Field("highestLevel", &GUIManagerMenu::highestLevel, code)
        .Field("SkeletonsLevel", &GUIManagerMenu::SkeletonsLevel)
        .Field("MummiesLevel", &GUIManagerMenu::MummiesLevel)
        .Field("ZombiesLevel", &GUIManagerMenu::ZombiesLevel)
        .Field("WolvesLevel", &GUIManagerMenu::WolvesLevel)
        .Field("tPortals", &GUIManagerMenu::tPortals)
        .Field("bgPortals", &GUIManagerMenu::bgPortals)
        .Field("portals", &GUIManagerMenu::portals, code)
        .Field("highestArcTower", &GUIManagerMenu::highestArcTower, code)
        .Field("highestArcEndless", &GUIManagerMenu::highestArcEndless, code)
        .Field("windows", &GUIManagerMenu::windows)
        .Field("potionCost", &GUIManagerMenu::potionCost)
        .Field("adManagerTemplate", &GUIManagerMenu::adManagerTemplate)
        .Field("crossPromoTemplate", &GUIManagerMenu::crossPromoTemplate)
        .Field("dbh", &GUIManagerMenu::dbh, code);
    b.Op("StartTutorial", &GUIManagerMenu::StartTutorial)
        .Op("SelectEnemyType", &GUIManagerMenu::SelectEnemyType)
        .Op("SelectGameMode", &GUIManagerMenu::SelectGameMode)
        .Op("ChangeNumberOfPortals", &GUIManagerMenu::ChangeNumberOfPortals)
        .Op("ShowWindow", &GUIManagerMenu::ShowWindow)
        .Op("BuyPotion", &GUIManagerMenu::BuyPotion)
        .Op("CheckGetFreePotions", &GUIManagerMenu::CheckGetFreePotions)
        .Op("GetFreePotions", &GUIManagerMenu::GetFreePotions);
}

// ---------------------------------------------------------------- menu start

void GUIManagerMenu::Start() {
    engine::Runtime& rt = runtime();
    engine::SaveStore& prefs = rt.prefs();

    // Stays empty when the object or its component is not found; DBSaveHighscore then returns
    // before using it.
    dbh = engine::RefTo(ComponentOf<connPHP>(rt.Find(OBJ_DB_HANDLER)));

    SpawnOnce(OBJ_AD_MANAGER, adManagerTemplate);
    SpawnOnce(OBJ_CROSS_PROMO, crossPromoTemplate);

    // Consent first, then the name or the upload; the two checks are independent.
    DSGVO* account = ComponentOf<DSGVO>(rt.Find(OBJ_MENU_MANAGER));
    if (prefs.GetInt(KEY_SHOW_FIRST_POLICY) == 0 && account) account->ShowFirstPolicy();
    if (prefs.GetInt(KEY_USERNAME_IS_SET) != 0) {
        // An unreadable reply ends the upload, not the menu start: the progress below still shows.
        rt.Guard([this] { DBSaveHighscore(); });
    } else if (account) {
        account->ShowSetUsername();
    }

    if (prefs.GetInt(KEY_LOCK_ARC) == 1) SetActive(rt.Find(OBJ_ARC_LOCKED), false);
    if (prefs.GetInt(KEY_LOCK_ONLINE) == 1) SetActive(rt.Find(OBJ_ONLINE_LOCKED), false);

    portals = prefs.GetInt(KEY_NUMBER_OF_PORTALS);
    // A 0 counts as no choice saved yet; other values are taken over as read.
    if (portals == 0) {
        portals = 1;
        prefs.SetInt(KEY_NUMBER_OF_PORTALS, 1);
    }
    Show(tPortals, std::to_string(portals));

    // A count of zero or less gives no kinds. Casting a negative int straight to size_t would wrap
    // to a huge size for the vectors below.
    const std::size_t kinds = NumberOfEnemyTypes > 0 ? static_cast<std::size_t>(NumberOfEnemyTypes) : 0;
    highestStage.assign(kinds, 0);
    highestLevel.assign(kinds, 0);
    highestArcTower.assign(kinds, 0);
    highestArcEndless.assign(kinds, 0);
    for (std::size_t k = 0; k < kinds; ++k) {
        const int kind = static_cast<int>(k);
        highestStage[k] = AtLeastOne(prefs, KeyForKind(KEY_HIGHEST_STAGE, kind));
        highestLevel[k] = AtLeastOne(prefs, KeyForKind(KEY_HIGHEST_LEVEL, kind));
        highestArcTower[k] = AtLeastOne(prefs, KeyForKind(KEY_HIGHEST_ARC_TOWER_SHOW, kind));
        // A 0 stays 0 here and is shown as the record, unlike the three above, which start at 1.
        highestArcEndless[k] = prefs.GetInt(KeyForKind(KEY_HIGHEST_ARC_ENDLESS, kind));
    }
}

void GUIManagerMenu::SpawnOnce(const char* name, const engine::Template* tmpl) {
    engine::Runtime& rt = runtime();
    // One that survived an earlier visit to the menu is kept, active or not.
    if (!tmpl || rt.FindAny(name)) return;
    // The copy takes the name that the check above looks for, which is what prevents a second one
    // on the next visit.
    if (GameObject* copy = rt.Instantiate(*tmpl)) copy->SetName(name);
}

void GUIManagerMenu::DBSaveHighscore() {
    engine::Runtime& rt = runtime();
    engine::SaveStore& prefs = rt.prefs();
    // Start calls this for any nonzero flag, but only a value of exactly 1 goes on to the upload.
    if (prefs.GetInt(KEY_USERNAME_IS_SET) != 1 || !dbh) return;
    const std::string user = prefs.GetString(KEY_USRNM);
    const int id = dbh->getIDbyName(user);
    if (id == -1) return;
    // Any other id goes out as it is, the -2 of an unknown name included.
    const int result =
        dbh->UpdateHighscore(user, std::to_string(prefs.GetInt(KEY_MONEY)), std::to_string(id));
    rt.log().Write(result == 1 ? LOG_COINS_IN_DB_OK : LOG_COINS_IN_DB_ERROR);
}

// ---------------------------------------------------------------- choices

void GUIManagerMenu::StartTutorial() {
    // Set as the tutorial starts, before its scene is loaded, so the flag does not wait for the
    // player to finish.
    runtime().prefs().SetInt(KEY_TUTORIAL_ENDED, 1);
    runtime().LoadScene(SCENE_TUTORIAL);
}

void GUIManagerMenu::SelectEnemyType(int type) {
    selectedEnemyType = type;
}

void GUIManagerMenu::SelectGameMode(int gm) {
    mode = gm;
}

void GUIManagerMenu::ChangeNumberOfPortals(int change) {
    // Added in long long, so an extreme change cannot overflow before it is limited. With 5
    // portals and a change of 1, wanted is 6, which is above 4, and the result is 5; with 1 portal
    // and a change of -1, wanted is 0, which is below 2, and the result is 1.
    const long long wanted = static_cast<long long>(portals) + change;
    portals = wanted < PORTALS_MIN + 1   ? PORTALS_MIN
              : wanted > PORTALS_MAX - 1 ? PORTALS_MAX
                                         : static_cast<int>(wanted);
    Show(tPortals, std::to_string(portals));
    runtime().prefs().SetInt(KEY_NUMBER_OF_PORTALS, portals);
}

// ---------------------------------------------------------------- windows

void GUIManagerMenu::ShowWindow(int win) {
    engine::Runtime& rt = runtime();
    // A number that matches no index, such as -1, closes all windows. Empty entries are skipped
    // but still take up their index.
    for (std::size_t i = 0; i < windows.size(); ++i) SetActive(windows[i].get(), static_cast<int>(i) == win);

    GameObject* player = rt.Find(OBJ_PLAYER);
    GameObject* rig = player ? player->Child(0) : nullptr;
    GameObject* figure = rig ? rig->Child(0) : nullptr;
    // Hidden first whatever the window; the shop case below switches it on again, so a new window
    // needs no code of its own to hide it.
    SetActive(figure, false);

    switch (win) {
        case WINDOW_WORLDTOUR1:
            OpenLock(KEY_LOCK_WTM, OBJ_WT_LOCKED_MUMMIES);
            OpenLock(KEY_LOCK_WTZ, OBJ_WT_LOCKED_ZOMBIES);
            OpenLock(KEY_LOCK_WTW, OBJ_WT_LOCKED_WOLVES);
            break;
        case WINDOW_WORLDTOUR2: {
            // The kind is stored unchecked; one without a record leaves the window as it was.
            if (selectedEnemyType < 0 || static_cast<std::size_t>(selectedEnemyType) >= highestStage.size())
                break;
            const auto k = static_cast<std::size_t>(selectedEnemyType);
            // Buttons count from 0 and the record from 1: a record of 3 leaves buttons 0, 1 and 2
            // usable and disables those from 3 on.
            for (std::size_t i = 0; i < stages.size(); ++i)
                if (engine::Button* stage = stages[i].get())
                    stage->interactable = static_cast<long long>(i) < highestStage[k];
            Show(level, "Level: " + std::to_string(highestLevel[k]));
            break;
        }
        case WINDOW_ARCADE2:
            OpenLock(KEY_LOCK_ARC_M, OBJ_ARC_LOCKED_MUMMIES);
            OpenLock(KEY_LOCK_ARC_Z, OBJ_ARC_LOCKED_ZOMBIES);
            OpenLock(KEY_LOCK_ARC_W, OBJ_ARC_LOCKED_WOLVES);
            // Any other mode leaves the record texts and the portal chooser as they were.
            if (mode == GM_ARCADE_ENDLESS) {
                ShowKindRecords(highestArcEndless, "\n");
                ShowPortalChooser(true);
            } else if (mode == GM_ARCADE_TOWER) {
                ShowKindRecords(highestArcTower, "\nLvL. ");
                ShowPortalChooser(false);
            }
            break;
        case WINDOW_SHOP:
            SetActive(figure, true);
            break;
        default:
            break;
    }
}

void GUIManagerMenu::OpenLock(const char* key, const char* overlay) {
    if (runtime().prefs().GetInt(key) != 1) return;
    // The overlay stays active; only its images go, so the kind's button shows through.
    GameObject* cover = runtime().Find(overlay);
    if (auto* image = ComponentOf<engine::Image>(cover)) image->enabled = false;
    if (auto* image = ComponentOf<engine::Image>(cover ? cover->Child(0) : nullptr)) image->enabled = false;
}

void GUIManagerMenu::ShowKindRecords(const std::vector<int>& values, const char* separator) {
    // The position in this array is the kind number, which also indexes values and goes to
    // EnemyKindWord, so the order must follow the kinds and the array needs an entry for each kind
    // up to ENEMY_KIND_COUNT.
    const engine::CompRef<engine::Text>* texts[] = {&SkeletonsLevel, &MummiesLevel, &ZombiesLevel,
                                                    &WolvesLevel};
    for (int kind = 0; kind < ENEMY_KIND_COUNT; ++kind) {
        // With fewer records than kinds, as when NumberOfEnemyTypes is below ENEMY_KIND_COUNT, the
        // remaining texts stay untouched.
        if (static_cast<std::size_t>(kind) >= values.size()) break;
        // A tower record of 7 reads as the kind's word, a line break and "LvL. 7"; the endless
        // separator puts the bare number on the second line.
        Show(*texts[kind], std::string(EnemyKindWord(kind)) + separator +
                               std::to_string(values[static_cast<std::size_t>(kind)]));
    }
}

void GUIManagerMenu::ShowPortalChooser(bool visible) {
    // The number and bgPortals are referenced separately, so both have to be switched together.
    if (tPortals) tPortals->gameObject().SetActive(visible);
    SetActive(bgPortals.get(), visible);
}

// ---------------------------------------------------------------- potions

void GUIManagerMenu::BuyPotion(const std::string& pot) {
    engine::Runtime& rt = runtime();
    engine::SaveStore& prefs = rt.prefs();
    int money = prefs.GetInt(KEY_MONEY);
    // The label says the price: the character's level times the base price.
    const std::optional<int> price = ParseShown(FirstChildText(rt.Find(pot + POTION_BUTTON_SUFFIX)));
    // Nothing is written before this check and the count check below have passed, so a refused
    // purchase leaves coins and potions as they were. Money equal to the price is enough.
    if (!price || money < *price) return;
    GameObject* icon = rt.Find(pot + POTION_ICON_SUFFIX);
    const std::optional<int> count = ParseShown(FirstChildText(icon));
    // A count of 3 passes and becomes 4, where AddPotion locks the button; a count of 4 stops
    // here, before coins are taken.
    if (!count || *count > POTIONS_MAX - 1) return;

    money -= *price;
    prefs.SetInt(KEY_MONEY, money);
    // The saved total is already reduced, so a missing money text costs only the display.
    if (auto* shown = ComponentOf<engine::Text>(rt.Find(OBJ_MONEY_TEXT))) shown->text = std::to_string(money);
    AddPotion(rt, pot, icon, *count + 1);
}

void GUIManagerMenu::CheckGetFreePotions() {
    UniAdNew::RequestReward(runtime(), KEY_WAITING_FOR_FREE_POTIONS);
}

void GUIManagerMenu::GetFreePotions() {
    PayFreePotions(runtime());
}

void GUIManagerMenu::PayFreePotions(engine::Runtime& rt) {
    // Each kind looks up its own icon and count, so a missing icon for one does not keep the other
    // from being paid.
    GetFreePotion(rt, POTION_MANA);
    GetFreePotion(rt, POTION_HEALTH);
}

void GUIManagerMenu::GetFreePotion(engine::Runtime& rt, const std::string& pot) {
    // The shop window may be closed when the video ends; its hidden icon is raised all the same,
    // so that it shows the paid count when it opens and a purchase goes on from there.
    GameObject* icon = rt.FindAny(pot + POTION_ICON_SUFFIX);
    // Without an icon with a readable count (another scene) the saved count is the one to raise.
    const std::optional<int> shown = ParseShown(FirstChildText(icon));
    const int count = shown ? *shown : rt.prefs().GetInt(KeyForPotion(pot));
    // The limit of POTIONS_MAX is checked for purchases only; here a count of 4 becomes 5.
    AddPotion(rt, pot, icon, count + 1);
}

// count is the new total, not the amount to add. The icon may be null, as for a reward paid in
// another scene; the saved count is written either way.
void GUIManagerMenu::AddPotion(engine::Runtime& rt, const std::string& pot, GameObject* icon, int count) {
    // Only the alpha is changed, so the icon keeps its tint.
    if (auto* image = ComponentOf<engine::Image>(icon)) image->color.a = 1.f;
    if (engine::Text* shown = FirstChildText(icon)) shown->text = std::to_string(count);
    rt.prefs().SetInt(KeyForPotion(pot), count);
    // True from 4 upwards. FindAny is used because the button may sit in a closed shop window when
    // a reward is paid. This only locks; a lower count does not make the button usable again here.
    if (count > POTIONS_MAX - 1)
        if (auto* buy = ComponentOf<engine::Button>(rt.FindAny(pot + POTION_BUTTON_SUFFIX)))
            buy->interactable = false;
}

}  // namespace game
