#pragma once

#include <string>
#include <vector>

#include "online/connPHP.h"
#include "platform/core/Component.h"
#include "platform/core/Reflection.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"

namespace game {

// Privacy consent and the online account, in the menu scene on "MenuManager".
class DSGVO : public engine::Component {
public:
    static constexpr const char* TypeName = "DSGVO";
    static void Reflect(engine::TypeBuilder<DSGVO>& b);

    void Start() override;

    void ConsentWindow();
    void ShowFirstPolicy();
    void ShowSetUsername();
    void StartOfConsent();
    void GetAppId();
    void CheckUsername();
    void EndOfConsent();
    void DeleteAccount();
    void Quit();
    // Without the server: the name window offers to try the registration again or to play on
    // without a name for this run; the settings open the name window until a name is registered.
    void RetryRegistration();
    void PlayOffline();
    void RegisterName();
    bool PlaysOffline() const;

    // Length in UTF-16 code units, as the name limit counts it.
    static std::size_t Utf16Length(const std::string& utf8);
    // Without the blanks before and after it.
    static std::string Trimmed(const std::string& utf8);

    engine::CompRef<engine::Toggle> authorized;
    engine::CompRef<engine::Toggle> hasRead;
    engine::CompRef<engine::Button> dseCheck;
    engine::ObjectRef EnterNameMenu;
    engine::ObjectRef firstDSE;
    engine::ObjectRef deleteError;
    engine::CompRef<engine::Text> privateCode;
    engine::CompRef<engine::InputField> usrname;
    engine::CompRef<engine::Text> ErrorLabel;
    engine::CompRef<engine::Text> playername;
    std::vector<std::string> illegalChars;
    engine::CompRef<connPHP> dbh;
    engine::ObjectRef applePriv;
    engine::ObjectRef appleFirstPriv;
    engine::ObjectRef androidPriv;
    engine::ObjectRef androidFirstPriv;
    engine::ObjectRef noServer;      // the name window's panel with "try again" and "play offline"
    engine::ObjectRef registerName;  // the settings' way to the name window, while no name is set

private:
    void Fail(const std::string& message);
    void NoConnection();
    void RefreshLabels();
    void DropPromotion();
    static void SetActive(const engine::ObjectRef& o, bool active);
};

}  // namespace game
