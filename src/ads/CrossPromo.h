#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Reflection.h"
#include "platform/promo/PromoSettings.h"

namespace engine {
class Runtime;
}

namespace game {

// The promotion controller: builds the descriptor link of the rotation's current index, has the
// promotion package load descriptor and image, and decides whether the popup may be shown.
class CrossPromo : public engine::Component {
public:
    static constexpr const char* TypeName = "CrossPromo";
    static void Reflect(engine::TypeBuilder<CrossPromo>& b);
    using Complete = std::function<void(bool success, const std::string& error)>;
    using Closed = std::function<void(bool imageClicked, const std::string& imageName)>;

    // The one controller of the run, found on its object "CrossPromo"; created there (surviving
    // scene changes) when there is none.
    static CrossPromo& Instance(engine::Runtime& runtime);
    // Backend base URL + "/Apps/" + game name + path.
    static std::string AppUrl(const engine::Runtime& runtime, const std::string& path);

    void Initialize(Complete completeMethod);
    void ShowCrossPromoPopup(Closed popupClosed);
    void ForceShowPopup(Closed popupClosed);
    void AutoShowPopupWhenReady(Closed popupClosed);
    void CrossPromoClosed(bool clicked, const std::string& imageName);

    Complete CompleteMethod;
    Closed PopupClosed;
    int nrOfTimesToShow = 0;
    bool doNotShowAfterImageClick = false;
    bool allowMultipleDisplaysPerSession = false;
    bool initialized = false;
    bool loaded = false;
    bool alreadyShown = false;
    std::string googlePlayLink;  // code-owned: the links of the current index
    std::string appStoreLink;

private:
    void LoadingDone(const std::string& error);
    bool ReadyToShow();
    bool ConditionsAreMet();
    void ShowWhenReady(bool success, const std::string& error);
    void DisplayCrossPromo();
    int CounterIndex() const;

    std::unique_ptr<engine::PromoSettings> _settings;
};

}  // namespace game
