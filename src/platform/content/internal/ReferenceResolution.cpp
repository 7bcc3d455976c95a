/*
 * Replaces the node paths in a file's field values by node indices, once its nodes are read, so a
 * reference may point to an object written later. A Resolver first maps each path to a node, then
 * visits the fields of every component and walks nested values and binding targets. References
 * that a copied template had already resolved hold an index and are passed over. Faults are
 * reported and the walk goes on.
 */
#include "platform/content/internal/ReferenceResolution.h"

#include <algorithm>
#include <map>

#include "platform/content/internal/FileContext.h"
#include "platform/core/Binding.h"

namespace engine {

namespace {

class Resolver {
public:
    explicit Resolver(FileContext& ctx) : _ctx(ctx), _t(ctx.target()) {
        // emplace keeps the first entry, so of two objects with the same path the earlier one is
        // found.
        for (std::size_t k = 0; k < ctx.paths.size(); ++k) _byPath.emplace(ctx.paths[k], static_cast<int>(k));
    }

    void Run() {
        for (std::size_t n = 0; n < _t.nodes.size(); ++n)
            for (auto& desc : _t.nodes[n].components)
                for (auto& [field, value] : desc.fields) {
                    _node = n;
                    _field = field;
                    _fieldName = desc.type->name + "." + field->name;
                    Walk(value);
                }
    }

private:
    void Walk(Value& v) {
        if (v.kind == Value::Kind::NodeRef && v.i < 0) {
            // Only a field of kind Component asks for a component on the target; other references
            // need just the object.
            const std::string need = _field->kind == FieldKind::Component ? _field->refType : "";
            Resolve(v, need, "dangling reference \"", "\"");
        } else if (v.kind == Value::Kind::Binding) {
            if (!v.binding || v.binding->node.kind != Value::Kind::NodeRef || v.binding->node.i >= 0) return;
            // The binding is held by shared pointer and other values may share it, so a copy is
            // changed instead.
            auto b = std::make_shared<Binding>(*v.binding);
            Resolve(b->node, b->component, "dangling binding target \"", "binding target \"");
            v.binding = std::move(b);
        } else {
            for (auto& item : v.items) Walk(item);
        }
    }

    // A reference to the node its path names, which must carry a component of type need (when
    // one is needed); danglingText and targetText open the messages.
    void Resolve(Value& ref, const std::string& need, const char* danglingText, const char* targetText) {
        const std::string& at = _ctx.paths[_node];
        auto it = _byPath.find(ref.s);
        if (it == _byPath.end()) {
            _ctx.Error(at, _fieldName, danglingText + ref.s + "\"");
            // Done after the message, which still needs the path in ref.s.
            ref = Value::Obj({});
            return;
        }
        ref.i = it->second;
        if (need.empty()) return;
        const auto& components = _t.nodes[static_cast<std::size_t>(it->second)].components;
        if (std::none_of(components.begin(), components.end(),
                         [&](const auto& c) { return c.type->IsA(need); }))
            _ctx.Error(at, _fieldName, targetText + ref.s + "\" has no component " + need);
    }

    FileContext& _ctx;
    Template& _t;
    std::map<std::string, int> _byPath;
    std::size_t _node = 0;
    const FieldInfo* _field = nullptr;
    std::string _fieldName;
};

}  // namespace

void ResolveReferences(FileContext& ctx) {
    Resolver(ctx).Run();
}

}  // namespace engine
