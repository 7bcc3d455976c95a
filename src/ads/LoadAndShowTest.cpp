/*
 * Picks the promotion of this run and moves the saved index on for the next one. Start fetches the
 * count through the backend client, settles actAd and then starts the controller, which reads
 * actAd back through getActAd while it builds its links; that order must stay. After a successful
 * load InitializationComplete asks for the popup, and PopupClosed logs how it ended.
 */
#include "ads/LoadAndShowTest.h"

#include "ads/AdsNames.h"
#include "ads/CrossPromo.h"
#include "online/connPHP.h"
#include "platform/base/Errors.h"
#include "platform/base/Numbers.h"
#include "platform/core/GameObject.h"
#include "platform/core/Runtime.h"
#include "platform/store/SaveStore.h"
#include "state/Keys.h"

namespace game {

namespace {

constexpr const char* AD_COUNT_PATH = "/Ad/AdCount.php";

// The count as the backend's decimal text; absent reads as 0. Anything else is no count at all.
int ParseAdCount(const std::optional<std::string>& data) {
    if (!data) return 0;
    int value = 0;
    // The error leaves Start before the controller is started and before the next index is saved.
    if (!engine::IntFromText(*data, value)) throw engine::ActionError("Ad count is not a number: " + *data);
    return value;
}

}  // namespace

void LoadAndShowTest::Reflect(engine::TypeBuilder<LoadAndShowTest>& b) {
    using engine::Access;
    b.Field("adCount", &LoadAndShowTest::adCount, Access::CodeOwned)
        .Field("actAd", &LoadAndShowTest::actAd, Access::CodeOwned)
        .Field("AdShown", &LoadAndShowTest::AdShown);
    b.Op("getActAd", &LoadAndShowTest::getActAd)
        .Op("ShowPromo", &LoadAndShowTest::ShowPromo)
        .Op("ForceShowPromo", &LoadAndShowTest::ForceShowPromo)
        .Op("ShowGUI", &LoadAndShowTest::ShowGUI);
}

void LoadAndShowTest::Start() {
    engine::Runtime& rt = runtime();
    engine::SaveStore& prefs = rt.prefs();
    // Leaving here also skips DontDestroyOnLoad and the index step, so the rotation does not move
    // until both flags are set.
    if (prefs.GetInt(KEY_SHOW_FIRST_POLICY) == 0 || prefs.GetInt(KEY_USERNAME_IS_SET) == 0) return;
    rt.DontDestroyOnLoad(gameObject());
    if (!AdShown) {
        engine::GameObject* handler = rt.Find(OBJ_DB_HANDLER);
        connPHP* db = handler ? handler->GetComponent<connPHP>() : nullptr;
        if (!db) throw engine::ActionError("No backend client on DBHandler");
        db->getAdCount(CrossPromo::AppUrl(rt, AD_COUNT_PATH));
        adCount = ParseAdCount(db->getData());
        if (adCount != -1) {
            actAd = prefs.GetInt(KEY_ACT_AD);
            // The saved index can lie beyond the current count: 5 saved with 3 promotions starts
            // again at 1.
            if (actAd > adCount) {
                actAd = 1;
                prefs.SetInt(KEY_ACT_AD, 1);
            }
            rt.log().Write("Ad: " + std::to_string(actAd) + " / " + std::to_string(adCount));
            if (actAd == 0) {
                actAd = 1;
                prefs.SetInt(KEY_ACT_AD, 1);
            }
        }
    }
    auto self = engine::RefTo(this);
    CrossPromo::Instance(rt).Initialize([self](bool success, const std::string& error) {
        if (LoadAndShowTest* counter = self.get()) counter->InitializationComplete(success, error);
    });
    // Saves the next run's index while actAd keeps this run's. With 3 promotions, 2 saves 3 and 3
    // wraps to 1; a count of 0 or -1 saves 1. The load's outcome plays no part.
    const int next = actAd + 1 > adCount ? 1 : actAd + 1;
    prefs.SetInt(KEY_ACT_AD, next);
}

void LoadAndShowTest::InitializationComplete(bool success, const std::string& error) {
    if (!success) {
        runtime().log().Write(error);
        return;
    }
    runtime().log().Write(LOG_LOAD_SUCCESS);
    ShowPromo();
    // Set after a successful load even when the controller's conditions held the popup back; a
    // later Start then skips fetching the count.
    AdShown = true;
}

void LoadAndShowTest::ShowPromo() {
    CrossPromo::Instance(runtime()).ShowCrossPromoPopup(OnPopupClosed());
}

void LoadAndShowTest::ForceShowPromo() {
    CrossPromo::Instance(runtime()).ForceShowPopup(OnPopupClosed());
}

// The callback checks that the counter is still there when the popup closes.
CrossPromo::Closed LoadAndShowTest::OnPopupClosed() {
    return [self = engine::RefTo(this)](bool clicked, const std::string& imageName) {
        if (LoadAndShowTest* counter = self.get()) counter->PopupClosed(clicked, imageName);
    };
}

void LoadAndShowTest::PopupClosed(bool imageClicked, const std::string& imageName) {
    runtime().log().Write(LOG_POPUP_CLOSED);
    if (imageClicked) runtime().log().Write("Image name " + imageName + " was clicked");
}

}  // namespace game
