/*
 * Translates between the words for saved types and the store's entries through one table that
 * serves both directions, so a word from SavedTypeWord is read back as the same type. Reading
 * finds the row first, because its kind decides how the value's word is parsed.
 */
#include "app/text/SavedValueText.h"

#include "app/text/ScriptWords.h"
#include "platform/core/ValueParse.h"

namespace game {

namespace {

using Type = engine::SaveStore::Type;

struct SavedType {
    const char* word;
    engine::Value::Kind kind;
    Type type;
};
constexpr SavedType kSavedTypes[] = {{"int", engine::Value::Kind::Int, Type::Int},
                                     {"float", engine::Value::Kind::Float, Type::Float},
                                     {"text", engine::Value::Kind::Text, Type::Text}};

}  // namespace

bool SavedEntryFromWords(const std::string& type, const std::string& key, const std::string& value,
                         engine::SaveStore::Entry& out, std::string& error) {
    const SavedType* saved = nullptr;
    for (const SavedType& t : kSavedTypes)
        if (type == t.word) saved = &t;
    if (!saved) {
        error = "unknown type " + Quote(type) + " (int, float or text)";
        return false;
    }
    engine::Value v;
    std::string why;
    if (!engine::ValueFromWord(saved->kind, value, v, why)) {
        error = key + ": " + why;
        return false;
    }
    // Reset only after the value has parsed, so a failed call leaves the caller's entry as it was.
    out = {};
    out.key = key;
    out.type = saved->type;
    out.i = v.i;
    out.f = v.f;
    out.text = v.s;
    return true;
}

const char* SavedTypeWord(engine::SaveStore::Type type) {
    for (const SavedType& t : kSavedTypes)
        if (t.type == type) return t.word;
    // Reached only for a type that has no row in the table.
    return "text";
}

}  // namespace game
