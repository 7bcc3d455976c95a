/*
 * Parses a reply without throwing and copies the three known keys into a response. Each key is
 * lower-cased and its value goes to the reader for its field; the first unusable value rejects the
 * whole reply.
 */
#include "online/API_Response.h"

#include <nlohmann/json.hpp>

namespace game {

namespace {

using Json = nlohmann::ordered_json;

std::string Lower(const std::string& text) {
    std::string out = text;
    for (char& c : out) {
        // Only ASCII letters change, whatever the locale, which is enough to match the known keys.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// False when the value has no usable type.
bool ReadText(const Json& value, std::optional<std::string>& out) {
    if (value.is_null()) {
        // Clears the text an earlier spelling of the same key may have set.
        out.reset();
    } else if (value.is_string()) {
        out = value.get<std::string>();
    } else if (value.is_number() || value.is_boolean()) {
        // The number 42 becomes the text "42", and true becomes "true".
        out = value.dump();
    } else {
        return false;
    }
    return true;
}

bool ReadFlag(const Json& value, bool& out) {
    if (value.is_null()) {
        out = false;
    } else if (value.is_boolean()) {
        out = value.get<bool>();
    } else if (value.is_number()) {
        out = value.get<double>() != 0.0;
    } else {
        return false;
    }
    return true;
}

}  // namespace

std::optional<API_Response> API_Response::Parse(const std::string& text) {
    // With exceptions off, malformed text gives a discarded value, which the object test below
    // turns away.
    Json json = Json::parse(text, nullptr, false);
    if (!json.is_object()) return std::nullopt;
    API_Response response;
    // The ordered JSON type does not sort its keys, so with "iserror" followed by "IsError" the
    // second one is read last and wins.
    for (const auto& [key, value] : json.items()) {
        std::string name = Lower(key);
        bool usable = true;
        if (name == "iserror") {
            usable = ReadFlag(value, response.IsError);
        } else if (name == "errormessage") {
            usable = ReadText(value, response.ErrorMessage);
        } else if (name == "responsedata") {
            usable = ReadText(value, response.ResponseData);
        }
        if (!usable) return std::nullopt;
    }
    return response;
}

}  // namespace game
