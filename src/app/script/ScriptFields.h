#pragma once

#include <string>

namespace engine {
class Component;
class Content;
class Runtime;
}  // namespace engine

namespace game {

// A component's fields as a script reads and writes them: "field" or "field[i]" for an element.

// Numbers compare as numbers (floats within 1e-4), anything else as text.
bool SameValue(const std::string& actual, const std::string& expected);
// "field" or "field[3]"; index -1 for the first.
bool SplitIndex(const std::string& fieldRef, std::string& name, int& index);
// The field's value as text; when !ok the text is the reason. `secret` when the field is one.
std::string ReadField(engine::Component& c, const std::string& fieldRef, bool& ok, bool& secret);
// Sets the field from a script's word; objects are named as the runtime finds them. False with a
// reason.
bool WriteField(const engine::Content& content, engine::Runtime& runtime, engine::Component& c,
                const std::string& fieldRef, const std::string& text, std::string& error);

}  // namespace game
