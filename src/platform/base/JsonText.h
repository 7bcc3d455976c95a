#pragma once

#include <cstddef>
#include <nlohmann/json_fwd.hpp>
#include <string>

namespace engine {

// What made a JSON text unreadable, and where: the location of the enclosing value in the
// document ("objects[0].components[1]") and the key being read there, if any.
struct JsonProblem {
    std::string where;
    std::string key;
    std::string message;
};

// Parses JSON text, refusing nesting deeper than maxDepth (so that nothing that walks the document
// later can run out of stack) and numbers that do not fit a double. Never throws for bad input.
bool ParseJsonText(const std::string& text, std::size_t maxDepth, nlohmann::json& out, JsonProblem& problem);

// A JSON number under the number rules (base/Numbers.h).
bool IntFromJson(const nlohmann::json& j, int& out);
bool FloatFromJson(const nlohmann::json& j, float& out);

// A JSON value as quoted in a message, cut when long.
std::string JsonExcerpt(const nlohmann::json& j);

}  // namespace engine
