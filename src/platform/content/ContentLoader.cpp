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
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "platform/base/JsonText.h"
#include "platform/base/Numbers.h"
#include "platform/content/internal/FieldReader.h"
#include "platform/content/internal/FileContext.h"
#include "platform/content/internal/ObjectReader.h"
#include "platform/content/internal/ReferenceResolution.h"
#include "platform/core/Content.h"

namespace engine {

using nlohmann::json;
namespace fs = std::filesystem;

class ContentLoader {
public:
    ContentLoader(Content& content, std::vector<ContentError>& errors) : _content(content), _errors(errors) {}

    void LoadDirectory(const std::string& dir);
    // One file's text; file is its path in the content folder ("scenes/S.json").
    void AddFile(const std::string& file, const std::string& text);
    void BuildAll();

private:
    void Build(Source& src);

    Content& _content;
    std::vector<ContentError>& _errors;
    TemplateSources _templateSources;
    std::vector<Source> _sceneSources;
};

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
    FileContext ctx(src, _errors);
    const FieldReader fields(_content);
    ObjectReader reader(ctx, fields, _templateSources);
    if (src.scene) {
        if (!src.doc.is_object() || !src.doc.contains("objects") || !src.doc["objects"].is_array()) {
            ctx.Error("", "", "a scene is an object with an \"objects\" array");
        } else {
            for (const auto& [key, _] : src.doc.items())
                if (key != "objects") ctx.Error("", "", "unknown key \"" + Excerpt(key) + "\"");
            for (const auto& o : src.doc["objects"]) reader.ReadObject(o, -1, "");
        }
    } else if (!src.doc.is_object()) {
        ctx.Error("", "", "a template is one object");
    } else {
        reader.ReadObject(src.doc, -1, "");
    }
    // A file over the limits is reported once; instances of it add nothing more.
    if (ctx.full()) src.target->nodes.clear();
    ResolveReferences(ctx);
    // The parsed document is not needed again; templates are copied from their nodes.
    src.doc = json();
    src.state = Source::State::Built;
}

// ---------------------------------------------------------------- checks across files

std::string Template::Path(std::size_t index) const {
    std::string path = nodes[index].name;
    for (int p = nodes[index].parent; p >= 0; p = nodes[static_cast<std::size_t>(p)].parent)
        path = nodes[static_cast<std::size_t>(p)].name + "/" + path;
    return path;
}

namespace {

// Every field of every component of every template and scene, with where it is.
template <class F>
void ForEachField(const Content& content, F&& visit) {
    auto walk = [&](const Template& t) {
        for (std::size_t n = 0; n < t.nodes.size(); ++n)
            for (const auto& comp : t.nodes[n].components)
                for (const auto& [field, value] : comp.fields) visit(t, n, comp, *field, value);
    };
    for (const auto& n : content.TemplateNames()) walk(*content.FindTemplate(n));
    for (const auto& n : content.SceneNames()) walk(*content.FindScene(n));
}

// Every clip field names a clip of the library (or none at all).
void CheckClipNames(const Content& content, std::vector<ContentError>& errors) {
    ForEachField(content, [&](const Template& t, std::size_t n, const Template::ComponentDesc& comp,
                              const FieldInfo& field, const Value& value) {
        if (field.kind != FieldKind::Clip) return;
        auto report = [&](const Value& v) {
            if (!v.s.empty() && !content.clips().Find(v.s))
                errors.push_back(
                    {t.file, t.Path(n), comp.type->name + "." + field.name, "unknown clip \"" + v.s + "\""});
        };
        if (field.array)
            for (const Value& item : value.items) report(item);
        else
            report(value);
    });
}

void Report(std::vector<SpriteLibrary::Problem>& problems, std::vector<ContentError>& errors) {
    for (auto& p : problems)
        errors.push_back({std::move(p.file), std::move(p.path), std::move(p.field), std::move(p.message)});
}

void Report(std::vector<ClipError>& clipErrors, std::vector<ContentError>& errors) {
    for (auto& e : clipErrors)
        errors.push_back({std::move(e.file), std::move(e.path), "", std::move(e.message)});
}

bool IsJsonIn(const ContentFile& f, const char* folder) {
    return f.path.rfind(folder, 0) == 0 && fs::path(f.path).extension() == ".json";
}

}  // namespace

void CheckAnimators(const Content& content, std::vector<ContentError>& errors) {
    const AnimationLibrary& library = content.animations();
    ForEachField(content, [&](const Template& t, std::size_t n, const Template::ComponentDesc& comp,
                              const FieldInfo& field, const Value& value) {
        if (comp.type->IsA("Animator") && field.name == "controller" && !value.s.empty() &&
            !library.Find(value.s))
            errors.push_back({t.file, t.Path(n), comp.type->name + ".controller",
                              "unknown animation controller \"" + value.s + "\""});
    });
}

std::shared_ptr<Content> Content::Load(const std::string& directory,
                                       std::shared_ptr<const TypeRegistry> types,
                                       std::vector<ContentError>& errors) {
    auto content = std::make_shared<Content>(std::move(types));
    // Sprites first: the loader checks every sprite and atlas name where it is written.
    std::vector<SpriteLibrary::Problem> spriteProblems;
    content->_sprites.LoadDirectory((fs::path(directory) / "sprites").string(), "sprites/", spriteProblems);
    Report(spriteProblems, errors);
    ContentLoader loader(*content, errors);
    loader.LoadDirectory(directory);
    content->_animations.LoadDirectory((fs::path(directory) / "animations").string(), errors);
    CheckAnimators(*content, errors);
    std::vector<ClipError> clipErrors;
    content->_clips.LoadDirectory((fs::path(directory) / "sounds").string(), clipErrors);
    Report(clipErrors, errors);
    CheckClipNames(*content, errors);
    return content;
}

std::shared_ptr<Content> Content::LoadFiles(const std::vector<ContentFile>& files,
                                            std::shared_ptr<const TypeRegistry> types,
                                            std::vector<ContentError>& errors) {
    auto content = std::make_shared<Content>(std::move(types));
    // In the order Load reads the folders.
    std::vector<std::pair<std::string, std::string>> spriteFiles;
    for (const auto& f : files)
        if (IsJsonIn(f, "sprites/")) spriteFiles.emplace_back(f.path, f.text);
    std::vector<SpriteLibrary::Problem> spriteProblems;
    content->_sprites.LoadTexts(spriteFiles, spriteProblems);
    Report(spriteProblems, errors);
    ContentLoader loader(*content, errors);
    for (const auto& f : files)
        if (IsJsonIn(f, "templates/") || IsJsonIn(f, "scenes/")) loader.AddFile(f.path, f.text);
    loader.BuildAll();
    for (const auto& f : files)
        if (IsJsonIn(f, "animations/"))
            content->_animations.LoadText(fs::path(f.path).stem().string(), f.text, f.path, errors);
    CheckAnimators(*content, errors);
    std::vector<ClipError> clipErrors;
    for (const auto& f : files)
        if (IsJsonIn(f, "sounds/"))
            content->_clips.LoadText(fs::path(f.path).stem().string(), f.text, f.path, clipErrors);
    Report(clipErrors, errors);
    CheckClipNames(*content, errors);
    return content;
}

}  // namespace engine
