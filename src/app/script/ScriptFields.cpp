/*
 * Reads, writes and compares component fields by the names and words a script uses. ReadField and
 * WriteField both split the reference with SplitIndex and find the field through the component's
 * type; one turns the value into text, the other parses a word into a value and sets it. SameValue
 * compares such texts with a tolerance. Failures come back as a flag and a reason, so the caller
 * decides whether to throw.
 */
#include "app/script/ScriptFields.h"

#include <cmath>
#include <sstream>

#include "app/text/ScriptWords.h"
#include "platform/base/Numbers.h"
#include "platform/content/FieldWord.h"
#include "platform/core/Content.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflection.h"
#include "platform/core/Runtime.h"
#include "platform/core/ValueParse.h"

namespace game {

using engine::Component;
using engine::FieldInfo;
using engine::FieldKind;
using engine::GameObject;
using engine::Value;

// Equal text is accepted first, which is the only way for words that are not numbers to match. Two
// single numbers are then compared by value: "1" matches "1.00005" but not "1.001".
bool SameValue(const std::string& actual, const std::string& expected) {
    if (actual == expected) return true;
    float a, e;
    if (engine::FloatFromText(actual, a) && engine::FloatFromText(expected, e))
        return std::fabs(a - e) <= 1e-4f;
    // Vectors and colours: word by word.
    std::istringstream as(actual), es(expected);
    std::string aw, ew;
    bool any = false;
    while (true) {
        // Both streams are read in each round before either result is tested, so they stay in
        // step. "1 2" against "1 2 3" fails in the third round, where only one side still has a
        // word.
        const bool ha = static_cast<bool>(as >> aw), he = static_cast<bool>(es >> ew);
        // `any` keeps two differing texts made only of blanks from counting as equal.
        if (!ha || !he) return !ha && !he && any;
        if (!(engine::FloatFromText(aw, a) && engine::FloatFromText(ew, e) && std::fabs(a - e) <= 1e-4f))
            return false;
        // Reached only when both words were numbers within the tolerance; a pair of other words
        // has already returned false, even if they are the same.
        any = true;
    }
}

bool SplitIndex(const std::string& fieldRef, std::string& name, int& index) {
    // -1 means "no index" to both callers, so it is set before the bracket is looked for.
    index = -1;
    const auto open = fieldRef.find('[');
    if (open == std::string::npos) {
        name = fieldRef;
        return true;
    }
    if (fieldRef.back() != ']') return false;
    // For "items[3]" the bracket is at 5 and the size is 8, so the name is "items" and the index
    // text is the 8 - 5 - 2 = 1 character "3".
    name = fieldRef.substr(0, open);
    // The largest index is checked where the field is written, with the field's name.
    return engine::IntFromText(fieldRef.substr(open + 1, fieldRef.size() - open - 2), index) && index >= 0;
}

std::string ReadField(Component& c, const std::string& fieldRef, bool& ok, bool& secret) {
    std::string name;
    int index;
    // Cleared up front, so each early return below is a failure whose text is the reason.
    ok = false;
    secret = false;
    if (!SplitIndex(fieldRef, name, index)) return "bad field " + fieldRef;
    const FieldInfo* f = c.type().FindField(name);
    if (!f) return "no field " + c.type().name + "." + name;
    Value v = f->get(c);
    if (index >= 0) {
        // An index needs an array field and an existing element; reading never extends the array.
        // Without an index the whole array is returned as one text.
        if (!f->array || static_cast<std::size_t>(index) >= v.items.size()) return "no element " + fieldRef;
        v = v.items[static_cast<std::size_t>(index)];
    }
    ok = true;
    // Set even for a single element, so the caller can hide it as it would the whole field.
    secret = f->secret;
    return v.ToString();
}

// Everything is checked and parsed before the field is set, so a false return leaves the component
// unchanged.
bool WriteField(const engine::Content& content, engine::Runtime& runtime, Component& c,
                const std::string& fieldRef, const std::string& text, std::string& error) {
    std::string name;
    int index;
    if (!SplitIndex(fieldRef, name, index)) {
        error = "bad field " + fieldRef;
        return false;
    }
    const FieldInfo* f = c.type().FindField(name);
    if (!f) {
        error = "no field " + c.type().name + "." + name;
        return false;
    }
    if (f->array && index < 0) {
        error = name + " is an array: set " + name + "[i]";
        return false;
    }
    // Checked before the resize below, so a huge index in a script cannot make the array grow
    // without bound.
    if (index >= static_cast<int>(engine::kMaxArrayLength)) {
        error = c.type().name + "." + name + ": index " + std::to_string(index) + " above the largest, " +
                std::to_string(engine::kMaxArrayLength - 1);
        return false;
    }
    Value v;
    if (f->kind == FieldKind::Object || f->kind == FieldKind::Component) {
        // A script names objects as its other commands do; content writes node paths.
        GameObject* target = text == "null" ? nullptr : runtime.FindPath(text);
        // The comma expression stores the reason and returns false. The word "null" is no error:
        // it clears the reference.
        if (!target && text != "null") return error = "no object " + Quote(text), false;
        v = !target                        ? Value::Obj({})
            : f->kind == FieldKind::Object ? Value::Obj(target->ref())
                                           : Value::Comp(target->ref(), target->GetComponent(f->refType));
    } else if (f->kind == FieldKind::Binding) {
        return error = "bindings cannot be set from a script", false;
    } else if (!engine::FieldValueFromWord(content, *f, text, v, error)) {
        error = c.type().name + "." + name + ": " + error;
        return false;
    }
    // An element is written by reading the whole array, changing the copy and setting it back. A
    // short array grows to fit: index 4 on a length of 2 resizes to 5 and leaves elements 2 and 3
    // as default values.
    if (index >= 0) {
        Value all = f->get(c);
        if (static_cast<std::size_t>(index) >= all.items.size())
            all.items.resize(static_cast<std::size_t>(index) + 1);
        all.items[static_cast<std::size_t>(index)] = v;
        f->set(c, all);
    } else {
        f->set(c, v);
    }
    return true;
}

}  // namespace game
