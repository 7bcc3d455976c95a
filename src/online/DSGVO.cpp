#include "online/DSGVO.h"

#include <string_view>

#include "platform/core/GameObject.h"
#include "platform/core/Runtime.h"
#include "state/Keys.h"

namespace game {

namespace {
const std::string ERROR_USRNAME_ILL_CHAR = "You're using illegal characters!";
const std::string ERROR_USRNAME_SERV_CON = "Not connected to the server!";
const std::string ERROR_USRNAME_IS_USED = "The username is already used!";
const std::string ERROR_USRNAME_TOO_LONG = "The username is too long!";
const std::string ERROR_USRNAME_EMPTY = "Please enter a username!";
constexpr std::size_t kMaxNameLength = 24;
const char* const kDBHandler = "DBHandler";
// The promotion's counter and controller: both objects carry this name and survive scene loads.
const char* const kCrossPromo = "CrossPromo";
// Marks a run played without a name, so that the menu does not ask for one again before the
// next start of the game. It survives scene loads and nothing else.
const char* const kOfflineRun = "OfflineRun";
const char* const kTutorialScene = "Tutorial";
const char* const kPlatformAndroid = "1";
}  // namespace

void DSGVO::Reflect(engine::TypeBuilder<DSGVO>& b) {
    b.Field("authorized", &DSGVO::authorized)
        .Field("hasRead", &DSGVO::hasRead)
        .Field("dseCheck", &DSGVO::dseCheck)
        .Field("EnterNameMenu", &DSGVO::EnterNameMenu)
        .Field("firstDSE", &DSGVO::firstDSE)
        .Field("deleteError", &DSGVO::deleteError)
        .Field("privateCode", &DSGVO::privateCode)
        .Field("usrname", &DSGVO::usrname)
        .Field("ErrorLabel", &DSGVO::ErrorLabel)
        .Field("playername", &DSGVO::playername)
        .Field("illegalChars", &DSGVO::illegalChars)
        .Field("dbh", &DSGVO::dbh, engine::Access::CodeOwned)
        .Field("applePriv", &DSGVO::applePriv)
        .Field("appleFirstPriv", &DSGVO::appleFirstPriv)
        .Field("androidPriv", &DSGVO::androidPriv)
        .Field("androidFirstPriv", &DSGVO::androidFirstPriv)
        .Field("noServer", &DSGVO::noServer)
        .Field("registerName", &DSGVO::registerName);
    b.Op("ConsentWindow", &DSGVO::ConsentWindow)
        .Op("ShowFirstPolicy", &DSGVO::ShowFirstPolicy)
        .Op("ShowSetUsername", &DSGVO::ShowSetUsername)
        .Op("StartOfConsent", &DSGVO::StartOfConsent)
        .Op("CheckUsername", &DSGVO::CheckUsername)
        .Op("EndOfConsent", &DSGVO::EndOfConsent)
        .Op("DeleteAccount", &DSGVO::DeleteAccount)
        .Op("Quit", &DSGVO::Quit)
        .Op("RetryRegistration", &DSGVO::RetryRegistration)
        .Op("PlayOffline", &DSGVO::PlayOffline)
        .Op("RegisterName", &DSGVO::RegisterName);
}

void DSGVO::SetActive(const engine::ObjectRef& o, bool active) {
    if (o) o->SetActive(active);
}

std::size_t DSGVO::Utf16Length(const std::string& utf8) {
    std::size_t units = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        const std::size_t len = c < 0x80           ? 1
                                : (c >> 5) == 0x6  ? 2
                                : (c >> 4) == 0xE  ? 3
                                : (c >> 3) == 0x1E ? 4
                                                   : 1;
        units += len == 4 ? 2 : 1;  // characters beyond the basic plane take a surrogate pair
        i += len;
    }
    return units;
}

void DSGVO::RefreshLabels() {
    auto& prefs = runtime().prefs();
    if (privateCode) privateCode->text = "Private Code: " + prefs.GetString(KEY_PRIVATE_CODE);
    if (playername) playername->text = "User: " + prefs.GetString(KEY_USRNM);
}

void DSGVO::Start() {
    // This is the Android build: the iOS notices are hidden.
    SetActive(appleFirstPriv, false);
    SetActive(applePriv, false);
    if (engine::GameObject* handler = runtime().Find(kDBHandler))
        dbh = engine::RefTo(handler->GetComponent<connPHP>());

    auto& prefs = runtime().prefs();
    SetActive(registerName, prefs.GetInt(KEY_USERNAME_IS_SET) != 1);
    if (prefs.GetInt(KEY_USERNAME_IS_SET) != 1) return;
    RefreshLabels();
    if (prefs.GetString(KEY_STORE_APP_ID).empty()) GetAppId();
    if (!dbh) return;
    const int id = dbh->getIDbyName(prefs.GetString(KEY_USRNM));
    if (id != -1) dbh->UpdateTimestamp(std::to_string(id));
}

void DSGVO::GetAppId() {
    if (!dbh) return;
    if (dbh->getAppId(kPlatformAndroid) != 1) return;
    const std::string appId = dbh->getData().value_or("");
    runtime().log().Write(appId);
    runtime().prefs().SetString(KEY_STORE_APP_ID, appId);
}

void DSGVO::ConsentWindow() {
    if (dseCheck) dseCheck->interactable = authorized && hasRead && authorized->isOn && hasRead->isOn;
}

void DSGVO::ShowFirstPolicy() {
    SetActive(firstDSE, true);
    SetActive(EnterNameMenu, true);
}

void DSGVO::ShowSetUsername() {
    // A player who chose to play offline is asked again at the next start of the game.
    if (PlaysOffline()) return;
    SetActive(EnterNameMenu, true);
}

