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

#include "platform/base/JsonText.h"
#include "platform/base/Numbers.h"
#include "platform/core/Content.h"
#include "platform/core/ValueParse.h"

namespace engine {

using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// What one content file may hold and expand to. The limits keep a bad or hostile file from
// running the loader (or the runtime that copies its templates) out of stack, memory or time;
// real content stays far below them.
constexpr std::uintmax_t kMaxFileBytes = 4 * 1024 * 1024;
constexpr std::size_t kMaxJsonDepth = 320;  // room for kMaxObjectDepth objects with overrides
constexpr int kMaxObjectDepth = 64;         // object tree depth, templates expanded
constexpr std::size_t kMaxValueDepth = 32;  // nesting inside one field value
constexpr std::size_t kMaxObjects = 100'000;
constexpr std::size_t kMaxBytes = 64 * 1024 * 1024;  // estimated size of a file's expanded objects
constexpr std::size_t kMaxComponents = 64;           // per object
constexpr std::size_t kMaxNameLength = 128;          // object names and tags
constexpr std::size_t kMaxPathLength = 1024;
constexpr std::size_t kMaxErrorsPerFile = 100;

std::size_t JsonDepth(const json& j) {
    std::size_t deepest = 0;
    if (j.is_structured())
        for (const auto& e : j) deepest = std::max(deepest, JsonDepth(e));
    return j.is_structured() ? deepest + 1 : 0;
}

std::size_t ValueBytes(const Value& v) {
    std::size_t n = sizeof(Value) + v.s.size() + v.op.size();
    for (const auto& item : v.items) n += ValueBytes(item);
    return n;
}

std::size_t NodeBytes(const Template::Node& node) {
    std::size_t n = sizeof(Template::Node) + node.name.size() + node.tag.size();
    for (const auto& c : node.components) {
        n += sizeof(Template::ComponentDesc);
        for (const auto& [f, v] : c.fields) n += sizeof(f) + ValueBytes(v);
    }
    return n;
}

}  // namespace

class ContentLoader {
public:
    ContentLoader(Content& content, std::vector<ContentError>& errors) : _content(content), _errors(errors) {}

    void LoadDirectory(const std::string& dir);
    // One file's text; file is its path in the content folder ("scenes/S.json").
    void AddFile(const std::string& file, const std::string& text);
    void BuildAll();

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
        std::vector<int> depths;         // per node: 1 for a root
        std::size_t bytes = 0;           // estimated size of what the file expands to
        std::size_t errors = 0;
        bool full = false;  // a limit on objects or size was reached: nothing more is added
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
    bool ReadVec(const json& j, Vec3& out, Vec3 fallback, std::string& error);
    bool ReadName(FileContext& ctx, const json& j, const char* key, const std::string& where,
                  std::string& out);
    // Room for count more objects of the given size; reports the template chain when there is none.
    bool Room(FileContext& ctx, std::size_t count, std::size_t bytes, const std::string& where,
              const std::string& instanceOf);
    void Error(FileContext& ctx, const std::string& path, const std::string& field, const std::string& msg) {
        // A file with thousands of faults needs its first ones fixed, not a flood of lines.
        if (++ctx.errors > kMaxErrorsPerFile) {
            if (ctx.errors == kMaxErrorsPerFile + 1)
                _errors.push_back(
                    {ctx.source->file, "", "",
                     "more than " + std::to_string(kMaxErrorsPerFile) + " errors; the rest are not shown"});
            return;
        }
        _errors.push_back({ctx.source->file, path, field, msg});
    }
    std::string NodePath(const FileContext& ctx, int parent, const std::string& name) const;
    int Depth(const FileContext& ctx, int parent) const {
        return parent < 0 ? 1 : ctx.depths[static_cast<std::size_t>(parent)] + 1;
    }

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
            const std::string rel = (scenes ? "scenes/" : "templates/") + f.filename().string();
            const auto size = fs::file_size(f, ec);
            if (ec || size > kMaxFileBytes) {
                _errors.push_back({rel, "", "",
                                   ec ? "cannot read: " + ec.message()
                                      : "larger than " + std::to_string(kMaxFileBytes) + " bytes"});
                continue;
            }
            std::ifstream in(f);
            std::stringstream ss;
            ss << in.rdbuf();
            AddFile(rel, ss.str());
        }
    };
    readAll(fs::path(dir) / "templates", false);
    readAll(fs::path(dir) / "scenes", true);
    BuildAll();
}

