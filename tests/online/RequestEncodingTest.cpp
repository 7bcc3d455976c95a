#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "online/DataBlock.h"
#include "platform/net/CurlHttpClient.h"

namespace game {
namespace {

struct EncodingCase {
    const char* name;
    std::string value;
    std::string json;  // the value as it appears inside the JSON string
    std::string form;  // the value form-encoded
};

// One value through both layers of a request: JSON escaping in api_data, then form encoding.
TEST(RequestEncoding, ValueThroughJsonAndForm) {
    const std::vector<EncodingCase> cases = {
        {"plain", "Alice42", "Alice42", "Alice42"},
        {"empty", "", "", ""},
        {"quote", "a\"b", "a\\\"b", "a%22b"},
        {"backslash", "a\\b", "a\\\\b", "a%5Cb"},
        {"control characters", std::string("\n\t\x01\x1f", 4), "\\n\\t\\u0001\\u001f", "%0A%09%01%1F"},
        {"NUL", std::string("a\0b", 3), "a\\u0000b", "a%00b"},
        {"form separators", "a&b=c+d e", "a&b=c+d e", "a%26b%3Dc%2Bd+e"},
        {"kept punctuation", "*-._", "*-._", "*-._"},
        {"other punctuation", "~!/?#%", "~!/?#%", "%7E%21%2F%3F%23%25"},
        {"non-Latin letters", "Zoë Ωμέγα 名前", "Zoë Ωμέγα 名前",
         "Zo%C3%AB+%CE%A9%CE%BC%CE%AD%CE%B3%CE%B1+%E5%90%8D%E5%89%8D"},
        {"astral plane", "\xF0\x9F\x97\xA1", "\xF0\x9F\x97\xA1", "%F0%9F%97%A1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DataBlock block{c.value, "", ""};
        std::string json = block.ToJson();
        EXPECT_EQ(json, "{\"val1\":\"" + c.json + "\",\"val2\":\"\",\"val3\":\"\"}");
        EXPECT_EQ(nlohmann::json::parse(json).at("val1").get<std::string>(), c.value);
        EXPECT_EQ(engine::CurlHttpClient::FormEncode({{"api_method", ""}, {"api_data", c.value}}),
                  "api_method=&api_data=" + c.form);
    }
}

TEST(RequestEncoding, MembersAndFieldsKeepTheirOrder) {
    EXPECT_EQ((DataBlock{"3", "1", "2"}).ToJson(), R"({"val1":"3","val2":"1","val3":"2"})");
    EXPECT_EQ(DataBlock{}.ToJson(), R"({"val1":"","val2":"","val3":""})");
    EXPECT_EQ(engine::CurlHttpClient::FormEncode({{"z", "1"}, {"a b", "2"}, {"m", ""}}), "z=1&a+b=2&m=");
    EXPECT_EQ(engine::CurlHttpClient::FormEncode({}), "");
}

// Text that is not UTF-8 cannot be sent as a JSON string; it is replaced rather than failing.
TEST(RequestEncoding, InvalidUtf8IsReplaced) {
    EXPECT_EQ((DataBlock{"a\xFF", "", ""}).ToJson(),
              "{\"val1\":\"a\xEF\xBF\xBD\",\"val2\":\"\",\"val3\":\"\"}");
}

}  // namespace
}  // namespace game
