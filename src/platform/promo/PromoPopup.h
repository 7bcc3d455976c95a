#pragma once

#include <functional>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Reflection.h"

namespace engine {

class Runtime;
class Template;

// The promotion popup, on the root of its template: while it is open game time stands still; it
// draws above every other canvas and shows the stored image. A tap of the image ("PopupImage",
// bound to ImageClicked) opens the saved store link and remembers the click; the close control
// ("PopupClose", bound to Close) just closes. Closing restores the time scale and reports.
class PromoPopup : public Component {
public:
    static constexpr const char* TypeName = "PromoPopup";
    static void Reflect(TypeBuilder<PromoPopup>& b);
    using Closed = std::function<void(bool imageClicked, const std::string& imageName)>;

    // Spawns the popup template at the top of the scene; nullptr when it carries no PromoPopup.
    static PromoPopup* Spawn(Runtime& runtime, const Template& popup, Closed onClosed);

    void Awake() override;
    void OnDestroy() override;

    void ImageClicked();
    void Close();

    // Above every canvas of the scenes (their orders stay below 1000).
    int drawOrder = 30000;
    std::string imageFile;  // code-owned: the stored image it shows, a file in the data folder
    bool open = false;      // code-owned

private:
    void Finish(bool clicked);

    Closed _onClosed;
    float _previousTimeScale = 1.f;
};

}  // namespace engine
