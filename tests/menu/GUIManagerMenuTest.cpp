/*
 * Checks the main menu's potion trade, its start-up work and its window switching in worlds
 * assembled by code. MenuWorld creates objects under the names the menu looks up, and each test
 * adds just those its case needs, so a missing object can be a case of its own. Potion tests
 * follow two records that must agree, the counts and prices shown in texts and the values saved in
 * the prefs. They call the menu's methods directly, while the start-up tests finish their setup
 * first and then run the pending starts.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <memory>
#include <string>

#include "character/CharacterNames.h"
#include "level/LevelNames.h"
#include "menu/GUIManagerMenu.h"
#include "menu/MenuNames.h"
#include "online/connPHP.h"
#include "platform/core/Content.h"
#include "platform/core/GameObject.h"
#include "platform/core/Runtime.h"
#include "platform/net/CurlHttpClient.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "state/Constants.h"
#include "state/Keys.h"
#include "support/LoopbackServer.h"
#include "support/TestRuntime.h"

namespace game {
namespace {

using engine::GameObject;

// The menu's potion corner built in code: icons whose first child shows the count, buy buttons
// whose first child shows the price, and the coin total.
class MenuWorld {
public:
    // A test that needs its own templates or component types passes in prepared content, since the
    // runtime is created from it right here.
    explicit MenuWorld(std::shared_ptr<engine::Content> c = testing_support::EmptyContent())
        : content(std::move(c)), rt(testing_support::MakeRuntime(content)) {}

    // The menu's Start has not run when this returns, so a test can still set templates, prefs and
    // other objects before RunPendingStarts.
    GUIManagerMenu& AddMenu() {
        menu = &rt->CreateObject(OBJ_MENU_MANAGER).AddComponent<GUIManagerMenu>();
        return *menu;
    }

    GameObject& AddPotion(const std::string& pot, const std::string& count, const std::string& price) {
        GameObject& icon = rt->CreateObject(pot + POTION_ICON_SUFFIX);
        // Half transparency works as a marker: 1 afterwards means the menu undimmed the icon, 0.5
        // means it left the icon alone.
        icon.AddComponent<engine::Image>().color.a = 0.5f;
        rt->CreateObject("Count", &icon).AddComponent<engine::Text>().text = count;
        GameObject& buy = rt->CreateObject(pot + POTION_BUTTON_SUFFIX);
        buy.AddComponent<engine::Button>();
        rt->CreateObject("Price", &buy).AddComponent<engine::Text>().text = price;
        return icon;
    }

    engine::Text& AddMoneyText() { return rt->CreateObject(OBJ_MONEY_TEXT).AddComponent<engine::Text>(); }

    // Expects the text on the first child, so it suits icons made by AddPotion and has no null
    // check for other objects.
    static std::string Shown(const GameObject& o) { return o.Child(0)->GetComponent<engine::Text>()->text; }
    // For buttons that are switched on; the test with the closed shop looks its hidden button up
    // with FindAny.
    bool BuyButtonUsable(const std::string& pot) const {
        return rt->Find(pot + POTION_BUTTON_SUFFIX)->GetComponent<engine::Button>()->interactable;
    }
    int CountNamed(const std::string& name) const { return static_cast<int>(rt->FindAllNamed(name).size()); }

    // Declared before rt on purpose: members are initialised in this order, and rt is built from
    // content.
    std::shared_ptr<engine::Content> content;
    std::unique_ptr<engine::Runtime> rt;
    // Points into an object owned by rt and stays null until AddMenu is called.
    GUIManagerMenu* menu = nullptr;
};

// Price and count are strings, as on screen, so that a case can hold text that is no number. The
// last field is the state of the buy button afterwards, which a refused purchase leaves usable.
struct PurchaseCase {
    const char* name;
    int money;
    const char* price;
    const char* count;
    bool bought;
    bool buttonAfter;
};

class MenuPotionPurchase : public testing::TestWithParam<PurchaseCase> {};

TEST_P(MenuPotionPurchase, FromTheShownPriceAndCount) {
    const PurchaseCase p = GetParam();
    // Both potions go through every case, each in a new world, so no coins or counts carry over
    // from one to the other.
    for (const char* pot : {POTION_HEALTH, POTION_MANA}) {
        SCOPED_TRACE(pot);
        MenuWorld w;
        GUIManagerMenu& menu = w.AddMenu();
        GameObject& icon = w.AddPotion(pot, p.count, p.price);
        engine::Text& money = w.AddMoneyText();
        // The word is a marker that a refused purchase must leave in place. As it is no number, a
        // successful purchase also proves that the money comes from the prefs.
        money.text = "shown";
        w.rt->prefs().SetInt(KEY_MONEY, p.money);
        w.rt->prefs().SetInt(KeyForPotion(pot), 9);  // the shown count is the one that counts

        menu.BuyPotion(pot);
        if (p.bought) {
            // Parsed only for cases that succeed, because std::stoi throws on an empty price. It
            // skips leading blanks and stops at trailing ones, so " 75 " gives 75.
            const int left = p.money - std::stoi(p.price);
            const int count = std::stoi(p.count) + 1;
            EXPECT_EQ(w.rt->prefs().GetInt(KEY_MONEY), left);
            EXPECT_EQ(money.text, std::to_string(left));
            EXPECT_EQ(MenuWorld::Shown(icon), std::to_string(count));
            EXPECT_EQ(w.rt->prefs().GetInt(KeyForPotion(pot)), count);
            EXPECT_FLOAT_EQ(icon.GetComponent<engine::Image>()->color.a, 1.f);
        } else {
            EXPECT_EQ(w.rt->prefs().GetInt(KEY_MONEY), p.money);
            EXPECT_EQ(money.text, "shown");
            EXPECT_EQ(MenuWorld::Shown(icon), p.count);
            // The saved 9 survives a refusal even though it differs from the shown count: nothing
            // is synchronised unless a potion is bought.
            EXPECT_EQ(w.rt->prefs().GetInt(KeyForPotion(pot)), 9);
            EXPECT_FLOAT_EQ(icon.GetComponent<engine::Image>()->color.a, 0.5f);
        }
        EXPECT_EQ(w.BuyButtonUsable(pot), p.buttonAfter);
    }
}

// Owning four is the limit: going from 3 to 4 succeeds and locks the button, and with 4 owned even
// 500 coins buy nothing. That refused case keeps its button usable because a refusal changes
// nothing at all. The lambda turns each name into part of the test name, so names may hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, MenuPotionPurchase,
                         testing::Values(PurchaseCase{"exactMoneyLeavesNothing", 50, "50", "0", true, true},
                                         PurchaseCase{"oneCoinShort", 49, "50", "0", false, true},
                                         PurchaseCase{"threeOwnedMakeFourAndLock", 120, "50", "3", true,
                                                      false},
                                         PurchaseCase{"fourOwnedRefused", 500, "50", "4", false, true},
                                         PurchaseCase{"priceNotANumber", 500, "", "1", false, true},
                                         PurchaseCase{"countNotANumber", 500, "50", "x", false, true},
                                         PurchaseCase{"priceWithBlanks", 75, " 75 ", "2", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GUIManagerMenu, FreePotionsHaveNoLimitAndUndimTheIcons) {
    MenuWorld w;
    GUIManagerMenu& menu = w.AddMenu();
    GameObject& health = w.AddPotion(POTION_HEALTH, "4", "25");
    GameObject& mana = w.AddPotion(POTION_MANA, "0", "25");
    // Health goes from 4 to 5, past the limit that stops a purchase, and no money text or coins
    // are needed.
    menu.GetFreePotions();
    EXPECT_EQ(MenuWorld::Shown(health), "5");
    EXPECT_EQ(MenuWorld::Shown(mana), "1");
    EXPECT_EQ(w.rt->prefs().GetInt(KEY_AMN_HPOTIONS), 5);
    EXPECT_EQ(w.rt->prefs().GetInt(KEY_AMN_MPOTIONS), 1);
    EXPECT_FLOAT_EQ(health.GetComponent<engine::Image>()->color.a, 1.f);
    EXPECT_FLOAT_EQ(mana.GetComponent<engine::Image>()->color.a, 1.f);
    // The lock follows the new count: 5 is over the limit, while mana with 1 can still be bought.
    EXPECT_FALSE(w.BuyButtonUsable(POTION_HEALTH));
    EXPECT_TRUE(w.BuyButtonUsable(POTION_MANA));
}

TEST(GUIManagerMenu, FreePotionsWithoutIconsRaiseTheSavedCounts) {
    MenuWorld w;
    GUIManagerMenu& menu = w.AddMenu();
    w.rt->prefs().SetInt(KEY_AMN_HPOTIONS, 2);
    menu.GetFreePotions();
    // With no icon to read, the saved count is raised instead: 2 becomes 3, and the unsaved mana
    // count starts from zero and becomes 1.
    EXPECT_EQ(w.rt->prefs().GetInt(KEY_AMN_HPOTIONS), 3);
    EXPECT_EQ(w.rt->prefs().GetInt(KEY_AMN_MPOTIONS), 1);
    // Where no menu exists at all the same payment is made.
    GUIManagerMenu::PayFreePotions(*w.rt);
    // The static call needs only the runtime and adds to the same keys, so the counts rise once
    // more.
    EXPECT_EQ(w.rt->prefs().GetInt(KEY_AMN_HPOTIONS), 4);
    EXPECT_EQ(w.rt->prefs().GetInt(KEY_AMN_MPOTIONS), 2);
}

// A video that ends while the shop window is closed raises its hidden icons too: otherwise the
// window would open on the old counts and the next purchase would write the free potion away.
TEST(GUIManagerMenu, FreePotionsWithTheShopClosedRaiseItsHiddenIcons) {
    MenuWorld w;
    GUIManagerMenu& menu = w.AddMenu();
    w.AddMoneyText().text = "500";
    w.rt->prefs().SetInt(KEY_MONEY, 500);
    GameObject& health = w.AddPotion(POTION_HEALTH, "3", "50");
    GameObject& mana = w.AddPotion(POTION_MANA, "1", "50");
    // Saved and shown counts start out equal, as they would be when the window was closed.
    w.rt->prefs().SetInt(KEY_AMN_HPOTIONS, 3);
    w.rt->prefs().SetInt(KEY_AMN_MPOTIONS, 1);
    // Switches off icons and buttons alike. From here until they are shown again the lookups use
    // FindAny, which also reaches inactive objects.
    for (const char* name : {"HPotion", "MPotion", "HButton", "MButton"}) w.rt->Find(name)->SetActive(false);
    menu.GetFreePotions();
    EXPECT_EQ(MenuWorld::Shown(health), "4");
    EXPECT_EQ(MenuWorld::Shown(mana), "2");
    // Health rose from 3 to the limit of 4, so its button must be locked even though it is hidden.
    EXPECT_FALSE(w.rt->FindAny("HButton")->GetComponent<engine::Button>()->interactable);
    for (const char* name : {"HPotion", "MPotion", "HButton", "MButton"})
        w.rt->FindAny(name)->SetActive(true);
    // The purchase counts on from the shown number: 2 + 1 = 3. Had the hidden icon kept its old 1,
    // this would save 2 and the free potion would be lost.
    menu.BuyPotion(POTION_MANA);
    EXPECT_EQ(w.rt->prefs().GetInt(KEY_AMN_MPOTIONS), 3);
    EXPECT_EQ(w.rt->prefs().GetInt(KEY_AMN_HPOTIONS), 4);
}

// Stands in for the ad manager: counts the rewarded videos it was asked for.
class AdManagerStandIn : public engine::Component {
public:
    // The menu cannot know this C++ type, so it has to reach the routine by its registered name;
    // renaming either string would cut that link.
    static constexpr const char* TypeName = "UniAdNew";
    static void Reflect(engine::TypeBuilder<AdManagerStandIn>& b) {
        b.NamedRoutine("ShowRewardWhenReady", &AdManagerStandIn::ShowRewardWhenReady);
    }
    // A coroutine because named routines return engine::Routine. It counts the request and ends at
    // once, so no frames have to be stepped.
    engine::Routine ShowRewardWhenReady() {
        ++requests;
        co_return;
    }
    int requests = 0;
};

TEST(GUIManagerMenu, FreePotionRequestWaitsForARewardedVideo) {
    auto registry = MakeTypeRegistry();
    // The type is registered before the content is made from the registry, so the world knows it
    // from the start.
    registry->Register<AdManagerStandIn>();
    MenuWorld w(std::make_shared<engine::Content>(registry));
    GUIManagerMenu& menu = w.AddMenu();
    // Without an ad manager the request is still recorded for the next finished video.
    menu.CheckGetFreePotions();
    EXPECT_EQ(w.rt->prefs().GetInt(KEY_WAITING_FOR_FREE_POTIONS), 1);

    auto& ads = w.rt->CreateObject(OBJ_AD_MANAGER).AddComponent<AdManagerStandIn>();
    // Asking twice starts the routine twice; a request still waiting does not block the next one.
    menu.CheckGetFreePotions();
    menu.CheckGetFreePotions();
    EXPECT_EQ(ads.requests, 2);
    // The saved value is a flag and not a counter, so it stays 1 after three requests.
    EXPECT_EQ(w.rt->prefs().GetInt(KEY_WAITING_FOR_FREE_POTIONS), 1);
}

// Builds the smallest usable template, one node without components. The node carries the
// template's name, so a copy that was not renamed can be found by it.
engine::Template& AddTemplate(engine::Content& content, const std::string& name) {
    engine::Template& t = content.AddTemplate(name);
    engine::Template::Node node;
    node.name = name;
    t.nodes.push_back(node);
    return t;
}

TEST(GUIManagerMenu, MenuStartCopiesTheAdManagerAndPromotionOnlyWhenMissing) {
    auto content = testing_support::EmptyContent();
    const engine::Template& ads = AddTemplate(*content, "AdTemplate");
    const engine::Template& promo = AddTemplate(*content, "PromoTemplate");
    MenuWorld w(content);
    // A promotion object that survived an earlier visit, switched off.
    w.rt->CreateObject(OBJ_CROSS_PROMO).SetActive(false);
    GUIManagerMenu& menu = w.AddMenu();
    menu.adManagerTemplate = &ads;
    menu.crossPromoTemplate = &promo;
    // Start reads the two template pointers, so they have to be set before this call.
    w.rt->RunPendingStarts();
    // The copy is found under the fixed object name and not the template's, which is what lets a
    // later start recognise it.
    EXPECT_EQ(w.CountNamed(OBJ_AD_MANAGER), 1);
    EXPECT_EQ(w.CountNamed(OBJ_CROSS_PROMO), 1);
    // Together with the count of one above, this shows that the switched-off promotion object was
    // accepted and no copy was made under either name.
    EXPECT_EQ(w.CountNamed("PromoTemplate"), 0);

    // A second menu start finds the copy and makes none.
    menu.Start();
    EXPECT_EQ(w.CountNamed(OBJ_AD_MANAGER), 1);
    EXPECT_EQ(w.CountNamed("AdTemplate"), 0);
}

TEST(GUIManagerMenu, MenuStartWithoutTemplatesOrBackendStillShowsTheProgress) {
    MenuWorld w;
    w.AddMenu();
    w.rt->RunPendingStarts();
    EXPECT_EQ(w.CountNamed(OBJ_AD_MANAGER), 0);
    EXPECT_EQ(w.CountNamed(OBJ_CROSS_PROMO), 0);
    // The test saved no stage itself, so the 1 for each enemy kind must have been written by the
    // menu's start.
    for (int kind = 0; kind < ENEMY_KIND_COUNT; ++kind)
        EXPECT_EQ(w.rt->prefs().GetInt(KeyForKind(KEY_HIGHEST_STAGE, kind)), 1);
}

TEST(GUIManagerMenu, UnreadableBackendReplyEndsTheUploadNotTheMenuStart) {
    httplib::Server server;
    // GET requests succeed with an empty body and POST requests with text that is not JSON, so the
    // connection works and only the parsing can fail.
    server.Get(R"(.*)", [](const httplib::Request&, httplib::Response& res) { res.status = 200; });
    server.Post(R"(.*)", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("not json", "application/json");
    });
    // Declared after the server it refers to, so it is destroyed first; the handlers are in place
    // before it is created.
    tests::LoopbackServer loopback(server);

    MenuWorld w;
    // Swaps in the real HTTP client, so the reply travels over an actual local connection whose
    // port is known only at run time.
    w.rt->ReplaceHttp(std::make_unique<engine::CurlHttpClient>());
    w.rt->SetSetting("backendUrl", "http://127.0.0.1:" + std::to_string(loopback.port()));
    // A saved user name and the database handler object are both in place so that the start gets
    // as far as the upload.
    w.rt->prefs().SetInt(KEY_USERNAME_IS_SET, 1);
    w.rt->prefs().SetString(KEY_USRNM, "ivy");
    w.rt->CreateObject(OBJ_DB_HANDLER).AddComponent<connPHP>();
    w.AddMenu();
    w.rt->RunPendingStarts();
    bool ended = false;
    // rfind with position 0 matches only at the beginning of the line, so this asks whether a line
    // starts with the prefix.
    for (const std::string& line : w.rt->log().Lines()) ended = ended || line.rfind("Exception: ", 0) == 0;
    EXPECT_TRUE(ended);
    // The exception cuts the upload off before its result is judged, so neither the success nor
    // the error line may appear.
    EXPECT_FALSE(w.rt->log().Contains(LOG_COINS_IN_DB_OK));
    EXPECT_FALSE(w.rt->log().Contains(LOG_COINS_IN_DB_ERROR));
    // These progress values are present although the upload failed, which shows that the exception
    // did not end the start itself.
    EXPECT_EQ(w.rt->prefs().GetInt(KEY_NUMBER_OF_PORTALS), 1);
    EXPECT_EQ(w.rt->prefs().GetInt(KeyForKind(KEY_HIGHEST_ARC_TOWER_SHOW, ET_WOLVES)), 1);
}

TEST(GUIManagerMenu, OnlyTheShopShowsThePreviewFigure) {
    MenuWorld w;
    GUIManagerMenu& menu = w.AddMenu();
    GameObject& player = w.rt->CreateObject(OBJ_PLAYER);
    // Three levels matter here: the figure to hide is the child of the rig, and the rig itself
    // must stay switched on.
    GameObject& rig = w.rt->CreateObject("Rig", &player);
    GameObject& figure = w.rt->CreateObject("Body", &rig);
    // Windows are added in index order, so a window constant can be used directly as an index into
    // the list.
    for (int i = 0; i < MENU_WINDOW_COUNT; ++i)
        menu.windows.push_back(w.rt->CreateObject("Window" + std::to_string(i)).ref());

    menu.ShowWindow(WINDOW_SHOP);
    EXPECT_TRUE(figure.activeSelf());
    EXPECT_TRUE(menu.windows[WINDOW_SHOP]->activeSelf());
    EXPECT_FALSE(menu.windows[WINDOW_CATEGORIES]->activeSelf());
    for (int win : {WINDOW_CATEGORIES, WINDOW_SETTINGS_DELETE, 11, -1}) {
        // Showing the shop first turns the figure on again; otherwise a later pass would find it
        // already hidden and prove nothing.
        menu.ShowWindow(WINDOW_SHOP);
        menu.ShowWindow(win);
        EXPECT_FALSE(figure.activeSelf()) << win;
        EXPECT_TRUE(rig.activeSelf());
        // Exactly the requested window may be on. For -1 no index matches, so all of them must be
        // off.
        for (int i = 0; i < MENU_WINDOW_COUNT; ++i) EXPECT_EQ(menu.windows[i]->activeSelf(), i == win);
    }
}

}  // namespace
}  // namespace game
