/*
 * Drives the name registration of the DSGVO component in the MainMenu scene, with the game's own
 * content and a real backend server inside the test process. A test types a name into the usrname
 * field, calls CheckUsername() and then looks at preferences, log and visible windows. Preferences
 * survive a runtime when the next one opens the same save file, which is how several starts of the
 * game are played through.
 */
#include <gtest/gtest.h>

#include "BackendServer.h"
#include "online/DSGVO.h"
#include "platform/core/GameObject.h"
#include "platform/net/CurlHttpClient.h"
#include "platform/store/SqliteSaveStore.h"
#include "platform/ui/InputField.h"
#include "support/TempDir.h"
#include "support/TestRuntime.h"

namespace game {

// The unit is neither bytes nor characters: Zoë has 4 bytes in UTF-8 but 3 units, and the emoji
// has 4 bytes, is one character and counts as 2 units.
TEST(DSGVO, NameLengthCountsUtf16CodeUnits) {
    const std::vector<std::pair<std::string, std::size_t>> cases = {
        {"", 0},   {"abc", 3},  {"Zoë", 3},
        {"Ωλ", 2}, {"日本", 2}, {"\xF0\x9F\x98\x80", 2} /* one emoji: a pair */,
    };
    for (const auto& [text, units] : cases) EXPECT_EQ(DSGVO::Utf16Length(text), units) << text;
}

TEST(DSGVO, RegistrationShowsAndSavesThePrivateCodeButNeverLogsIt) {
    tests::TempDir dir;
    backend::BackendOptions options;
    options.dbPath = dir.File("backend.db");
    backend::BackendServer server(options);
    std::string error;
    ASSERT_TRUE(server.Start(error)) << error;

    auto rt = testing_support::MakeRuntime(testing_support::GameContent());
    rt->ReplaceHttp(std::make_unique<engine::CurlHttpClient>());
    rt->SetSetting("backendUrl", server.baseUrl());
    rt->LoadScene("MainMenu");
    rt->FlushSceneLoad();
    rt->Step(1.f / 60);
    auto* dsgvo = rt->Find("MenuManager")->GetComponent<DSGVO>();
    ASSERT_NE(dsgvo, nullptr);
    // Consent and the name window come first, in the order a new player meets them;
    // CheckUsername() then reads the text field.
    dsgvo->StartOfConsent();
    dsgvo->ShowSetUsername();
    rt->Find("usrname")->GetComponent<engine::InputField>()->text = "erin";
    dsgvo->CheckUsername();

    const std::string code = rt->prefs().GetString("PrivateCode");
    // Must hold before the log is searched: an empty code would be found at position 0 of every
    // line.
    ASSERT_GE(code.size(), 16u) << "the backend issues a long random code";
    EXPECT_EQ(dsgvo->privateCode->text, "Private Code: " + code);
    for (const auto& line : rt->log().Lines()) EXPECT_EQ(line.find(code), std::string::npos) << line;
    EXPECT_EQ(rt->prefs().GetInt("UsernameIsSet"), 1);
}

namespace {

// A consented player's menu on the save file at `store`, with the backend at `url`.
std::unique_ptr<engine::Runtime> ConsentedMenu(const std::string& url, const std::string& store) {
    auto rt = testing_support::MakeRuntime(testing_support::GameContent());
    rt->ReplaceHttp(std::make_unique<engine::CurlHttpClient>());
    rt->ReplaceStore(engine::SqliteSaveStore::Open(store, rt->log()));
    rt->SetSetting("backendUrl", url);
    rt->prefs().SetInt("ShowFirstPolicy", 1);
    rt->LoadScene("MainMenu");
    rt->FlushSceneLoad();
    rt->Step(1.f / 60);
    return rt;
}

// A name that matches no object counts as not shown.
bool Shown(engine::Runtime& rt, const std::string& name) {
    engine::GameObject* o = rt.FindAny(name);
    return o && o->activeInHierarchy();
}

}  // namespace

// The name window without the server: trying again registers the name as soon as the server
// answers, the normal flow from there on; playing offline lasts one run of the game, so the next
// start asks for the name again, and the settings offer the way to it meanwhile.
TEST(DSGVO, WithoutTheServerTheNameWindowOffersToTryAgainOrToPlayOfflineForOneRun) {
    tests::TempDir dir;
    backend::BackendOptions options;
    options.dbPath = dir.File("backend.db");
    // Kept outside the block, because the same port goes into the URL and later to the server that
    // does answer.
    int port = 0;
    {
        // A port that was free a moment ago: nothing listens there now.
        backend::BackendServer gone(options);
        std::string error;
        ASSERT_TRUE(gone.Start(error)) << error;
        port = gone.port();
    }
    const std::string url = "http://127.0.0.1:" + std::to_string(port);

    {
        auto rt = ConsentedMenu(url, dir.File("offline.db"));
        auto* dsgvo = rt->Find("MenuManager")->GetComponent<DSGVO>();
        ASSERT_TRUE(Shown(*rt, "EnterNameMenu"));
        EXPECT_FALSE(Shown(*rt, "NoServer"));
        rt->Find("usrname")->GetComponent<engine::InputField>()->text = "ines";
        dsgvo->CheckUsername();
        EXPECT_TRUE(Shown(*rt, "NoServer"));
        dsgvo->PlayOffline();
        EXPECT_FALSE(Shown(*rt, "EnterNameMenu"));
        // Loading the menu again within one runtime stands for returning to it during the same
        // run.
        rt->LoadScene("MainMenu");
        rt->FlushSceneLoad();
        rt->Step(1.f / 60);
        EXPECT_FALSE(Shown(*rt, "EnterNameMenu")) << "asked again in the same run";
    }
    {
        // A second runtime on the same save file is the next start: what was saved is still there,
        // but the choice to play offline is not.
        auto rt = ConsentedMenu(url, dir.File("offline.db"));
        EXPECT_TRUE(Shown(*rt, "EnterNameMenu")) << "not asked again at the next start";
        EXPECT_TRUE(rt->FindAny("RegisterNameButton")->activeSelf());
    }

    // A separate save file, so the offline run above has no influence on the retry.
    auto rt = ConsentedMenu(url, dir.File("retry.db"));
    auto* dsgvo = rt->Find("MenuManager")->GetComponent<DSGVO>();
    rt->Find("usrname")->GetComponent<engine::InputField>()->text = "ines";
    dsgvo->CheckUsername();
    ASSERT_TRUE(Shown(*rt, "NoServer"));
    // The menu has held this address since it was created, so the server must come up on exactly
    // this port for the retry to reach it.
    options.port = port;
    backend::BackendServer server(options);
    std::string error;
    ASSERT_TRUE(server.Start(error)) << error;
    dsgvo->RetryRegistration();
    EXPECT_FALSE(Shown(*rt, "NoServer"));
    EXPECT_EQ(rt->prefs().GetInt("UsernameIsSet"), 1);
    EXPECT_EQ(rt->prefs().GetString("USRNM"), "ines");
    // The change to the tutorial is checked only after one more frame.
    rt->Step(1.f / 60);
    EXPECT_EQ(rt->sceneName(), "Tutorial");
    rt->LoadScene("MainMenu");
    rt->FlushSceneLoad();
    rt->Step(1.f / 60);
    EXPECT_FALSE(Shown(*rt, "EnterNameMenu"));
    EXPECT_FALSE(rt->FindAny("RegisterNameButton")->activeSelf()) << "registered: no way to a second name";
}

}  // namespace game
