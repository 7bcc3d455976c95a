/*
 * Converts written values to typed ones through a single switch, so that script words and JSON
 * content obey the same rules. Each entry point wraps its input in a small view that hides which
 * form it came in, and the switch asks that view for the type it needs. The output is assigned
 * only once a conversion has succeeded; a refusal fills the error text and leaves the output as it
 * was.
 */
#include "platform/core/ValueParse.h"

#include <nlohmann/json.hpp>
#include <sstream>
#include <vector>

#include "platform/base/JsonText.h"
#include "platform/base/Numbers.h"

namespace engine {

using nlohmann::json;

namespace {

// A written value before it is given a kind: from a script every value is a word; content
// tells numbers, bools and texts apart itself.
struct Written {
    // Exactly one of the two pointers is set, and every accessor picks its branch by testing j.
    // Both are borrowed, so the source must outlive this view.
    const json* j = nullptr;            // content
    const std::string* word = nullptr;  // script

    std::string Shown() const { return j ? JsonExcerpt(*j) : Excerpt(*word); }
    bool Int(int& out) const { return j ? IntFromJson(*j, out) : IntFromText(*word, out); }
    bool Float(float& out) const { return j ? FloatFromJson(*j, out) : FloatFromText(*word, out); }
    bool Bool(bool& out) const {
        if (j) {
            if (!j->is_boolean()) return false;
            out = j->get<bool>();
            return true;
        }
        if (*word != "true" && *word != "false") return false;
        out = *word == "true";
        return true;
    }
    // Returns a pointer into the source, without copying. A script word always counts as text,
    // even "12", while a JSON number or bool gives null.
    const std::string* Text() const {
        if (!j) return word;
        return j->is_string() ? j->get_ptr<const std::string*>() : nullptr;
    }
    // The numbers of a vector or colour: a JSON array of numbers, or a word of blank-separated numbers.
    bool Numbers(std::size_t least, std::size_t most, float* out) const {
        // Entries that are not written keep what the caller put in out, which is how z and alpha
        // get their defaults. On failure some entries may already be overwritten.
        std::size_t n = 0;
        if (j) {
            if (!j->is_array() || j->size() < least || j->size() > most) return false;
            // The size check above keeps n below most, so out cannot be overrun here.
            for (const auto& e : *j)
                if (!FloatFromJson(e, out[n++])) return false;
            return true;
        }
        std::istringstream in(*word);
        std::string w;
        // The count is tested before each write: for a vector (most is 3) the word "1 2 3 4" fails
        // at its fourth number without touching out[3]. An empty word reads no numbers and fails
        // the minimum below.
        while (in >> w)
            if (n >= most || !FloatFromText(w, out[n++])) return false;
        return n >= least;
    }
};

bool Convert(Value::Kind kind, const Written& in, Value& out, std::string& error) {
    auto refuse = [&](const std::string& expected) {
        error = expected + ", got " + in.Shown();
        return false;
    };
    switch (kind) {
        case Value::Kind::Int: {
            int i;
            if (!in.Int(i)) return refuse(kExpectedInt);
            out = Value::Int(i);
            return true;
        }
        case Value::Kind::Float: {
            float f;
            if (!in.Float(f)) return refuse(kExpectedFloat);
            out = Value::Float(f);
            return true;
        }
        case Value::Kind::Bool: {
            bool b;
            if (!in.Bool(b)) return refuse("expected true or false");
            out = Value::Bool(b);
            return true;
        }
        case Value::Kind::Text: {
            const std::string* s = in.Text();
            if (!s) return refuse("expected text");
            // This refusal does not go through refuse, so the message gives the limit without
            // quoting the long text.
            if (s->size() > kMaxTextLength) {
                error = "text longer than " + std::to_string(kMaxTextLength) + " bytes";
                return false;
            }
            out = Value::Text(*s);
            return true;
        }
        case Value::Kind::Vector: {
            // "1 2" becomes (1, 2, 0), as the third entry is left at its default.
            float a[3] = {0.f, 0.f, 0.f};
            if (!in.Numbers(2, 3, a))
                return refuse("expected 2 or 3 numbers from -3.4e38 to 3.4e38 (x, y[, z])");
            out = Value::Vector({a[0], a[1], a[2]});
            return true;
        }
        case Value::Kind::Color: {
            float a[4] = {0.f, 0.f, 0.f, 1.f};
            if (!in.Numbers(3, 4, a))
                return refuse("expected 3 or 4 numbers from -3.4e38 to 3.4e38 (r, g, b[, a])");
            out = Value::Col({a[0], a[1], a[2], a[3]});
            return true;
        }
        // References, arrays, templates and bindings end here, as does None.
        default:
            error = "this kind of value is not written as plain data";
            return false;
    }
}

}  // namespace

bool ValueFromWord(Value::Kind kind, const std::string& word, Value& out, std::string& error) {
    Written w;
    w.word = &word;
    return Convert(kind, w, out, error);
}

bool ValueFromJson(Value::Kind kind, const json& j, Value& out, std::string& error) {
    Written w;
    w.j = &j;
    return Convert(kind, w, out, error);
}

std::string ArgumentName(const std::string& component, const std::string& operation) {
    return "argument of " + component + "." + operation;
}

}  // namespace engine
