#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/base/Math.h"
#include "platform/core/Ref.h"

namespace engine {

class Template;
class Component;
struct Binding;

// A reflected field's value, as the content loader, the UI bindings, the scenario runner and
// the state hash see it.
struct Value {
    enum class Kind {
        None,
        Int,
        Float,
        Bool,
        Text,
        Vector,
        Color,
        Object,
        Component,
        Template,
        Array,
        Binding,
        NodeRef
    };

    Kind kind = Kind::None;
    int i = 0;
    float f = 0.f;
    bool b = false;
    std::string s;
    Vec3 v;
    Color c;
    ObjectRef object;
    Component* component = nullptr;
    const Template* tmpl = nullptr;
    std::vector<Value> items;                // array entries
    std::shared_ptr<const Binding> binding;  // Kind::Binding; shared, as values are copied freely
    // NodeRef (in content only): i is the index of the referenced node of the same template
    // (-1 until resolved), s the path it was written as.

    static Value Int(int x) {
        Value r;
        r.kind = Kind::Int;
        r.i = x;
        return r;
    }
    static Value Float(float x) {
        Value r;
        r.kind = Kind::Float;
        r.f = x;
        return r;
    }
    static Value Bool(bool x) {
        Value r;
        r.kind = Kind::Bool;
        r.b = x;
        return r;
    }
    static Value Text(std::string x) {
        Value r;
        r.kind = Kind::Text;
        r.s = std::move(x);
        return r;
    }
    static Value Vector(Vec3 x) {
        Value r;
        r.kind = Kind::Vector;
        r.v = x;
        return r;
    }
    static Value Col(Color x) {
        Value r;
        r.kind = Kind::Color;
        r.c = x;
        return r;
    }
    static Value Obj(ObjectRef x) {
        Value r;
        r.kind = Kind::Object;
        r.object = std::move(x);
        return r;
    }
    static Value Comp(ObjectRef owner, Component* x) {
        Value r;
        r.kind = Kind::Component;
        r.object = std::move(owner);
        r.component = x;
        return r;
    }
    static Value Tmpl(const Template* x) {
        Value r;
        r.kind = Kind::Template;
        r.tmpl = x;
        return r;
    }
    static Value Array(std::vector<Value> xs) {
        Value r;
        r.kind = Kind::Array;
        r.items = std::move(xs);
        return r;
    }
    static Value Bind(Binding x);

    // Plain text form for dumps, checks and hashes.
    std::string ToString() const;
};

}  // namespace engine
