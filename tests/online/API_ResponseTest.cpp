/*
 * Feeds raw reply bodies to API_Response::Parse and compares each result with a table row. Keys
 * match in any letter case, unknown keys are skipped, null counts as absent and the last duplicate
 * wins. Numbers and booleans become text in the string fields, while a nested value there, text in
 * IsError or a body that is no object makes the whole reply unreadable.
 */
#include <gtest/gtest.h>

#include "online/API_Response.h"

namespace game {
namespace {

// The defaults describe the reply {}, so a row names only what differs. An absent text and an
// empty one are distinct: null expects nullopt, "" expects an empty string.
struct ReadCase {
    const char* text;
    bool readable;
    bool isError = false;
    std::optional<std::string> errorMessage{};
    std::optional<std::string> responseData{};
};

TEST(API_Response, ReadingTable) {
    const std::vector<ReadCase> cases = {
        {R"({"IsError":true,"ErrorMessage":"no such user","ResponseData":"x"})", true, true, "no such user",
         "x"},
        {R"({"iserror":false,"errormessage":"m","responsedata":"42"})", true, false, "m", "42"},
        {R"({"ISERROR":true,"RESPONSEDATA":"d"})", true, true, std::nullopt, "d"},
        {R"({"isError":false,"responseData":"SUCCESS"})", true, false, std::nullopt, "SUCCESS"},
        {R"({})", true},
        {R"({"IsError":false})", true},
        {R"({"ResponseData":"only"})", true, false, std::nullopt, "only"},
        {R"({"other":[1,2],"ResponseData":"kept","Extra":{"IsError":true}})", true, false, std::nullopt,
         "kept"},
        {R"({"IsError":null,"ErrorMessage":null,"ResponseData":null})", true},
        {R"({"ResponseData":"null"})", true, false, std::nullopt, "null"},
        {R"({"ResponseData":""})", true, false, std::nullopt, ""},
        {R"({"ResponseData":3,"ErrorMessage":true})", true, false, "true", "3"},
        {R"({"IsError":1})", true, true},
        {R"({"IsError":0})", true, false},
        {R"({"responsedata":"first","ResponseData":"last"})", true, false, std::nullopt, "last"},
        {R"(  {"ResponseData" : "spaced"}  )", true, false, std::nullopt, "spaced"},
        {R"({"IsError":"true"})", false},
        {R"({"ResponseData":{"id":"1"}})", false},
        {R"({"ErrorMessage":["a"]})", false},
        {"", false},
        {"null", false},
        {"[]", false},
        {R"([{"IsError":false}])", false},
        {R"("ResponseData")", false},
        {"42", false},
        {R"({"IsError":false,"ResponseData":"cut)", false},
        {"<html>Internal Server Error</html>", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto response = API_Response::Parse(c.text);
        // A wrong verdict here ends the whole table, while the field checks below let the
        // remaining rows run.
        ASSERT_EQ(response.has_value(), c.readable);
        // An unreadable reply has no fields to compare.
        if (!response) continue;
        EXPECT_EQ(response->IsError, c.isError);
        EXPECT_EQ(response->ErrorMessage, c.errorMessage);
        EXPECT_EQ(response->ResponseData, c.responseData);
    }
}

}  // namespace
}  // namespace game
