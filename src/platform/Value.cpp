/*
 * Renders a Value as text according to its kind, with Num formatting the floats and ToString
 * calling itself for values nested in arrays and bindings. A missing object, component or template
 * reads as "null", while a Value of kind None gives an empty string.
 */
#include "platform/Value.h"

#include <cstdio>

#include "platform/Component.h"
#include "platform/Content.h"
#include "platform/GameObject.h"
#include "platform/Reflection.h"

namespace engine {

namespace {
// At most six significant digits, without trailing zeros: 0.5 gives "0.5", but 1234567 gives
// "1.23457e+06".
std::string Num(float f) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(f));
    return buf;
}
}  // namespace

std::string Value::ToString() const {
    switch (kind) {
        case Kind::None: return "";
        case Kind::Int: return std::to_string(i);
        case Kind::Float: return Num(f);
        case Kind::Bool: return b ? "true" : "false";
        case Kind::Text: return s;
        case Kind::Vector: return Num(v.x) + " " + Num(v.y) + " " + Num(v.z);
        case Kind::Color: return Num(c.r) + " " + Num(c.g) + " " + Num(c.b) + " " + Num(c.a);
        case Kind::Object: return object ? object->Path() : "null";
        case Kind::Component:
            return object && component ? object->Path() + ":" + component->type().name : "null";
        case Kind::Template: return tmpl ? tmpl->name : "null";
        case Kind::NodeRef: return "#" + std::to_string(i);
        // The first item goes before the colon and an optional second one in parentheses: items
        // Text "door" and Int 2, with s "Lock" and op "Set", give "door:Lock.Set(2)".
        case Kind::Binding:
            return (items.empty() ? std::string("null") : items[0].ToString()) + ":" + s + "." + op +
                   (items.size() > 1 ? "(" + items[1].ToString() + ")" : "");
        case Kind::Array: {
            std::string out = "[";
            for (std::size_t k = 0; k < items.size(); ++k) out += (k ? ", " : "") + items[k].ToString();
            return out + "]";
        }
    }
    return "";
}

}  // namespace engine
