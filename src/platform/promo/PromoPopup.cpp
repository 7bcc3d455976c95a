#include "platform/promo/PromoPopup.h"

#include "platform/core/Content.h"
#include "platform/core/GameObject.h"
#include "platform/core/Runtime.h"
#include "platform/promo/PromoKeys.h"
#include "platform/promo/PromoStore.h"
#include "platform/store/SaveStore.h"

namespace engine {

void PromoPopup::Reflect(TypeBuilder<PromoPopup>& b) {
    b.Field("drawOrder", &PromoPopup::drawOrder)
        .Field("imageFile", &PromoPopup::imageFile, Access::CodeOwned)
        .Field("open", &PromoPopup::open, Access::CodeOwned);
    b.Op("ImageClicked", &PromoPopup::ImageClicked).Op("Close", &PromoPopup::Close);
}

PromoPopup* PromoPopup::Spawn(Runtime& runtime, const Template& popup, Closed onClosed) {
    GameObject* root = runtime.Instantiate(popup);
    PromoPopup* self = root ? root->GetComponent<PromoPopup>() : nullptr;
    if (!self) {
        if (root) runtime.Destroy(root);
        runtime.log().Write("Promotion popup template " + popup.name + " has no PromoPopup");
        return nullptr;
    }
    self->_onClosed = std::move(onClosed);
    return self;
}

// At once as it is spawned: no frame of play passes with the popup up and time running.
void PromoPopup::Awake() {
    Runtime& rt = runtime();
    _previousTimeScale = rt.time().timeScale;
    rt.time().timeScale = 0.f;
    // The name inside the data folder, not the full path: the folder differs from run to run while
    // the play does not, and the state (and its hash) must not.
    imageFile = PROMO_IMAGE_FILE;
    open = true;
}

void PromoPopup::OnDestroy() {
    // Removed with its scene while still open: time must not stay stopped.
    if (open) {
        open = false;
        runtime().time().timeScale = _previousTimeScale;
    }
}

void PromoPopup::ImageClicked() {
    if (!open) return;
    SaveStore& prefs = runtime().prefs();
    runtime().urls().Open(prefs.GetString(PROMO_KEY_GAME_URL));
    prefs.SetInt(PROMO_KEY_PROMO_CLICKED, 1);
    Finish(true);
}

void PromoPopup::Close() {
    if (open) Finish(false);
}

void PromoPopup::Finish(bool clicked) {
    Runtime& rt = runtime();
    open = false;
    rt.time().timeScale = _previousTimeScale;
    rt.Destroy(&gameObject());
    Closed onClosed = std::move(_onClosed);
    _onClosed = nullptr;
    if (onClosed) onClosed(clicked, rt.prefs().GetString(PROMO_KEY_PICTURE_ID));
}

}  // namespace engine
