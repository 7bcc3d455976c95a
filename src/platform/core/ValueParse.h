#pragma once

#include <cstddef>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "platform/core/Value.h"

namespace engine {

// Limits shared by content and scripts.
inline constexpr std::size_t kMaxTextLength = 16 * 1024;  // bytes of one text value
inline constexpr std::size_t kMaxArrayLength = 10'000;    // elements of one array field

// The one conversion of written values to field values and operation arguments, for the two
// forms they are written in: a script word, and a JSON value in content. Kinds: Int, Float, Bool,
// Text, Vector, Color. An int is a whole number that fits 32 bits, a float a finite number within
// float range, a bool true or false (no other words), a text at most kMaxTextLength bytes, a
// vector 2 or 3 numbers and a colour 3 or 4 (z defaults to 0, alpha to 1; a script writes them
// as one word, "1 2 3"). On a refusal error says what was expected and what was given; the
// caller names the field.
bool ValueFromWord(Value::Kind kind, const std::string& word, Value& out, std::string& error);
bool ValueFromJson(Value::Kind kind, const nlohmann::json& j, Value& out, std::string& error);

// The name a refusal of an operation's argument gives: "argument of Component.Operation".
std::string ArgumentName(const std::string& component, const std::string& operation);

}  // namespace engine
