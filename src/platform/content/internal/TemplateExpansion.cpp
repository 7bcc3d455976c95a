/*
 * Copies a built template's nodes into the file being read and adapts the copy to its instance.
 * Run goes through fixed steps: find the template, plan the copy's paths and depths, append the
 * nodes, then apply the instance's own keys and its overrides. Planning checks the copy against
 * the limits before the file is touched, so a refused instance leaves no partial copy. The copied
 * nodes form one block in the node list, so a template index becomes a file index by adding the
 * block's start. Overrides go back through the ObjectReader and meet the same checks as plain
 * objects.
 */
#include "platform/content/internal/TemplateExpansion.h"

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/base/Numbers.h"
#include "platform/content/internal/ObjectReader.h"
#include "platform/core/Binding.h"

namespace engine {

using nlohmann::json;

namespace {

// One instance being expanded, step by step.
class Expansion {
public:
    Expansion(ObjectReader& reader, const json& j, int parent)
        : _reader(reader), _ctx(reader.ctx), _j(j), _parent(parent) {}

    void Run() {
        const Template* sub = FindTemplate();
        // A template without nodes gives nothing to copy, and nodes[0] below needs one.
        if (!sub || sub->nodes.empty()) return;
        std::string rootName = sub->nodes[0].name;
        // contains comes first because ReadName also returns false for an absent name, which here
        // means keeping the template's own.
        if (_j.contains("name") && !_reader.ReadName(_j, "name", _where, rootName)) return;
        if (!PlanCopy(*sub, rootName)) return;
        const std::size_t root = CopyNodes(*sub, rootName);
        // The instance's own keys come first, so an override with an empty path, which also means
        // the root, wins over them.
        _reader.ApplyObjectKeys(root, _j, true);
        ApplyOverrides(root, sub->nodes.size());
    }

private:
    // The built template the instance names, or null after reporting why there is none.
    const Template* FindTemplate() {
        const std::string given =
            _j.contains("name") && _j["name"].is_string() ? _j["name"].get<std::string>() : "";
        const json& name = _j["template"];
        // Set before the first check, since the messages below need it; an instance without a name
        // goes by its template's.
        _where = Excerpt(
            _ctx.NodePath(_parent, given.empty() && name.is_string() ? name.get<std::string>() : given),
            kMaxPathLength);
        if (!name.is_string()) {
            _ctx.Error(_where, "template", "expected a template name");
            return nullptr;
        }
        _name = name.get<std::string>();
        auto it = _reader.templates.find(_name);
        if (it == _reader.templates.end()) {
            _ctx.Error(_where, "template", "unknown template \"" + Excerpt(_name) + "\"");
            return nullptr;
        }
        // Templates are built in the order of their includes (BuildAll); one not built yet is part
        // of a cycle through this one.
        if (it->second.state != Source::State::Built) {
            _ctx.Error(_where, "template", "template \"" + _name + "\" includes itself");
            return nullptr;
        }
        return it->second.target;
    }

    // Depths and paths of the copy inside this file, checked before anything is copied.
    bool PlanCopy(const Template& sub, const std::string& rootName) {
        std::size_t bytes = 0;
        _paths.reserve(sub.nodes.size());
        _depths.reserve(sub.nodes.size());
        for (std::size_t k = 0; k < sub.nodes.size(); ++k) {
            const Template::Node& n = sub.nodes[k];
            // Only the root is renamed, but the paths below it follow: Door with child Knob,
            // placed as Left under House, gives "House/Left" and "House/Left/Knob".
            const std::string& name = k == 0 ? rootName : n.name;
            if (n.parent < 0) {
                _paths.push_back(_ctx.NodePath(_parent, name));
                _depths.push_back(_ctx.Depth(_parent));
            } else {
                // Needs the parent's path already planned, which holds because nodes are listed
                // parent first.
                const std::string& p = _paths[static_cast<std::size_t>(n.parent)];
                _paths.push_back(p.empty() ? name : p + "/" + name);
                _depths.push_back(_depths[static_cast<std::size_t>(n.parent)] + 1);
            }
            // Depth counts from where the copy is placed: under a parent at depth 63 its root gets
            // 64 and passes, but a child gets 65 and the instance is refused.
            if (_depths.back() > kMaxObjectDepth)
                return Refuse("objects nested deeper than " + std::to_string(kMaxObjectDepth) + " levels");
            if (_paths.back().size() > kMaxPathLength)
                return Refuse("object path longer than " + std::to_string(kMaxPathLength) + " bytes");
            bytes += NodeBytes(n) + 2 * _paths.back().size();
        }
        return _ctx.Room(sub.nodes.size(), bytes, _where, _name);
    }

    bool Refuse(const std::string& why) {
        _ctx.Error(_where, "template", why + " (" + _name + ")");
        return false;
    }

