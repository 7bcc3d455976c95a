// Reads content/templates/*.json and content/scenes/*.json into validated templates (and
// content/animations/*.json through AnimationLibrary, content/sprites/*.json through
// SpriteLibrary).
//
// An object is {"name", "tag", "active", "survive", "position", "rotation", "scale",
// "components": [{"type": T, field: value...}], "children": [...]}, or an instance of a template:
// {"template": NAME, "name"..., "override": {"Child/Path": {"active", "tag", "position",
// "rotation", "scale", "components": {T: {field: value}}, "addComponents": [...],
// "addChildren": [...]}}}. References are {"ref": "Path/To/Object"}: in a template from its
// root ("" is the root itself), in a scene from the scene's top-level objects.

#include "platform/content/internal/ContentLoader.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "platform/core/Content.h"

namespace engine {

using nlohmann::json;
namespace fs = std::filesystem;

class ContentLoader {
public:
    ContentLoader(Content& content, std::vector<ContentError>& errors) : _content(content), _errors(errors) {}

    void LoadDirectory(const std::string& dir);

private:
    struct Source {
        std::string file;  // relative to the content folder, for messages
        json doc;
        Template* target = nullptr;
        bool scene = false;
        enum class State { Pending, Building, Built } state = State::Pending;
    };

    struct FileContext {
        Source* source;
        std::vector<std::string> paths;  // per node: path used by references
    };

    void Build(Source& src);
    void ParseObject(FileContext& ctx, const json& j, int parent, const std::string& path);
    void ExpandInstance(FileContext& ctx, const json& j, int parent, const std::string& path);
    void ApplyObjectKeys(FileContext& ctx, std::size_t node, const json& j, bool instance);
    void ParseComponent(FileContext& ctx, std::size_t node, const json& j, const std::string& path);
    void MergeFields(FileContext& ctx, std::size_t node, Template::ComponentDesc& desc, const json& fields,
                     const std::string& path);
    bool ParseValue(FileContext& ctx, const FieldInfo& field, const json& j, Value& out,
                    const std::string& path, const std::string& fieldName, bool element);
    void ResolveRefs(FileContext& ctx);
    bool ReadVec(const json& j, Vec3& out, Vec3 fallback);
    void Error(const FileContext& ctx, const std::string& path, const std::string& field,
               const std::string& msg) {
        _errors.push_back({ctx.source->file, path, field, msg});
    }
    std::string NodePath(const FileContext& ctx, int parent, const std::string& name) const;

