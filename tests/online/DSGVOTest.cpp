#include <gtest/gtest.h>

#include "BackendServer.h"
#include "online/DSGVO.h"
#include "platform/net/CurlHttpClient.h"
#include "platform/ui/InputField.h"
#include "support/TempDir.h"
#include "support/TestRuntime.h"

namespace game {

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
    dsgvo->StartOfConsent();
    dsgvo->ShowSetUsername();
    rt->Find("usrname")->GetComponent<engine::InputField>()->text = "erin";
    dsgvo->CheckUsername();

    const std::string code = rt->Prefs().GetString("PrivateCode");
    ASSERT_GE(code.size(), 16u) << "the backend issues a long random code";
    EXPECT_EQ(dsgvo->privateCode->text, "Private Code: " + code);
    for (const auto& line : rt->Log().Lines()) EXPECT_EQ(line.find(code), std::string::npos) << line;
    EXPECT_EQ(rt->Prefs().GetInt("UsernameIsSet"), 1);
}

}  // namespace game
