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

private:
    void Fail(const std::string& message);
    void RefreshLabels();
    static void SetActive(const engine::ObjectRef& o, bool active);
};

}  // namespace game