void ContentLoader::AddFile(const std::string& file, const std::string& text) {
    Source src;
    src.file = file;
    src.scene = file.rfind("scenes/", 0) == 0;
    JsonProblem problem;
    if (!ParseJsonText(text, kMaxJsonDepth, src.doc, problem)) {
        _errors.push_back({src.file, problem.where, problem.key, problem.message});
        return;
    }
    const std::string name = fs::path(file).stem().string();
    if (src.scene) {
        // A second file of the same name replaces the first, as it replaces its scene.
        std::erase_if(_sceneSources, [&](const Source& s) { return s.target->name == name; });
        src.target = &_content.AddScene(name);
        src.target->file = src.file;
        _sceneSources.push_back(std::move(src));
    } else {
        src.target = &_content.AddTemplate(name);
        src.target->file = src.file;
        _templateSources.insert_or_assign(name, std::move(src));
    }
}

namespace {

// The templates an object (or an object array) instances, itself or in its children.
void CollectIncludes(const json& j, std::set<std::string>& out) {
    if (j.is_array()) {
        for (const auto& e : j) CollectIncludes(e, out);
        return;
    }
    if (!j.is_object()) return;
    if (auto t = j.find("template"); t != j.end()) {
        if (t->is_string()) out.insert(t->get<std::string>());
        if (auto ov = j.find("override"); ov != j.end() && ov->is_object())
            for (const auto& spec : *ov)
                if (auto add = spec.is_object() ? spec.find("addChildren") : spec.end(); add != spec.end())
                    CollectIncludes(*add, out);
    } else if (auto c = j.find("children"); c != j.end()) {
        CollectIncludes(*c, out);
    }
}

}  // namespace

void ContentLoader::BuildAll() {
    // Each template after the ones it includes, so that no build runs inside another (which
    // would stack one file's recursion on the next). A depth-first walk without recursion, since
    // a chain of includes may be as long as there are files.
    std::map<std::string, std::set<std::string>> includes;
    for (const auto& [name, src] : _templateSources) CollectIncludes(src.doc, includes[name]);
    std::map<std::string, int> seen;  // 1: being walked, 2: ordered
    std::vector<std::string> order;
    for (const auto& [root, _] : _templateSources) {
        std::vector<std::pair<std::string, std::set<std::string>::const_iterator>> stack;
        auto enter = [&](const std::string& n) {
            seen[n] = 1;
            stack.emplace_back(n, includes[n].cbegin());
        };
        if (!seen[root]) enter(root);
        while (!stack.empty()) {
            auto& [name, next] = stack.back();
            if (next == includes[name].cend()) {
                seen[name] = 2;
                order.push_back(name);
                stack.pop_back();
                continue;
            }
            const std::string inc = *next++;
            if (_templateSources.count(inc) && !seen[inc]) enter(inc);  // a cycle is reported by the build
        }
    }
    for (const auto& name : order) Build(_templateSources.at(name));
    for (auto& src : _sceneSources) Build(src);
}

void ContentLoader::Build(Source& src) {
    if (src.state == Source::State::Built) return;
    if (src.state == Source::State::Building) {
        _errors.push_back({src.file, "", "", "template includes itself"});
        return;
    }
    src.state = Source::State::Building;
    FileContext ctx{&src, {}, {}, 0, 0, false};
    if (src.scene) {
        if (!src.doc.is_object() || !src.doc.contains("objects") || !src.doc["objects"].is_array()) {
            Error(ctx, "", "", "a scene is an object with an \"objects\" array");
        } else {
            for (const auto& [key, _] : src.doc.items())
                if (key != "objects") Error(ctx, "", "", "unknown key \"" + Excerpt(key) + "\"");
            for (const auto& o : src.doc["objects"]) ParseObject(ctx, o, -1, "");
        }
    } else if (!src.doc.is_object()) {
        Error(ctx, "", "", "a template is one object");
    } else {
        ParseObject(ctx, src.doc, -1, "");
    }
    // A file over the limits is reported once; instances of it add nothing more.
    if (ctx.full) src.target->nodes.clear();
    ResolveRefs(ctx);
    // The parsed document is not needed again; templates are copied from their nodes.
    src.doc = json();
    src.state = Source::State::Built;
}