void DSGVO::StartOfConsent() {
    auto& prefs = runtime().prefs();
    // Recorded first, and kept whatever the backend answers.
    prefs.SetInt(KEY_SHOW_FIRST_POLICY, 1);
    if (prefs.GetString(KEY_STORE_APP_ID).empty()) GetAppId();
    if (prefs.GetInt(KEY_USERNAME_IS_SET) == 1) {
        const int id = dbh ? dbh->getIDbyName(prefs.GetString(KEY_USRNM)) : -1;
        if (id == -1 || dbh->UpdateStartConsent(std::to_string(id), prefs.GetString(KEY_PRIVATE_CODE)) != 1) {
            SetActive(deleteError, true);
            return;
        }
        SetActive(firstDSE, false);
        SetActive(EnterNameMenu, false);
    } else {
        SetActive(firstDSE, false);
    }
}

void DSGVO::Fail(const std::string& message) {
    if (!ErrorLabel) return;
    ErrorLabel->text = message;
    ErrorLabel->gameObject().SetActive(true);
}

void DSGVO::NoConnection() {
    Fail(ERROR_USRNAME_SERV_CON);
    SetActive(noServer, true);
}

std::string DSGVO::Trimmed(const std::string& utf8) {
    // Blanks around a name are typing noise, the ideographic space of a CJK keyboard too.
    static constexpr std::string_view blanks[] = {" ", "\t", "\n", "\r", "\xE3\x80\x80"};
    std::string_view name = utf8;
    for (bool more = true; more;) {
        more = false;
        for (std::string_view b : blanks) {
            for (; name.starts_with(b); more = true) name.remove_prefix(b.size());
            for (; name.ends_with(b); more = true) name.remove_suffix(b.size());
        }
    }
    return std::string(name);
}

void DSGVO::CheckUsername() {
    const std::string name = Trimmed(usrname ? usrname->text : std::string());
    if (Utf16Length(name) > kMaxNameLength) return Fail(ERROR_USRNAME_TOO_LONG);
    // A name of blanks only is no name; the player is told so rather than left wondering.
    if (name.empty()) return Fail(ERROR_USRNAME_EMPTY);
    for (const std::string& bad : illegalChars)
        if (name.find(bad) != std::string::npos) return Fail(ERROR_USRNAME_ILL_CHAR);
    if (!dbh) return NoConnection();

    const int id = dbh->getIDbyName(name);
    if (id == -1) return NoConnection();
    if (id != -2) return Fail(ERROR_USRNAME_IS_USED);
    if (dbh->InsertUser(name) == -1) {
        runtime().log().Write("Didn't set Username");
        return NoConnection();
    }

    auto& prefs = runtime().prefs();
    runtime().log().Write("Set Username");
    prefs.SetString(KEY_USRNM, name);
    if (playername) playername->text = "User: " + prefs.GetString(KEY_USRNM);
    // The private code is shown to the player and saved, never logged.
    const std::string code = dbh->getData().value_or("");
    prefs.SetString(KEY_PRIVATE_CODE, code);
    if (privateCode) privateCode->text = "Private Code: " + code;
    SetActive(EnterNameMenu, false);
    prefs.SetInt(KEY_USERNAME_IS_SET, 1);
    prefs.SetInt(KEY_TUTORIAL_ENDED, 1);
    runtime().LoadScene(kTutorialScene);
}

void DSGVO::EndOfConsent() {
    auto& prefs = runtime().prefs();
    const int id = dbh ? dbh->getIDbyName(prefs.GetString(KEY_USRNM)) : -1;
    if (id != -1 && dbh->UpdateEndConsent(std::to_string(id), prefs.GetString(KEY_PRIVATE_CODE)) == 1) {
        prefs.SetInt(KEY_SHOW_FIRST_POLICY, 0);
        DropPromotion();
        runtime().LoadScene(runtime().sceneName());
        return;
    }
    SetActive(deleteError, true);
}

void DSGVO::DeleteAccount() {
    auto& prefs = runtime().prefs();
    const int id = dbh ? dbh->getIDbyName(prefs.GetString(KEY_USRNM)) : -1;
    if (id != -1 && dbh->DeleteAccount(std::to_string(id), prefs.GetString(KEY_PRIVATE_CODE)) == 1) {
        DropPromotion();
        prefs.DeleteAll();
        runtime().LoadScene(runtime().sceneName());
        return;
    }
    SetActive(deleteError, true);
}

void DSGVO::DropPromotion() {
    // A promotion still downloading would write its keys back into the emptied store and open its
    // popup over the first-start windows: its objects go, so its load ends here and the counter
    // starts over once consent and a name are there again.
    engine::Runtime& rt = runtime();
    for (engine::GameObject* o : rt.FindAllNamed(kCrossPromo)) rt.Destroy(o);
}

void DSGVO::RetryRegistration() {
    SetActive(noServer, false);
    CheckUsername();
}

void DSGVO::PlayOffline() {
    SetActive(noServer, false);
    if (ErrorLabel) ErrorLabel->gameObject().SetActive(false);
    SetActive(EnterNameMenu, false);
    engine::Runtime& rt = runtime();
    if (!PlaysOffline()) rt.DontDestroyOnLoad(rt.CreateObject(kOfflineRun));
    rt.log().Write("Playing offline");
}

void DSGVO::RegisterName() {
    if (runtime().prefs().GetInt(KEY_USERNAME_IS_SET) != 1) SetActive(EnterNameMenu, true);
}

bool DSGVO::PlaysOffline() const {
    for (engine::GameObject* o : runtime().FindAllNamed(kOfflineRun))
        if (!o->destroyed()) return true;
    return false;
}

void DSGVO::Quit() {
    runtime().Quit();
}

}  // namespace game
