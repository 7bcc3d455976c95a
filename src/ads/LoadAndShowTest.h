#pragma once

#include <string>

#include "ads/CrossPromo.h"
#include "platform/core/Component.h"
#include "platform/core/Reflection.h"

namespace game {

// The promotion counter: once per run, with consent and a registered name, asks the backend how
// many promotions there are, advances the saved rotation index and starts the controller.
// The type's name, which content and saved scenes use, reads like a test's; the file pair keeps it
// so that it stays named after its one component.
class LoadAndShowTest : public engine::Component {
public:
    static constexpr const char* TypeName = "LoadAndShowTest";
    static void Reflect(engine::TypeBuilder<LoadAndShowTest>& b);

    void Start() override;

    int getActAd() { return actAd; }
    void InitializationComplete(bool success, const std::string& error);
    void ShowPromo();
    void ForceShowPromo();
    void ShowGUI() {}
    void PopupClosed(bool imageClicked, const std::string& imageName);

    int adCount = 0;
    int actAd = 0;
    bool AdShown = false;

private:
    CrossPromo::Closed OnPopupClosed();
};

}  // namespace game