bool ContentLoader::ReadVec(const json& j, Vec3& out, Vec3 fallback, std::string& error) {
    Value v;
    if (!ValueFromJson(Value::Kind::Vector, j, v, error)) return false;
    out = {v.v.x, v.v.y, j.size() == 3 ? v.v.z : fallback.z};
    return true;
}

bool ContentLoader::ReadName(FileContext& ctx, const json& j, const char* key, const std::string& where,
                             std::string& out) {
    if (!j.contains(key)) return false;
    if (!j[key].is_string()) {
        Error(ctx, where, key, "expected text");
        return false;
    }
    const auto& s = j[key].get_ref<const std::string&>();
    if (s.size() > kMaxNameLength) {
        Error(ctx, where, key, "longer than " + std::to_string(kMaxNameLength) + " bytes: " + Excerpt(s));
        return false;
    }
    out = s;
    return true;
}

bool ContentLoader::Room(FileContext& ctx, std::size_t count, std::size_t bytes, const std::string& where,
                         const std::string& instanceOf) {
    if (ctx.full) return false;
    const std::size_t objects = ctx.source->target->nodes.size() + count;
    if (objects <= kMaxObjects && ctx.bytes + bytes <= kMaxBytes) {
        ctx.bytes += bytes;
        return true;
    }
    ctx.full = true;
    std::string chain = ctx.source->target->name;
    if (!instanceOf.empty()) chain += " > " + instanceOf;
    Error(ctx, where, instanceOf.empty() ? "" : "template",
          objects > kMaxObjects
              ? "expands to more than " + std::to_string(kMaxObjects) + " objects (" + chain + ")"
              : "expands to more than " + std::to_string(kMaxBytes >> 20) + " MB of objects (" + chain + ")");
    return false;
}

void ContentLoader::ParseObject(FileContext& ctx, const json& j, int parent, const std::string& parentPath) {
    const std::string where = parentPath.empty() ? "(object)" : parentPath;
    if (!j.is_object()) {
        Error(ctx, where, "", "an object must be a JSON object");
        return;
    }
    if (Depth(ctx, parent) > kMaxObjectDepth) {
        Error(ctx, where, "children",
              "objects nested deeper than " + std::to_string(kMaxObjectDepth) + " levels");
        return;
    }
    if (j.contains("template")) {
        ExpandInstance(ctx, j, parent, parentPath);
        return;
    }
    Template& t = *ctx.source->target;
    std::string name;
    if (j.contains("name")) {
        if (!ReadName(ctx, j, "name", where, name)) return;
    } else if (parent < 0 && !ctx.source->scene) {
        name = t.name;
    } else {
        Error(ctx, where, "", "object without a name");
    }
    std::string path = NodePath(ctx, parent, name);
    if (path.size() > kMaxPathLength) {
        Error(ctx, where, "name", "object path longer than " + std::to_string(kMaxPathLength) + " bytes");
        return;
    }
    if (!Room(ctx, 1, sizeof(Template::Node) + 2 * path.size(), where, "")) return;
    const std::size_t index = t.nodes.size();
    t.nodes.emplace_back();
    t.nodes[index].name = name;
    t.nodes[index].parent = parent;
    ctx.paths.push_back(std::move(path));
    ctx.depths.push_back(Depth(ctx, parent));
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
        if (!keys.count(key)) Error(ctx, path, "", "unknown key \"" + Excerpt(key) + "\"");

    auto node = [&]() -> Template::Node& { return ctx.source->target->nodes[index]; };
    std::string tag;
    if (ReadName(ctx, j, "tag", path, tag)) node().tag = tag;
    for (const char* flag : {"active", "survive"}) {
        if (!j.contains(flag)) continue;
        if (!j[flag].is_boolean()) {
            Error(ctx, path, flag, "expected true or false");
            continue;
        }
        (std::string(flag) == "active" ? node().active : node().survives) = j[flag].get<bool>();
    }
    std::string error;
    if (j.contains("position") && !ReadVec(j["position"], node().position, {}, error))
        Error(ctx, path, "position", error);
    if (j.contains("rotation") && !ReadVec(j["rotation"], node().euler, {}, error))
        Error(ctx, path, "rotation", error);
    if (j.contains("scale") && !ReadVec(j["scale"], node().scale, {1.f, 1.f, 1.f}, error))
        Error(ctx, path, "scale", error);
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
            for (const auto& c : j["children"]) {
                if (ctx.full) break;
                ParseObject(ctx, c, static_cast<int>(index), path);
            }
    }
}

