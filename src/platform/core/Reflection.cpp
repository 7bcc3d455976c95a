/*
 * Maps field kinds to display names and to the kind of Value that carries them, and searches a
 * type's tables by name. Fields are searched from the front, operations and routines from the
 * back, which matters when a name occurs twice. The pointers returned point into the table's
 * vectors, so they last only until that table is changed.
 */
#include "platform/core/Reflection.h"

#include <algorithm>
#include <cstdio>

namespace engine {

const char* FieldKindName(FieldKind kind) {
    switch (kind) {
        case FieldKind::Int:
            return "int";
        case FieldKind::Float:
            return "float";
        case FieldKind::Bool:
            return "bool";
        case FieldKind::Text:
            return "text";
        case FieldKind::Vector:
            return "vector";
        case FieldKind::Color:
            return "color";
        case FieldKind::Key:
            return "key";
        case FieldKind::Object:
            return "object reference";
        case FieldKind::Component:
            return "component reference";
        case FieldKind::Template:
            return "template reference";
        case FieldKind::Sprite:
            return "sprite";
        case FieldKind::Atlas:
            return "sprite atlas";
        case FieldKind::Clip:
            return "clip";
        case FieldKind::Binding:
            return "binding";
    }
    // Reached only by a value outside the enum; without a default case the compiler can warn about
    // a kind left out above.
    return "?";
}

Value::Kind ValueKindOf(FieldKind kind) {
    switch (kind) {
        case FieldKind::Int:
            return Value::Kind::Int;
        case FieldKind::Float:
            return Value::Kind::Float;
        case FieldKind::Bool:
            return Value::Kind::Bool;
        // These five kinds all travel as text; only the FieldKind tells them apart.
        case FieldKind::Text:
        case FieldKind::Key:
        case FieldKind::Sprite:
        case FieldKind::Atlas:
        case FieldKind::Clip:
            return Value::Kind::Text;
        case FieldKind::Vector:
            return Value::Kind::Vector;
        case FieldKind::Color:
            return Value::Kind::Color;
        case FieldKind::Object:
            return Value::Kind::Object;
        case FieldKind::Component:
            return Value::Kind::Component;
        case FieldKind::Template:
            return Value::Kind::Template;
        case FieldKind::Binding:
            return Value::Kind::Binding;
    }
    return Value::Kind::None;
}

const FieldInfo* TypeInfo::FindField(const std::string& n) const {
    auto it = std::find_if(fields.begin(), fields.end(), [&](const FieldInfo& f) { return f.name == n; });
    return it == fields.end() ? nullptr : &*it;
}

const OpInfo* TypeInfo::FindOp(const std::string& n) const {
    // Later entries are the derived type's own: they win over a base operation of the same name.
    auto it = std::find_if(ops.rbegin(), ops.rend(), [&](const OpInfo& o) { return o.name == n; });
    return it == ops.rend() ? nullptr : &*it;
}

// Searches backwards for the same reason as FindOp: with a base Run followed by the type's own
// Run, the own one is found.
const RoutineInfo* TypeInfo::FindRoutine(const std::string& n) const {
    auto it =
        std::find_if(routines.rbegin(), routines.rend(), [&](const RoutineInfo& r) { return r.name == n; });
    return it == routines.rend() ? nullptr : &*it;
}

bool TypeInfo::IsA(const std::string& typeName) const {
    // Begins with this type, so a type counts as itself. It sees only bases taken over through
    // TypeBuilder::Base, not C++ inheritance as such.
    for (const TypeInfo* t = this; t; t = t->base)
        if (t->name == typeName) return true;
    return false;
}

}  // namespace engine
