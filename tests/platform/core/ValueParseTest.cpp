#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/core/ValueParse.h"

using engine::Value;

namespace {

const char* const kSame = "as the word";

struct Case {
    Value::Kind kind;
    std::string written;         // a script word; also parsed as JSON unless json is given
    const char* result;          // the value's text form, or nullptr when refused
    const char* json = nullptr;  // the JSON form when it differs from the word
    const char* jsonResult = kSame;
};

}  // namespace

// One rule per kind for scripts and content: the same values pass, the same are refused, with
// the same message.
TEST(ValueParse, ScriptWordsAndContentFollowTheSameRules) {
    using K = Value::Kind;
    const std::vector<Case> cases = {
        {K::Int, "4", "4"},
        {K::Int, "-2147483648", "-2147483648"},
        {K::Int, "2147483647", "2147483647"},
        {K::Int, "2147483648", nullptr},
        {K::Int, "4294967298", nullptr},            // once stored as 2
        {K::Int, "99999999999", nullptr},           // once stored as 1215752191
        {K::Int, "18446744073709551615", nullptr},  // once loaded as -1
        {K::Int, "-9223372036854775809", nullptr},
        {K::Int, "1.5", nullptr},
        {K::Int, "4.0", nullptr},
        {K::Int, "1e3", nullptr},
        {K::Int, "+5", nullptr, "\"+5\""},
        {K::Int, "5", "5", "\"5\"", nullptr},  // content keeps numbers and texts apart
        {K::Int, "abc", nullptr, "\"abc\""},
        {K::Float, "0.5", "0.5"},
        {K::Float, "-1e-3", "-0.001"},
        {K::Float, "7", "7"},
        {K::Float, "3.4e38", "3.4e+38"},
        {K::Float, "1e-50", "0"},      // too small to matter is zero
        {K::Float, "1e300", nullptr},  // once loaded as inf
        {K::Float, "-1e39", nullptr},
        {K::Float, "nan", nullptr, "\"nan\""},
        {K::Float, "inf", nullptr, "\"inf\""},
        {K::Float, "0x10", nullptr, "\"0x10\""},
        {K::Float, ".5", nullptr, "\".5\""},
        {K::Float, "1.", nullptr, "\"1.\""},
        {K::Bool, "true", "true"},
        {K::Bool, "false", "false"},
        {K::Bool, "yes", nullptr, "\"yes\""},  // once passed as false by `call`
        {K::Bool, "1", nullptr},
        {K::Bool, "True", nullptr, "\"True\""},
        {K::Text, "any text", "any text", "\"any text\""},
        {K::Text, "5", "5", "5", nullptr},
        {K::Vector, "1 2", "1 2 0", "[1, 2]"},
        {K::Vector, "1 2 3", "1 2 3", "[1, 2, 3]"},
        {K::Vector, "1", nullptr, "[1]"},
        {K::Vector, "1 2 3 4", nullptr, "[1, 2, 3, 4]"},
        {K::Vector, "1 1e300", nullptr, "[1, 1e300]"},
        {K::Color, "1 0 0", "1 0 0 1", "[1, 0, 0]"},
        {K::Color, "1 0", nullptr, "[1, 0]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        Value word, json;
        std::string wordError, jsonError;
        const bool wordOk = engine::ValueFromWord(c.kind, c.written, word, wordError);
        EXPECT_EQ(wordOk, c.result != nullptr) << wordError;
        if (wordOk && c.result) {
            EXPECT_EQ(word.ToString(), c.result);
        }

        const char* jsonResult = c.jsonResult == kSame ? c.result : c.jsonResult;
        const auto j = nlohmann::json::parse(c.json ? c.json : c.written.c_str());
        const bool jsonOk = engine::ValueFromJson(c.kind, j, json, jsonError);
        EXPECT_EQ(jsonOk, jsonResult != nullptr) << jsonError;
        if (jsonOk && jsonResult) {
            EXPECT_EQ(json.ToString(), jsonResult);
        }
        // The same refusal, up to how the given value is shown.
        if (!wordOk && !jsonOk) {
            EXPECT_EQ(wordError.substr(0, wordError.find(", got")),
                      jsonError.substr(0, jsonError.find(", got")));
        }
    }
}

TEST(ValueParse, RefusalsSayWhatWasExpectedAndShowWhatWasGiven) {
    Value v;
    std::string error;
    EXPECT_FALSE(engine::ValueFromWord(Value::Kind::Int, "4294967298", v, error));
    EXPECT_EQ(error, "expected an integer from -2147483648 to 2147483647, got 4294967298");
    EXPECT_FALSE(engine::ValueFromWord(Value::Kind::Bool, "yes", v, error));
    EXPECT_EQ(error, "expected true or false, got yes");
    EXPECT_FALSE(engine::ValueFromJson(Value::Kind::Float, nlohmann::json(1e300), v, error));
    EXPECT_EQ(error, "expected a number from -3.4e38 to 3.4e38, got 1e+300");
    // A huge value is shown cut, so that one bad input does not make a huge message.
    EXPECT_FALSE(engine::ValueFromWord(Value::Kind::Int, std::string(1 << 20, '9'), v, error));
    EXPECT_LT(error.size(), 200u);
    EXPECT_FALSE(
        engine::ValueFromWord(Value::Kind::Text, std::string(engine::kMaxTextLength + 1, 't'), v, error));
    EXPECT_EQ(error, "text longer than 16384 bytes");
    EXPECT_TRUE(engine::ValueFromWord(Value::Kind::Text, std::string(engine::kMaxTextLength, 't'), v, error));
}