void ContentLoader::ExpandInstance(FileContext& ctx, const json& j, int parent, const std::string&) {
    const std::string given = j.contains("name") && j["name"].is_string() ? j["name"].get<std::string>() : "";
    const std::string where = Excerpt(
        NodePath(ctx, parent,
                 given.empty() && j["template"].is_string() ? j["template"].get<std::string>() : given),
        kMaxPathLength);
    if (!j["template"].is_string()) {
        Error(ctx, where, "template", "expected a template name");
        return;
    }
    const std::string tname = j["template"].get<std::string>();
    auto it = _templateSources.find(tname);
    if (it == _templateSources.end()) {
        Error(ctx, where, "template", "unknown template \"" + Excerpt(tname) + "\"");
        return;
    }
    Source& inc = it->second;
    // Templates are built in the order of their includes (BuildAll); one not built yet is part
    // of a cycle through this one.
    if (inc.state != Source::State::Built) {
        Error(ctx, where, "template", "template \"" + tname + "\" includes itself");
        return;
    }
    const Template& sub = *inc.target;
    if (sub.nodes.empty()) return;

    std::string rootName = sub.nodes[0].name;
    if (j.contains("name") && !ReadName(ctx, j, "name", where, rootName)) return;

    // Depths and paths of the copy inside this file, checked before anything is copied.
    Template& t = *ctx.source->target;
    const int offset = static_cast<int>(t.nodes.size());
    std::vector<std::string> paths;
    std::vector<int> depths;
    std::size_t bytes = 0;
    paths.reserve(sub.nodes.size());
    depths.reserve(sub.nodes.size());
    for (std::size_t k = 0; k < sub.nodes.size(); ++k) {
        const Template::Node& n = sub.nodes[k];
        const std::string& name = k == 0 ? rootName : n.name;
        if (n.parent < 0) {
            paths.push_back(NodePath(ctx, parent, name));
            depths.push_back(Depth(ctx, parent));
        } else {
            const std::string& p = paths[static_cast<std::size_t>(n.parent)];
            paths.push_back(p.empty() ? name : p + "/" + name);
            depths.push_back(depths[static_cast<std::size_t>(n.parent)] + 1);
        }
        if (depths.back() > kMaxObjectDepth) {
            Error(
                ctx, where, "template",
                "objects nested deeper than " + std::to_string(kMaxObjectDepth) + " levels (" + tname + ")");
            return;
        }
        if (paths.back().size() > kMaxPathLength) {
            Error(ctx, where, "template",
                  "object path longer than " + std::to_string(kMaxPathLength) + " bytes (" + tname + ")");
            return;
        }
        bytes += NodeBytes(n) + 2 * paths.back().size();
    }
    if (!Room(ctx, sub.nodes.size(), bytes, where, tname)) return;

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
    t.nodes[static_cast<std::size_t>(offset)].name = rootName;
    ctx.paths.insert(ctx.paths.end(), std::make_move_iterator(paths.begin()),
                     std::make_move_iterator(paths.end()));
    ctx.depths.insert(ctx.depths.end(), depths.begin(), depths.end());
    const std::size_t root = static_cast<std::size_t>(offset);
    ApplyObjectKeys(ctx, root, j, true);

    if (!j.contains("override")) return;
    const json& ov = j["override"];
    const std::string rootPath = ctx.paths[root];
    if (!ov.is_object()) {
        Error(ctx, rootPath, "override", "expected an object of paths");
        return;
    }
    std::map<std::string, std::size_t> copied;  // path -> node, the first of a name winning
    for (std::size_t k = root; k < root + sub.nodes.size(); ++k) copied.emplace(ctx.paths[k], k);
    for (const auto& [rel, spec] : ov.items()) {
        if (ctx.full) break;
        const std::string full = rel.empty() ? rootPath : (rootPath.empty() ? rel : rootPath + "/" + rel);
        auto found = copied.find(full);
        if (found == copied.end()) {
            Error(ctx, rootPath, "override",
                  "no object \"" + Excerpt(rel) + "\" in template \"" + tname + "\"");
            continue;
        }
        const std::size_t target = found->second;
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
                for (const auto& entry : comps.items()) {
                    const std::string& type = entry.key();
                    const json& fields = entry.value();
                    auto& descs = t.nodes[target].components;
                    auto d = std::find_if(descs.begin(), descs.end(), [&](const Template::ComponentDesc& c) {
                        return c.type->IsA(type);
                    });
                    if (d == descs.end()) {
                        Error(ctx, full, Excerpt(type), "no component " + Excerpt(type) + " to override");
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
                for (const auto& c : spec["addChildren"]) {
                    if (ctx.full) break;
                    ParseObject(ctx, c, static_cast<int>(target), full);
                }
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
        Error(ctx, path, Excerpt(type), "unknown component type \"" + Excerpt(type) + "\"");
        return;
    }
    if (ctx.source->target->nodes[node].components.size() >= kMaxComponents) {
        Error(ctx, path, "components", "more than " + std::to_string(kMaxComponents) + " components");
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
        const std::string fieldName = desc.type->name + "." + Excerpt(key);
        const FieldInfo* f = desc.type->FindField(key);
        if (!f) {
            Error(ctx, path, fieldName, "unknown field");
            continue;
        }
        if (f->access == Access::CodeOwned) {
            Error(ctx, path, fieldName, "is set by code, not by content");
            continue;
        }
        if (JsonDepth(value) > kMaxValueDepth) {
            Error(ctx, path, fieldName,
                  "value nested deeper than " + std::to_string(kMaxValueDepth) + " levels");
            continue;
        }
        Value v;
        if (!ParseValue(ctx, *f, value, v, path, fieldName, false)) continue;
        ctx.bytes += ValueBytes(v);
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
        Error(ctx, path, fieldName, "expected " + expected + ", got " + JsonExcerpt(j));
        return false;
    };
    if (f.array && !element) {
        if (!j.is_array()) return fail(std::string("an array of ") + FieldKindName(f.kind));
        if (j.size() > kMaxArrayLength) {
            Error(ctx, path, fieldName, "more than " + std::to_string(kMaxArrayLength) + " elements");
            return false;
        }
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
        if (r["ref"].get_ref<const std::string&>().size() > kMaxPathLength) return false;
        v.kind = Value::Kind::NodeRef;
        v.i = -1;
        v.s = r["ref"].get<std::string>();
        return true;
    };
    switch (f.kind) {
        case FieldKind::Int:
        case FieldKind::Float:
        case FieldKind::Bool:
        case FieldKind::Text:
        case FieldKind::Key:
        case FieldKind::Clip:
        case FieldKind::Vector:
        case FieldKind::Color: {
            std::string error;
            if (ValueFromJson(ValueKindOf(f.kind), j, out, error)) return true;
            Error(ctx, path, fieldName, error);
            return false;
        }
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
                      std::string(atlas ? "unknown sprite atlas \"" : "unknown sprite \"") + Excerpt(name) +
                          "\"");
                return false;
            }
            out = Value::Text(name);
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
                Error(ctx, path, fieldName, "unknown template \"" + Excerpt(j.get<std::string>()) + "\"");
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
            out.s = Excerpt(j["component"].get<std::string>(), kMaxNameLength);
            out.op = Excerpt(j["operation"].get<std::string>(), kMaxNameLength);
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
            Value arg;
            std::string error;
            if (!ValueFromJson(op->arg, j["arg"], arg, error)) {
                Error(ctx, path, fieldName, ArgumentName(out.s, out.op) + ": " + error);
                return false;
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
            for (auto& entry : desc.fields) {
                const FieldInfo* field = entry.first;
                Value& value = entry.second;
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
                for (const auto& entry : comp.fields) {
                    // Named, not bound: a structured binding cannot be captured by clang 14 (the
                    // web build's compiler).
                    const auto& field = entry.first;
                    const auto& value = entry.second;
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

std::shared_ptr<Content> Content::LoadFiles(const std::vector<ContentFile>& files,
                                            std::shared_ptr<const TypeRegistry> types,
                                            std::vector<ContentError>& errors) {
    auto content = std::make_shared<Content>(std::move(types));
    ContentLoader loader(*content, errors);
    for (const auto& f : files) {
        const bool json = fs::path(f.path).extension() == ".json";
        if (json && (f.path.rfind("templates/", 0) == 0 || f.path.rfind("scenes/", 0) == 0))
            loader.AddFile(f.path, f.text);
    }
    loader.BuildAll();
    for (const auto& f : files)
        if (f.path.rfind("animations/", 0) == 0 && fs::path(f.path).extension() == ".json")
            content->_animations.LoadText(fs::path(f.path).stem().string(), f.text, f.path, errors);
    CheckAnimators(*content, errors);
    return content;
}

}  // namespace engine
