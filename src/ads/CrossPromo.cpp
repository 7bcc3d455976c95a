/*
 * Loads a cross promotion and shows its popup when the stored limits allow it. Initialize reads
 * the settings, builds the links from the counter's current index and starts the load; LoadingDone
 * then hands the result to the waiting callback. Showing goes through ReadyToShow or the stricter
 * ConditionsAreMet to DisplayCrossPromo, and the popup reports back through CrossPromoClosed.
 * PopupClosed is a single slot, so a newer accepted request replaces a callback that is still
 * waiting.
 */
#include "ads/CrossPromo.h"

#include "ads/AdsNames.h"
#include "ads/LoadAndShowTest.h"
#include "online/BrindleConstants.h"
#include "platform/core/Content.h"
#include "platform/core/GameObject.h"
#include "platform/core/Runtime.h"
#include "platform/promo/PromoLoader.h"
#include "platform/promo/PromoPopup.h"
#include "platform/promo/PromoSettings.h"
#include "platform/promo/PromoStore.h"

namespace game {

namespace {

constexpr const char* DESCRIPTOR_GOOGLE = "/Ad/CrossPromoGoogle";
constexpr const char* DESCRIPTOR_APPLE = "/Ad/CrossPromoApple";
constexpr const char* DESCRIPTOR_SUFFIX = ".txt";
constexpr const char* ROUTINE_LOAD = "PromoLoad";

}  // namespace

void CrossPromo::Reflect(engine::TypeBuilder<CrossPromo>& b) {
    using engine::Access;
    b.Field("nrOfTimesToShow", &CrossPromo::nrOfTimesToShow, Access::CodeOwned)
        .Field("doNotShowAfterImageClick", &CrossPromo::doNotShowAfterImageClick, Access::CodeOwned)
        .Field("allowMultipleDisplaysPerSession", &CrossPromo::allowMultipleDisplaysPerSession,
               Access::CodeOwned)
        .Field("initialized", &CrossPromo::initialized, Access::CodeOwned)
        .Field("loaded", &CrossPromo::loaded, Access::CodeOwned)
        .Field("alreadyShown", &CrossPromo::alreadyShown, Access::CodeOwned)
        .Field("googlePlayLink", &CrossPromo::googlePlayLink, Access::CodeOwned)
        .Field("appStoreLink", &CrossPromo::appStoreLink, Access::CodeOwned);
}

CrossPromo& CrossPromo::Instance(engine::Runtime& runtime) {
    // The counter is looked up under this same name, so an object found here need not hold the
    // controller; the search goes on until one does.
    for (engine::GameObject* o : runtime.FindAllNamed(OBJ_CROSS_PROMO))
        if (!o->destroyed())
            if (auto* controller = o->GetComponent<CrossPromo>()) return *controller;
    engine::GameObject& object = runtime.CreateObject(OBJ_CROSS_PROMO);
    runtime.DontDestroyOnLoad(object);
    return object.AddComponent<CrossPromo>();
}

std::string CrossPromo::AppUrl(const engine::Runtime& runtime, const std::string& path) {
    return runtime.Setting("backendUrl", TOLLIVAR_BACKEND_URL) + "/Apps/" + BrindleConstants::GAME_NAME +
           path;
}

int CrossPromo::CounterIndex() const {
    // The index comes from the live counter, not from the save store, because the counter's Start
    // saves the next run's index there. Without a counter the index is 0.
    for (engine::GameObject* o : runtime().FindAllNamed(OBJ_CROSS_PROMO))
        if (!o->destroyed())
            if (auto* counter = o->GetComponent<LoadAndShowTest>()) return counter->getActAd();
    return 0;
}

void CrossPromo::Initialize(Complete completeMethod) {
    // A call after a successful start ends here and its callback is not called. Missing settings
    // leave initialized false, so a later call tries again.
    if (initialized) return;
    engine::Runtime& rt = runtime();
    CompleteMethod = std::move(completeMethod);
    loaded = false;
    std::string error;
    _settings = engine::PromoSettings::Load(rt.content(), error);
    if (!_settings) {
        // Without its settings the package cannot start: no promotion in this run.
        rt.log().Write("Promotion settings missing: " + error);
        CompleteMethod = nullptr;
        return;
    }
    const std::string n = std::to_string(CounterIndex());
    // Index 2 gives the path /Ad/CrossPromoGoogle2.txt. The links are built once, so the counter's
    // index must be settled before this call.
    _settings->googlePlayLink = AppUrl(rt, DESCRIPTOR_GOOGLE + n + DESCRIPTOR_SUFFIX);
    _settings->appStoreLink = AppUrl(rt, DESCRIPTOR_APPLE + n + DESCRIPTOR_SUFFIX);
    googlePlayLink = _settings->googlePlayLink;
    appStoreLink = _settings->appStoreLink;
    nrOfTimesToShow = _settings->nrOfTimesToShow;
    doNotShowAfterImageClick = _settings->doNotShowAfterImageClick;
    allowMultipleDisplaysPerSession = _settings->allowMultipleDisplaysPerSession;
    // This is the Google Play build.
    std::string link = _settings->googlePlayEnabled ? _settings->googlePlayLink : std::string();
    initialized = true;
    StartRoutine(
        engine::PromoLoader::Load(rt, std::move(link), [this](const std::string& e) { LoadingDone(e); }),
        ROUTINE_LOAD);
}

void CrossPromo::LoadingDone(const std::string& error) {
    // Means that the load has ended, not that it worked: the error goes only to the callback, and
    // ReadyToShow checks for a stored link and image itself.
    loaded = true;
    if (!CompleteMethod) return;
    Complete complete = std::move(CompleteMethod);
    CompleteMethod = nullptr;
    complete(error.empty(), error);
}

bool CrossPromo::ReadyToShow() {
    engine::Runtime& rt = runtime();
    return loaded && engine::PromoStore::HasLink(rt.prefs()) && engine::PromoStore::HasImage(rt);
}

bool CrossPromo::ConditionsAreMet() {
    engine::SaveStore& prefs = runtime().prefs();
    // A limit of 0 means no limit; with 3, stored display counts 0 to 2 pass and 3 is refused.
    return ReadyToShow() && (nrOfTimesToShow == 0 || engine::PromoStore::Displays(prefs) < nrOfTimesToShow) &&
           (!alreadyShown || allowMultipleDisplaysPerSession) &&
           (!doNotShowAfterImageClick || !engine::PromoStore::Clicked(prefs));
}

void CrossPromo::ShowCrossPromoPopup(Closed popupClosed) {
    if (!ConditionsAreMet()) return;
    PopupClosed = std::move(popupClosed);
    DisplayCrossPromo();
}

void CrossPromo::ForceShowPopup(Closed popupClosed) {
    // Passes over the display limit, the session rule and the click rule, but still needs a
    // finished load with a link and an image.
    if (!ReadyToShow()) return;
    PopupClosed = std::move(popupClosed);
    DisplayCrossPromo();
}

void CrossPromo::AutoShowPopupWhenReady(Closed popupClosed) {
    PopupClosed = std::move(popupClosed);
    Initialize([this](bool success, const std::string& error) { ShowWhenReady(success, error); });
}

void CrossPromo::ShowWhenReady(bool success, const std::string& error) {
    runtime().log().Write(success ? LOG_LOAD_SUCCESS : error);
    // A failed load does not end the attempt: a link and image that are already stored can still
    // be shown.
    if (ConditionsAreMet()) DisplayCrossPromo();
}

void CrossPromo::DisplayCrossPromo() {
    engine::Runtime& rt = runtime();
    if (!_settings || !_settings->popup) {
        rt.log().Write("Promotion settings name no popup");
        return;
    }
    // The popup may close after the controller is gone, so its callback goes through a reference
    // that is checked first.
    auto self = engine::RefTo(this);
    engine::PromoPopup* popup =
        engine::PromoPopup::Spawn(rt, *_settings->popup, [self](bool clicked, const std::string& imageName) {
            if (CrossPromo* controller = self.get()) controller->CrossPromoClosed(clicked, imageName);
        });
    // Without a popup neither the stored count nor alreadyShown changes, so a failed spawn uses up
    // no display.
    if (!popup) return;
    engine::PromoStore::AddDisplay(rt.prefs());
    alreadyShown = true;
}

void CrossPromo::CrossPromoClosed(bool clicked, const std::string& imageName) {
    if (!PopupClosed) return;
    // The slot is emptied before the call, so a callback that asks for another popup does not have
    // its new PopupClosed cleared afterwards.
    Closed closed = std::move(PopupClosed);
    PopupClosed = nullptr;
    closed(clicked, imageName);
}

}  // namespace game