    // The template's nodes appended to the file's, their references moved along; the copy's root.
    std::size_t CopyNodes(const Template& sub, const std::string& rootName) {
        Template& t = _ctx.target();
        // With 10 nodes in the file, template node 2 becomes 12, and its parent 1 becomes 11.
        const int offset = static_cast<int>(t.nodes.size());
        std::function<void(Value&)> shift = [&](Value& v) {
            if (v.kind == Value::Kind::NodeRef && v.i >= 0) v.i += offset;
            if (v.binding && v.binding->node.kind == Value::Kind::NodeRef) {
                // Copied values share their binding with the template, so shifting it in place
                // would corrupt the template and later copies.
                auto b = std::make_shared<Binding>(*v.binding);
                shift(b->node);
                v.binding = std::move(b);
            }
            for (auto& item : v.items) shift(item);
        };
        for (const Template::Node& original : sub.nodes) {
            Template::Node n = original;
            n.parent = n.parent < 0 ? _parent : n.parent + offset;
            // Tested on the new parent: the flag lasts only on a root of this file, so a surviving
            // template placed below another object loses it.
            n.survives = n.survives && n.parent < 0;
            for (auto& c : n.components)
                for (auto& [f, v] : c.fields) shift(v);
            t.nodes.push_back(std::move(n));
        }
        const auto root = static_cast<std::size_t>(offset);
        t.nodes[root].name = rootName;
        // Appended in node order, to keep paths and depths matching the nodes index by index.
        _ctx.paths.insert(_ctx.paths.end(), std::make_move_iterator(_paths.begin()),
                          std::make_move_iterator(_paths.end()));
        _ctx.depths.insert(_ctx.depths.end(), _depths.begin(), _depths.end());
        return root;
    }

    // "override": {"Child/Path": {...}} on the copy's objects, by their path inside the template.
    void ApplyOverrides(std::size_t root, std::size_t count) {
        if (!_j.contains("override")) return;
        const json& ov = _j["override"];
        // A copy, because addChildren can grow ctx.paths while the loop still uses it.
        const std::string rootPath = _ctx.paths[root];
        if (!ov.is_object()) {
            _ctx.Error(rootPath, "override", "expected an object of paths");
            return;
        }
        std::map<std::string, std::size_t> copied;  // path -> node, the first of a name winning
        // Filled before any override runs, so objects added by addChildren cannot be override
        // targets here.
        for (std::size_t k = root; k < root + count; ++k) copied.emplace(_ctx.paths[k], k);
        for (const auto& [rel, spec] : ov.items()) {
            if (_ctx.full()) break;
            // "Knob" on an instance at "House/Left" means "House/Left/Knob"; when the root's path
            // is empty it stays "Knob".
            const std::string full = rel.empty() ? rootPath : (rootPath.empty() ? rel : rootPath + "/" + rel);
            auto found = copied.find(full);
            if (found == copied.end()) {
                _ctx.Error(rootPath, "override",
                           "no object \"" + Excerpt(rel) + "\" in template \"" + _name + "\"");
                continue;
            }
            if (!spec.is_object()) {
                _ctx.Error(full, "override", "expected an object");
                continue;
            }
            ApplyOverride(found->second, spec, full);
        }
    }

    void ApplyOverride(std::size_t target, const json& spec, const std::string& path) {
        json plain = spec;
        // Taken out because ApplyObjectKeys knows "components" only as an array and the other two
        // not at all.
        for (const char* k : {"components", "addComponents", "addChildren"}) plain.erase(k);
        _reader.ApplyObjectKeys(target, plain, false);
        if (spec.contains("components")) OverrideComponents(target, spec["components"], path);
        _reader.ForEachIn(spec, "addComponents", path,
                          [&](const json& c) { _reader.ReadComponent(target, c, path); });
        _reader.ForEachIn(spec, "addChildren", path, [&](const json& c) {
            if (!_ctx.full()) _reader.ReadObject(c, static_cast<int>(target), path);
        });
    }

    // {Type: {field: value}} merged into the copy's components of those types.
    void OverrideComponents(std::size_t target, const json& comps, const std::string& path) {
        if (!comps.is_object()) {
            _ctx.Error(path, "components", "expected {Type: {field: value}}");
            return;
        }
        for (const auto& item : comps.items()) {
            // Named, not bound: the web build's compiler cannot capture a structured binding.
            const std::string& type = item.key();
            const json& fields = item.value();
            // The first component that IsA accepts for the key is changed; a second one that would
            // match keeps its values.
            auto& descs = _ctx.target().nodes[target].components;
            auto d = std::find_if(descs.begin(), descs.end(),
                                  [&](const Template::ComponentDesc& c) { return c.type->IsA(type); });
            if (d == descs.end()) {
                _ctx.Error(path, Excerpt(type), "no component " + Excerpt(type) + " to override");
                continue;
            }
            // Fields are looked up in the component's own type, not in the type the key names.
            _reader.MergeFields(*d, fields, path);
        }
    }

    ObjectReader& _reader;
    FileContext& _ctx;
    const json& _j;
    const int _parent;
    std::string _where;  // the instance, for messages
    std::string _name;   // the template's
    std::vector<std::string> _paths;
    std::vector<int> _depths;
};

}  // namespace

void ExpandInstance(ObjectReader& reader, const json& j, int parent) {
    Expansion(reader, j, parent).Run();
}

}  // namespace engine
