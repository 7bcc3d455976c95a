/*
 * Turns tagged values into plain text, choosing the member to read by the kind and calling itself
 * for array items and for the parts of a binding. References print as paths or names rather than
 * addresses, so the text does not depend on where objects sit in memory.
 */
#include "platform/core/Value.h"

#include <cstdio>

#include "platform/core/Binding.h"
#include "platform/core/Component.h"
#include "platform/core/Content.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflection.h"

namespace engine {

namespace {
std::string Num(float f) {
    // %g keeps six significant digits: 0.5 gives "0.5" and 1234567 gives "1.23457e+06". Floats
    // that differ beyond that print alike, and so look equal to whoever compares the texts.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(f));
    return buf;
}
std::string Join(std::initializer_list<float> xs) {
    std::string out;
    for (float x : xs) {
        if (!out.empty()) out += ' ';
        out += Num(x);
    }
    return out;
}
}  // namespace

Value Value::Bind(Binding x) {
    Value r;
    r.kind = Kind::Binding;
    r.binding = std::make_shared<const Binding>(std::move(x));
    return r;
}

// Strings are built by appending: GCC 12 at -O3 warns falsely (-Wrestrict) on "x" + string here.
std::string Value::ToString() const {
    switch (kind) {
        case Kind::None:
            return "";
        case Kind::Int:
            return std::to_string(i);
        case Kind::Float:
            return Num(f);
        case Kind::Bool:
            return b ? "true" : "false";
        case Kind::Text:
            return s;
        case Kind::Vector:
            return Join({v.x, v.y, v.z});
        case Kind::Color:
            return Join({c.r, c.g, c.b, c.a});
        case Kind::Object:
            return object ? object->Path() : "null";
        case Kind::Component: {
            // Both parts are needed: the path comes from the owner, the type name from the
            // component.
            if (!object || !component) return "null";
            std::string out = object->Path();
            out += ':';
            out += component->type().name;
            return out;
        }
        case Kind::Template:
            return tmpl ? tmpl->name : "null";
        case Kind::NodeRef: {
            // An unresolved reference prints its index too, as "#-1".
            std::string out(1, '#');
            out += std::to_string(i);
            return out;
        }
        case Kind::Binding: {
            if (!binding) return "null";
            const Binding& m = *binding;
            // The target is shown by node index if it is a node reference, else by its written
            // name, else by the path of the object itself. With the name "Door", component
            // "Mover", operation "Open" and argument 2 the text is "Door:Mover.Open(2)"; without
            // an argument the brackets are left out.
            std::string out = m.node.kind == Kind::NodeRef ? m.node.ToString()
                              : m.targetName.empty()       ? Obj(m.target).ToString()
                                                           : m.targetName;
            out += ':';
            out += m.component;
            out += '.';
            out += m.operation;
            if (m.argument.kind != Kind::None) {
                out += '(';
                out += m.argument.ToString();
                out += ')';
            }
            return out;
        }
        case Kind::Array: {
            std::string out = "[";
            for (std::size_t k = 0; k < items.size(); ++k) {
                if (k) out += ", ";
                out += items[k].ToString();
            }
            out += ']';
            return out;
        }
    }
    return "";
}

}  // namespace engine
