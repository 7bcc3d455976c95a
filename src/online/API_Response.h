#pragma once

#include <optional>
#include <string>

namespace game {

// A backend reply. Keys match whatever their letter case; other keys are ignored; a missing key,
// or one whose value is JSON null, leaves false or absent.
class API_Response {
public:
    bool IsError = false;
    std::optional<std::string> ErrorMessage;
    std::optional<std::string> ResponseData;

    // nullopt when the text is not a JSON object, or a known key holds a value of no usable type:
    // IsError takes a bool or a number (non-zero is true); the two texts take a string, or a
    // number or bool as its JSON text. An object or array in any of them makes the reply unreadable.
    // When a key appears more than once (in any letter case), the last one counts.
    static std::optional<API_Response> Parse(const std::string& text);
};

}  // namespace game
