/*
 * Hands the word to a FieldReader made for this call; failures come back through error.
 */
#include "platform/content/FieldWord.h"

#include "platform/content/internal/FieldReader.h"

namespace engine {

bool FieldValueFromWord(const Content& content, const FieldInfo& field, const std::string& word, Value& out,
                        std::string& error) {
    return FieldReader(content).ReadWord(field, word, out, error);
}

}  // namespace engine
