#pragma once

#include <string>

#include "platform/core/Content.h"

namespace engine {

// A field element written as one word, as a script sets it: read by the content loader's own
// rules for the field's kind (numbers, sprites, templates, "null" for no template), so a word
// means what it would mean in a content file. References and bindings are not words: false.
bool FieldValueFromWord(const Content& content, const FieldInfo& field, const std::string& word, Value& out,
                        std::string& error);

}  // namespace engine
