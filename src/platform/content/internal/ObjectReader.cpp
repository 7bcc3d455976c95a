/*
 * Turns the JSON objects of one file into nodes of its template, depth first: ReadObject appends a
 * node with its path and depth, ApplyObjectKeys fills it, and its children go through ReadObject
 * again. So a parent comes before its children in the node list, which the path and depth lookups
 * rely on. An object with a "template" key goes to ExpandInstance, which calls back into this
 * reader for the copied nodes. Faults go to the shared context and reading continues where it can,
 * so one pass can report several.
 */
#include "platform/content/internal/ObjectReader.h"

#include <algorithm>
#include <set>

#include "platform/base/Numbers.h"
#include "platform/content/internal/TemplateExpansion.h"
#include "platform/core/ValueParse.h"

namespace engine {

using nlohmann::json;

namespace {

// A plain value counts 0, [] counts 1 and [[1]] counts 2.
std::size_t JsonDepth(const json& j) {
    std::size_t deepest = 0;
    if (j.is_structured())
        for (const auto& e : j) deepest = std::max(deepest, JsonDepth(e));
    return j.is_structured() ? deepest + 1 : 0;
}

// The z of fallback, not the node's present one, is used unless j has three elements: a scale read
// from [2, 3] becomes (2, 3, 1). On failure out is left as it was.
bool ReadVec(const json& j, Vec3& out, Vec3 fallback, std::string& error) {
    Value v;
    if (!ValueFromJson(Value::Kind::Vector, j, v, error)) return false;
    out = {v.v.x, v.v.y, j.size() == 3 ? v.v.z : fallback.z};
    return true;
}

}  // namespace

void ObjectReader::ReadObject(const json& j, int parent, const std::string& parentPath) {
    const std::string where = parentPath.empty() ? "(object)" : parentPath;
    if (!j.is_object()) {
        ctx.Error(where, "", "an object must be a JSON object");
        return;
    }
    // Depth(parent) is the depth this object would get: 64 is accepted, 65 is not.
    if (ctx.Depth(parent) > kMaxObjectDepth) {
        ctx.Error(where, "children",
                  "objects nested deeper than " + std::to_string(kMaxObjectDepth) + " levels");
        return;
    }
    if (j.contains("template")) {
        ExpandInstance(*this, j, parent);
        return;
    }
    Template& t = ctx.target();
    std::string name;
    if (j.contains("name")) {
        // ReadName has reported the fault; the object is dropped with everything below it.
        if (!ReadName(j, "name", where, name)) return;
    } else if (parent < 0 && !ctx.source.scene) {
        name = t.name;
    } else {
        // Reading goes on with an empty name, so faults in the components and children are
        // reported too.
        ctx.Error(where, "", "object without a name");
    }
    std::string path = ctx.NodePath(parent, name);
    if (path.size() > kMaxPathLength) {
        ctx.Error(where, "name", "object path longer than " + std::to_string(kMaxPathLength) + " bytes");
        return;
    }
    // Asked before the node is added, so a refused object leaves nodes, paths and depths untouched
    // and equally long.
    if (!ctx.Room(1, sizeof(Template::Node) + 2 * path.size(), where, "")) return;
    const std::size_t index = t.nodes.size();
    t.nodes.emplace_back();
    t.nodes[index].name = name;
    t.nodes[index].parent = parent;
    ctx.paths.push_back(std::move(path));
    ctx.depths.push_back(ctx.Depth(parent));
    // Passed by index: reading children appends to the node list, which can move its elements.
    ApplyObjectKeys(index, j, false);
}

void ObjectReader::ApplyObjectKeys(std::size_t index, const json& j, bool instance) {
    static const std::set<std::string> kObjectKeys = {
        "name", "tag", "active", "survive", "position", "rotation", "scale", "components", "children"};
    static const std::set<std::string> kInstanceKeys = {"template", "name",     "tag",   "active",  "survive",
                                                        "position", "rotation", "scale", "override"};
    // A copy, because reading children grows ctx.paths and could leave a reference dangling.
    const std::string path = ctx.paths[index];
    const auto& keys = instance ? kInstanceKeys : kObjectKeys;
    for (const auto& [key, _] : j.items())
        if (!keys.count(key)) ctx.Error(path, "", "unknown key \"" + Excerpt(key) + "\"");
    ApplyTransform(index, j, path);
    // An instance changes its components and children through "override" instead.
    if (instance) return;
    ForEachIn(j, "components", path, [&](const json& c) { ReadComponent(index, c, path); });
    ForEachIn(j, "children", path, [&](const json& c) {
        if (!ctx.full()) ReadObject(c, static_cast<int>(index), path);
    });
}

// Tag, flags and the transform.
void ObjectReader::ApplyTransform(std::size_t index, const json& j, const std::string& path) {
    auto node = [&]() -> Template::Node& { return ctx.target().nodes[index]; };
    std::string tag;
    // An absent tag also gives false, so a copied node keeps its template's tag.
    if (ReadName(j, "tag", path, tag)) node().tag = tag;
    // An absent or faulty flag keeps the node's present value, which for a copy is the template's.
    for (const char* flag : {"active", "survive"}) {
        if (!j.contains(flag)) continue;
        if (!j[flag].is_boolean()) {
            ctx.Error(path, flag, "expected true or false");
            continue;
        }
        (std::string(flag) == "active" ? node().active : node().survives) = j[flag].get<bool>();
    }
    std::string error;
    if (j.contains("position") && !ReadVec(j["position"], node().position, {}, error))
        ctx.Error(path, "position", error);
    if (j.contains("rotation") && !ReadVec(j["rotation"], node().euler, {}, error))
        ctx.Error(path, "rotation", error);
    if (j.contains("scale") && !ReadVec(j["scale"], node().scale, {1.f, 1.f, 1.f}, error))
        ctx.Error(path, "scale", error);
}

void ObjectReader::ReadComponent(std::size_t node, const json& j, const std::string& path) {
    if (!j.is_object() || !j.contains("type") || !j["type"].is_string()) {
        ctx.Error(path, "components", "a component is {\"type\": NAME, fields...}");
        return;
    }
    const std::string type = j["type"].get<std::string>();
    const TypeInfo* info = _fields.types().Find(type);
    if (!info) {
        ctx.Error(path, Excerpt(type), "unknown component type \"" + Excerpt(type) + "\"");
        return;
    }
    if (ctx.target().nodes[node].components.size() >= kMaxComponents) {
        ctx.Error(path, "components", "more than " + std::to_string(kMaxComponents) + " components");
        return;
    }
    // Built apart and added last: a faulty field loses only itself, and the component is still
    // added.
    Template::ComponentDesc desc;
    desc.type = info;
    json fields = j;
    fields.erase("type");
    MergeFields(desc, fields, path);
    ctx.target().nodes[node].components.push_back(std::move(desc));
}

void ObjectReader::MergeFields(Template::ComponentDesc& desc, const json& fields, const std::string& path) {
    if (!fields.is_object()) {
        ctx.Error(path, desc.type->name, "expected {field: value}");
        return;
    }
    for (const auto& [key, value] : fields.items()) {
        const std::string fieldName = desc.type->name + "." + Excerpt(key);
        const FieldInfo* f = desc.type->FindField(key);
        if (!f) {
            ctx.Error(path, fieldName, "unknown field");
            continue;
        }
        if (f->access == Access::CodeOwned) {
            ctx.Error(path, fieldName, "is set by code, not by content");
            continue;
        }
        // Tested before the value is converted; 32 levels pass and 33 do not.
        if (JsonDepth(value) > kMaxValueDepth) {
            ctx.Error(path, fieldName,
                      "value nested deeper than " + std::to_string(kMaxValueDepth) + " levels");
            continue;
        }
        Value v;
        if (!_fields.Read({ctx, path, fieldName}, *f, value, v)) continue;
        // Only added, never taken back: replacing a 100-byte value by another of 100 bytes counts
        // 200. The next Room call sees the new total.
        ctx.AddBytes(ValueBytes(v));
        // One entry per field: an override replaces the template's value in place instead of
        // adding a second.
        auto existing =
            std::find_if(desc.fields.begin(), desc.fields.end(), [&](const auto& p) { return p.first == f; });
        if (existing != desc.fields.end())
            existing->second = std::move(v);
        else
            desc.fields.emplace_back(f, std::move(v));
    }
}

bool ObjectReader::ReadName(const json& j, const char* key, const std::string& where, std::string& out) {
    if (!j.contains(key)) return false;
    if (!j[key].is_string()) {
        ctx.Error(where, key, "expected text");
        return false;
    }
    const auto& s = j[key].get_ref<const std::string&>();
    // Counted in bytes of UTF-8, so a non-ASCII letter takes more than one.
    if (s.size() > kMaxNameLength) {
        ctx.Error(where, key, "longer than " + std::to_string(kMaxNameLength) + " bytes: " + Excerpt(s));
        return false;
    }
    out = s;
    return true;
}

}  // namespace engine