    Content& _content;
    std::vector<ContentError>& _errors;
    std::map<std::string, Source> _templateSources;
    std::vector<Source> _sceneSources;
};

std::string ContentLoader::NodePath(const FileContext& ctx, int parent, const std::string& name) const {
    if (parent < 0) return ctx.source->scene ? name : std::string();
    const std::string& p = ctx.paths[static_cast<std::size_t>(parent)];
    return p.empty() ? name : p + "/" + name;
}

void ContentLoader::LoadDirectory(const std::string& dir) {
    _content._directory = dir;
    auto readAll = [&](const fs::path& folder, bool scenes) {
        std::error_code ec;
        if (!fs::is_directory(folder, ec)) {
            _errors.push_back({folder.string(), "", "", "content folder missing"});
            return;
        }
        std::vector<fs::path> files;
        for (const auto& e : fs::directory_iterator(folder, ec))
            if (e.path().extension() == ".json") files.push_back(e.path());
        std::sort(files.begin(), files.end());
        for (const auto& f : files) {
            Source src;
            src.file = (scenes ? "scenes/" : "templates/") + f.filename().string();
            src.scene = scenes;
            std::ifstream in(f);
            std::stringstream ss;
            ss << in.rdbuf();
            try {
                src.doc = json::parse(ss.str());
            } catch (const json::parse_error& e) {
                _errors.push_back({src.file, "", "", std::string("not valid JSON: ") + e.what()});
                continue;
            }
            const std::string name = f.stem().string();
            if (scenes) {
                src.target = &_content.AddScene(name);
                src.target->file = src.file;
                _sceneSources.push_back(std::move(src));
            } else {
                src.target = &_content.AddTemplate(name);
                src.target->file = src.file;
                _templateSources.emplace(name, std::move(src));
            }
        }
    };
    readAll(fs::path(dir) / "templates", false);
    readAll(fs::path(dir) / "scenes", true);
    for (auto& [name, src] : _templateSources) Build(src);
    for (auto& src : _sceneSources) Build(src);
}

void ContentLoader::Build(Source& src) {
    if (src.state == Source::State::Built) return;
    if (src.state == Source::State::Building) {
        _errors.push_back({src.file, "", "", "template includes itself"});
        return;
    }
    src.state = Source::State::Building;
    FileContext ctx{&src, {}};
    if (src.scene) {
        if (!src.doc.is_object() || !src.doc.contains("objects") || !src.doc["objects"].is_array()) {
            Error(ctx, "", "", "a scene is an object with an \"objects\" array");
        } else {
            for (const auto& [key, _] : src.doc.items())
                if (key != "objects") Error(ctx, "", "", "unknown key \"" + key + "\"");
            for (const auto& o : src.doc["objects"]) ParseObject(ctx, o, -1, "");
        }
    } else if (!src.doc.is_object()) {
        Error(ctx, "", "", "a template is one object");
    } else {
        ParseObject(ctx, src.doc, -1, "");
    }
    ResolveRefs(ctx);
    src.state = Source::State::Built;
}

bool ContentLoader::ReadVec(const json& j, Vec3& out, Vec3 fallback) {
    if (!j.is_array() || j.size() < 2 || j.size() > 3) return false;
    for (const auto& n : j)
        if (!n.is_number()) return false;
    out = {j[0].get<float>(), j[1].get<float>(), j.size() == 3 ? j[2].get<float>() : fallback.z};
    return true;
}

void ContentLoader::ParseObject(FileContext& ctx, const json& j, int parent, const std::string& parentPath) {
    const std::string where = parentPath.empty() ? "(object)" : parentPath;
    if (!j.is_object()) {
        Error(ctx, where, "", "an object must be a JSON object");
        return;
    }
    if (j.contains("template")) {
        ExpandInstance(ctx, j, parent, parentPath);
        return;
    }
    Template& t = *ctx.source->target;
    std::string name;
    if (j.contains("name")) {
        if (j["name"].is_string())
            name = j["name"].get<std::string>();
        else
            Error(ctx, where, "name", "expected text");
    } else if (parent < 0 && !ctx.source->scene) {
        name = t.name;
    } else {
        Error(ctx, where, "", "object without a name");
    }
    const std::size_t index = t.nodes.size();
    t.nodes.emplace_back();
    t.nodes[index].name = name;
    t.nodes[index].parent = parent;
    ctx.paths.push_back(NodePath(ctx, parent, name));
    ApplyObjectKeys(ctx, index, j, false);
}

void ContentLoader::ApplyObjectKeys(FileContext& ctx, std::size_t index, const json& j, bool instance) {
    static const std::set<std::string> kObjectKeys = {
        "name", "tag", "active", "survive", "position", "rotation", "scale", "components", "children"};
    static const std::set<std::string> kInstanceKeys = {"template", "name",     "tag",   "active",  "survive",
                                                        "position", "rotation", "scale", "override"};
    const std::string path = ctx.paths[index];
    const auto& keys = instance ? kInstanceKeys : kObjectKeys;
    for (const auto& [key, _] : j.items())
        if (!keys.count(key)) Error(ctx, path, "", "unknown key \"" + key + "\"");

    auto node = [&]() -> Template::Node& { return ctx.source->target->nodes[index]; };
    if (j.contains("tag")) {
        if (j["tag"].is_string())
            node().tag = j["tag"].get<std::string>();
        else
            Error(ctx, path, "tag", "expected text");
    }
    for (const char* flag : {"active", "survive"}) {
        if (!j.contains(flag)) continue;
        if (!j[flag].is_boolean()) {
            Error(ctx, path, flag, "expected true or false");
            continue;
        }
        (std::string(flag) == "active" ? node().active : node().survives) = j[flag].get<bool>();
    }
    if (j.contains("position") && !ReadVec(j["position"], node().position, {}))
        Error(ctx, path, "position", "expected [x, y] or [x, y, z]");
    if (j.contains("rotation") && !ReadVec(j["rotation"], node().euler, {}))
        Error(ctx, path, "rotation", "expected [x, y] or [x, y, z] in degrees");
    if (j.contains("scale") && !ReadVec(j["scale"], node().scale, {1.f, 1.f, 1.f}))
        Error(ctx, path, "scale", "expected [x, y] or [x, y, z]");
    if (instance) return;
    if (j.contains("components")) {
        if (!j["components"].is_array())
            Error(ctx, path, "components", "expected an array");
        else
            for (const auto& c : j["components"]) ParseComponent(ctx, index, c, path);
    }
    if (j.contains("children")) {
        if (!j["children"].is_array())
            Error(ctx, path, "children", "expected an array");
        else
            for (const auto& c : j["children"]) ParseObject(ctx, c, static_cast<int>(index), path);
    }
}

void ContentLoader::ExpandInstance(FileContext& ctx, const json& j, int parent, const std::string&) {
    const std::string given = j.contains("name") && j["name"].is_string() ? j["name"].get<std::string>() : "";
    const std::string where = NodePath(
        ctx, parent, given.empty() && j["template"].is_string() ? j["template"].get<std::string>() : given);
    if (!j["template"].is_string()) {
        Error(ctx, where, "template", "expected a template name");
        return;
    }
    const std::string tname = j["template"].get<std::string>();
    auto it = _templateSources.find(tname);
    if (it == _templateSources.end()) {
        Error(ctx, where, "template", "unknown template \"" + tname + "\"");
        return;
    }
    Source& inc = it->second;
    if (&inc == ctx.source || inc.state == Source::State::Building) {
        Error(ctx, where, "template", "template \"" + tname + "\" includes itself");
        return;
    }
    Build(inc);
    const Template& sub = *inc.target;
    if (sub.nodes.empty()) return;

    Template& t = *ctx.source->target;
    const int offset = static_cast<int>(t.nodes.size());
    std::function<void(Value&)> shift = [&](Value& v) {
        if (v.kind == Value::Kind::NodeRef && v.i >= 0) v.i += offset;
        for (auto& item : v.items) shift(item);
    };
    for (std::size_t k = 0; k < sub.nodes.size(); ++k) {
        Template::Node n = sub.nodes[k];
        n.parent = n.parent < 0 ? parent : n.parent + offset;
        n.survives = n.survives && n.parent < 0;
        for (auto& c : n.components)
            for (auto& [f, v] : c.fields) shift(v);
        t.nodes.push_back(std::move(n));
    }
    // Paths of the copy inside this file.
    std::string rootName = sub.nodes[0].name;
    if (j.contains("name")) {
        if (j["name"].is_string())
            rootName = j["name"].get<std::string>();
        else
            Error(ctx, where, "name", "expected text");
    }
    t.nodes[static_cast<std::size_t>(offset)].name = rootName;
    for (std::size_t k = 0; k < sub.nodes.size(); ++k) {
        const Template::Node& n = t.nodes[static_cast<std::size_t>(offset) + k];
        ctx.paths.push_back(NodePath(ctx, n.parent, n.name));
    }
    const std::size_t root = static_cast<std::size_t>(offset);
    ApplyObjectKeys(ctx, root, j, true);

    if (!j.contains("override")) return;
    const json& ov = j["override"];
    const std::string rootPath = ctx.paths[root];
    if (!ov.is_object()) {
        Error(ctx, rootPath, "override", "expected an object of paths");
        return;
    }
    for (const auto& [rel, spec] : ov.items()) {
        const std::string full = rel.empty() ? rootPath : (rootPath.empty() ? rel : rootPath + "/" + rel);
        std::size_t target = t.nodes.size();
        for (std::size_t k = root; k < root + sub.nodes.size(); ++k)
            if (ctx.paths[k] == full) {
                target = k;
                break;
            }
        if (target == t.nodes.size()) {
            Error(ctx, rootPath, "override", "no object \"" + rel + "\" in template \"" + tname + "\"");
            continue;
        }
        if (!spec.is_object()) {
            Error(ctx, full, "override", "expected an object");
            continue;
        }
        json plain = spec;
        for (const char* k : {"components", "addComponents", "addChildren"}) plain.erase(k);
        ApplyObjectKeys(ctx, target, plain, false);
        if (spec.contains("components")) {
            const json& comps = spec["components"];
            if (!comps.is_object())
                Error(ctx, full, "components", "expected {Type: {field: value}}");
            else
                for (const auto& [type, fields] : comps.items()) {
                    auto& descs = t.nodes[target].components;
                    auto d = std::find_if(descs.begin(), descs.end(), [&](const Template::ComponentDesc& c) {
                        return c.type->IsA(type);
                    });
                    if (d == descs.end()) {
                        Error(ctx, full, type, "no component " + type + " to override");
                        continue;
                    }
                    MergeFields(ctx, target, *d, fields, full);
                }
        }
        if (spec.contains("addComponents")) {
            if (!spec["addComponents"].is_array())
                Error(ctx, full, "addComponents", "expected an array");
            else
                for (const auto& c : spec["addComponents"]) ParseComponent(ctx, target, c, full);
        }
        if (spec.contains("addChildren")) {
            if (!spec["addChildren"].is_array())
                Error(ctx, full, "addChildren", "expected an array");
            else
                for (const auto& c : spec["addChildren"]) ParseObject(ctx, c, static_cast<int>(target), full);
        }
    }
}

void ContentLoader::ParseComponent(FileContext& ctx, std::size_t node, const json& j,
                                   const std::string& path) {
    if (!j.is_object() || !j.contains("type") || !j["type"].is_string()) {
        Error(ctx, path, "components", "a component is {\"type\": NAME, fields...}");
        return;
    }
    const std::string type = j["type"].get<std::string>();
    const TypeInfo* info = _content.types().Find(type);
    if (!info) {
        Error(ctx, path, type, "unknown component type \"" + type + "\"");
        return;
    }
    Template::ComponentDesc desc;
    desc.type = info;
    json fields = j;
    fields.erase("type");
    MergeFields(ctx, node, desc, fields, path);
    ctx.source->target->nodes[node].components.push_back(std::move(desc));
}

void ContentLoader::MergeFields(FileContext& ctx, std::size_t, Template::ComponentDesc& desc,
                                const json& fields, const std::string& path) {
    if (!fields.is_object()) {
        Error(ctx, path, desc.type->name, "expected {field: value}");
        return;
    }
    for (const auto& [key, value] : fields.items()) {
        const std::string fieldName = desc.type->name + "." + key;
        const FieldInfo* f = desc.type->FindField(key);
        if (!f) {
            Error(ctx, path, fieldName, "unknown field");
            continue;
        }
        if (f->access == Access::CodeOwned) {
            Error(ctx, path, fieldName, "is set by code, not by content");
            continue;
        }
        Value v;
        if (!ParseValue(ctx, *f, value, v, path, fieldName, false)) continue;
        auto existing =
            std::find_if(desc.fields.begin(), desc.fields.end(), [&](const auto& p) { return p.first == f; });
        if (existing != desc.fields.end())
            existing->second = std::move(v);
        else
            desc.fields.emplace_back(f, std::move(v));
    }
}

bool ContentLoader::ParseValue(FileContext& ctx, const FieldInfo& f, const json& j, Value& out,
                               const std::string& path, const std::string& fieldName, bool element) {
    auto fail = [&](const std::string& expected) {
        Error(ctx, path, fieldName, "expected " + expected + ", got " + j.dump());
        return false;
    };
    if (f.array && !element) {
        if (!j.is_array()) return fail(std::string("an array of ") + FieldKindName(f.kind));
        out = Value::Array({});
        for (const auto& e : j) {
            Value item;
            if (!ParseValue(ctx, f, e, item, path, fieldName, true)) return false;
            out.items.push_back(std::move(item));
        }
        return true;
    }
    auto parseRef = [&](const json& r, Value& v) {
        if (r.is_null()) {
            v = Value::Obj({});
            return true;
        }
        if (!r.is_object() || r.size() != 1 || !r.contains("ref") || !r["ref"].is_string()) return false;
        v.kind = Value::Kind::NodeRef;
        v.i = -1;
        v.s = r["ref"].get<std::string>();
        return true;
    };
    switch (f.kind) {
        case FieldKind::Int:
            if (!j.is_number_integer()) return fail("an integer");
            if (j.get<long long>() > INT32_MAX || j.get<long long>() < INT32_MIN)
                return fail("a 32-bit integer");
            out = Value::Int(j.get<int>());
            return true;
        case FieldKind::Float:
            if (!j.is_number()) return fail("a number");
            out = Value::Float(j.get<float>());
            return true;
        case FieldKind::Bool:
            if (!j.is_boolean()) return fail("true or false");
            out = Value::Bool(j.get<bool>());
            return true;
        case FieldKind::Text:
        case FieldKind::Key:
        case FieldKind::Clip:
            if (!j.is_string()) return fail("text");
            out = Value::Text(j.get<std::string>());
            return true;
        case FieldKind::Sprite:
        case FieldKind::Atlas: {
            const bool atlas = f.kind == FieldKind::Atlas;
            if (!j.is_string()) return fail(atlas ? "a sprite atlas name" : "a sprite name");
            const std::string name = j.get<std::string>();
            // An empty name is no sprite: the slot shows nothing.
            const bool known = name.empty() || (atlas ? _content.sprites().FindAtlas(name) != nullptr
                                                      : _content.sprites().Find(name) != nullptr);
            if (!known) {
                Error(ctx, path, fieldName,
                      std::string(atlas ? "unknown sprite atlas \"" : "unknown sprite \"") + name + "\"");
                return false;
            }
            out = Value::Text(name);
            return true;
        }
        case FieldKind::Vector: {
            Vec3 v;
            if (!ReadVec(j, v, {})) return fail("[x, y] or [x, y, z]");
            out = Value::Vector(v);
            return true;
        }
        case FieldKind::Color: {
            if (!j.is_array() || j.size() < 3 || j.size() > 4) return fail("[r, g, b] or [r, g, b, a]");
            for (const auto& n : j)
                if (!n.is_number()) return fail("[r, g, b] or [r, g, b, a]");
            out = Value::Col({j[0].get<float>(), j[1].get<float>(), j[2].get<float>(),
                              j.size() == 4 ? j[3].get<float>() : 1.f});
            return true;
        }
        case FieldKind::Object:
        case FieldKind::Component:
            if (!parseRef(j, out)) return fail("{\"ref\": \"Path/To/Object\"} or null");
            return true;
        case FieldKind::Template: {
            if (j.is_null()) {
                out = Value::Tmpl(nullptr);
                return true;
            }
            if (!j.is_string()) return fail("a template name");
            const Template* t = _content.FindTemplate(j.get<std::string>());
            if (!t) {
                Error(ctx, path, fieldName, "unknown template \"" + j.get<std::string>() + "\"");
                return false;
            }
            out = Value::Tmpl(t);
            return true;
        }
        case FieldKind::Binding: {
            if (!j.is_object()) return fail("{\"target\", \"component\", \"operation\", \"arg\"}");
            for (const auto& [key, _] : j.items())
                if (key != "target" && key != "component" && key != "operation" && key != "arg")
                    return fail("{\"target\", \"component\", \"operation\", \"arg\"}");
            if (!j.contains("component") || !j["component"].is_string() || !j.contains("operation") ||
                !j["operation"].is_string())
                return fail("a binding with \"component\" and \"operation\"");
            out = Value{};
            out.kind = Value::Kind::Binding;
            out.s = j["component"].get<std::string>();
            out.op = j["operation"].get<std::string>();
            Value target;
            const json* t = j.contains("target") ? &j["target"] : nullptr;
            if (t && t->is_object() && t->size() == 1 && t->contains("find") && (*t)["find"].is_string() &&
                !(*t)["find"].get<std::string>().empty()) {
                // An object outside this file, found by name when the binding fires.
                target = Value::Text((*t)["find"].get<std::string>());
            } else if (!t || !parseRef(*t, target) || target.kind != Value::Kind::NodeRef) {
                return fail("a binding target {\"ref\": \"Path\"} or {\"find\": \"Name\"}");
            }
            out.items.push_back(target);
            const TypeInfo* type = _content.types().Find(out.s);
            if (!type) {
                Error(ctx, path, fieldName, "binding to unknown component type \"" + out.s + "\"");
                return false;
            }
            const OpInfo* op = type->FindOp(out.op);
            if (!op) {
                Error(ctx, path, fieldName, "binding to unknown operation " + out.s + "." + out.op);
                return false;
            }
            if (op->arg == Value::Kind::None) {
                if (j.contains("arg")) {
                    Error(ctx, path, fieldName, out.s + "." + out.op + " takes no argument");
                    return false;
                }
                return true;
            }
            if (!j.contains("arg")) {
                Error(ctx, path, fieldName, out.s + "." + out.op + " needs an argument");
                return false;
            }
            const json& a = j["arg"];
            Value arg;
            switch (op->arg) {
                case Value::Kind::Int:
                    if (!a.is_number_integer()) return fail("an integer argument");
                    arg = Value::Int(a.get<int>());
                    break;
                case Value::Kind::Float:
                    if (!a.is_number()) return fail("a number argument");
                    arg = Value::Float(a.get<float>());
                    break;
                case Value::Kind::Bool:
                    if (!a.is_boolean()) return fail("a true/false argument");
                    arg = Value::Bool(a.get<bool>());
                    break;
                default:
                    if (!a.is_string()) return fail("a text argument");
                    arg = Value::Text(a.get<std::string>());
            }
            out.items.push_back(arg);
            return true;
        }
    }
    return fail("a value");
}

void ContentLoader::ResolveRefs(FileContext& ctx) {
    Template& t = *ctx.source->target;
    std::map<std::string, int> byPath;
    for (std::size_t k = 0; k < ctx.paths.size(); ++k) byPath.emplace(ctx.paths[k], static_cast<int>(k));
    for (std::size_t n = 0; n < t.nodes.size(); ++n) {
        for (auto& desc : t.nodes[n].components) {
            for (auto& [field, value] : desc.fields) {
                const std::string fieldName = desc.type->name + "." + field->name;
                std::function<void(Value&)> walk = [&](Value& v) {
                    if (v.kind == Value::Kind::NodeRef && v.i < 0) {
                        auto it = byPath.find(v.s);
                        if (it == byPath.end()) {
                            Error(ctx, ctx.paths[n], fieldName, "dangling reference \"" + v.s + "\"");
                            v = Value::Obj({});
                            return;
                        }
                        v.i = it->second;
                        const auto& target = t.nodes[static_cast<std::size_t>(it->second)];
                        const std::string need = field->kind == FieldKind::Component ? field->refType : "";
                        if (!need.empty()) {
                            const bool has = std::any_of(target.components.begin(), target.components.end(),
                                                         [&](const auto& c) { return c.type->IsA(need); });
                            if (!has)
                                Error(ctx, ctx.paths[n], fieldName,
                                      "\"" + v.s + "\" has no component " + need);
                        }
                        return;
                    }
                    if (v.kind == Value::Kind::Binding) {
                        if (!v.items.empty() && v.items[0].kind == Value::Kind::NodeRef && v.items[0].i < 0) {
                            const std::string comp = v.s;
                            auto it = byPath.find(v.items[0].s);
                            if (it == byPath.end()) {
                                Error(ctx, ctx.paths[n], fieldName,
                                      "dangling binding target \"" + v.items[0].s + "\"");
                                v.items[0] = Value::Obj({});
                                return;
                            }
                            v.items[0].i = it->second;
                            const auto& target = t.nodes[static_cast<std::size_t>(it->second)];
                            const bool has = std::any_of(target.components.begin(), target.components.end(),
                                                         [&](const auto& c) { return c.type->IsA(comp); });
                            if (!has)
                                Error(ctx, ctx.paths[n], fieldName,
                                      "binding target \"" + v.items[0].s + "\" has no component " + comp);
                        }
                        return;
                    }
                    for (auto& item : v.items) walk(item);
                };
                walk(value);
            }
        }
    }
}

// ---------------------------------------------------------------- checks across files

namespace {

std::string TemplateNodePath(const Template& t, std::size_t index) {
    std::string path = t.nodes[index].name;
    for (int p = t.nodes[index].parent; p >= 0; p = t.nodes[static_cast<std::size_t>(p)].parent)
        path = t.nodes[static_cast<std::size_t>(p)].name + "/" + path;
    return path;
}

}  // namespace

void CheckAnimators(const Content& content, std::vector<ContentError>& errors) {
    const AnimationLibrary& library = content.animations();
    auto check = [&](const Template& t) {
        for (std::size_t n = 0; n < t.nodes.size(); ++n)
            for (const auto& comp : t.nodes[n].components) {
                if (!comp.type->IsA("Animator")) continue;
                for (const auto& [field, value] : comp.fields)
                    if (field->name == "controller" && !value.s.empty() && !library.Find(value.s))
                        errors.push_back({t.file, TemplateNodePath(t, n), comp.type->name + ".controller",
                                          "unknown animation controller \"" + value.s + "\""});
            }
    };
    for (const auto& n : content.TemplateNames()) check(*content.FindTemplate(n));
    for (const auto& n : content.SceneNames()) check(*content.FindScene(n));
}

// ---------------------------------------------------------------- Content

std::string Template::Path(std::size_t index) const {
    std::string path = nodes[index].name;
    for (int p = nodes[index].parent; p >= 0; p = nodes[static_cast<std::size_t>(p)].parent)
        path = nodes[static_cast<std::size_t>(p)].name + "/" + path;
    return path;
}

namespace {

// Every clip field of every template and scene names a clip of the library (or none at all).
void CheckClipNames(const Content& content, std::vector<ContentError>& errors) {
    auto check = [&](const Template& t) {
        for (std::size_t n = 0; n < t.nodes.size(); ++n)
            for (const auto& comp : t.nodes[n].components)
                for (const auto& [field, value] : comp.fields) {
                    if (field->kind != FieldKind::Clip) continue;
                    auto report = [&](const Value& v) {
                        if (!v.s.empty() && !content.clips().Find(v.s))
                            errors.push_back({t.file, t.Path(n), comp.type->name + "." + field->name,
                                              "unknown clip \"" + v.s + "\""});
                    };
                    if (field->array)
                        for (const Value& item : value.items) report(item);
                    else
                        report(value);
                }
    };
    for (const auto& n : content.TemplateNames()) check(*content.FindTemplate(n));
    for (const auto& n : content.SceneNames()) check(*content.FindScene(n));
}

}  // namespace

std::shared_ptr<Content> Content::Load(const std::string& directory,
                                       std::shared_ptr<const TypeRegistry> types,
                                       std::vector<ContentError>& errors) {
    auto content = std::make_shared<Content>(std::move(types));
    // Sprites first: the loader checks every sprite and atlas name where it is written.
    std::vector<SpriteLibrary::Problem> spriteProblems;
    content->_sprites.LoadDirectory((fs::path(directory) / "sprites").string(), "sprites/", spriteProblems);
    for (auto& p : spriteProblems)
        errors.push_back({std::move(p.file), std::move(p.path), std::move(p.field), std::move(p.message)});
    ContentLoader loader(*content, errors);
    loader.LoadDirectory(directory);
    content->_animations.LoadDirectory((fs::path(directory) / "animations").string(), errors);
    CheckAnimators(*content, errors);
    std::vector<ClipError> clipErrors;
    content->_clips.LoadDirectory((fs::path(directory) / "sounds").string(), clipErrors);
    for (auto& e : clipErrors) errors.push_back({e.file, e.path, "", e.message});
    CheckClipNames(*content, errors);
    return content;
}

}  // namespace engine
