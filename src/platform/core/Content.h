#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/ContentError.h"
#include "platform/base/Math.h"
#include "platform/core/Reflection.h"
#include "platform/core/Value.h"
#include "platform/resources/AnimationLibrary.h"
#include "platform/sprites/SpriteLibrary.h"
#include "platform/synth/ClipLibrary.h"

namespace engine {

// One content file as text, named by its path in a content folder ("scenes/S.json").
struct ContentFile {
    std::string path;
    std::string text;
};

// An object tree from content, flattened in pre-order. References between its objects are node
// indices, so copies can be made without parsing anything again.
class Template {
public:
    struct ComponentDesc {
        const TypeInfo* type = nullptr;
        std::vector<std::pair<const FieldInfo*, Value>> fields;
    };
    struct Node {
        std::string name;
        std::string tag = "Untagged";
        bool active = true;
        bool survives = false;
        int parent = -1;  // index of the parent node; -1 for a root
        Vec3 position;
        Vec3 euler;
        Vec3 scale{1.f, 1.f, 1.f};
        std::vector<ComponentDesc> components;
    };

    std::string name;
    std::string file;
    std::vector<Node> nodes;

    // "Root/Child/Leaf" of node index, for messages.
    std::string Path(std::size_t index) const;
};

// All templates and scenes of one content folder, validated. Shared read-only by runtimes.
class Content {
public:
    explicit Content(std::shared_ptr<const TypeRegistry> types) : _types(std::move(types)) {}

    // Loads content/sprites/*.json, content/templates/*.json, content/scenes/*.json,
    // content/animations/*.json and content/sounds/*.json. Every problem found is added to errors; content
    // with errors must not be run. The loader (content/) implements it.
    static std::shared_ptr<Content> Load(const std::string& directory,
                                         std::shared_ptr<const TypeRegistry> types,
                                         std::vector<ContentError>& errors);
    // The same from files given as text (sprites/, templates/, scenes/, animations/ and sounds/
    // paths; others are ignored), for tools and tests that do not read a folder.
    static std::shared_ptr<Content> LoadFiles(const std::vector<ContentFile>& files,
                                              std::shared_ptr<const TypeRegistry> types,
                                              std::vector<ContentError>& errors);

    const TypeRegistry& types() const { return *_types; }
    const std::string& directory() const { return _directory; }
    const Template* FindTemplate(const std::string& name) const;
    const Template* FindScene(const std::string& name) const;
    std::vector<std::string> SceneNames() const;
    std::vector<std::string> TemplateNames() const;
    // Animation state machines from content/animations/*.json.
    const AnimationLibrary& animations() const { return _animations; }
    // Sprites and atlases from content/sprites/*.json.
    const SpriteLibrary& sprites() const { return _sprites; }
    // Audio clips from content/sounds/*.json.
    const ClipLibrary& clips() const { return _clips; }

    // For tests and tools that build content in code.
    Template& AddTemplate(const std::string& name);
    Template& AddScene(const std::string& name);
    AnimationLibrary& animations() { return _animations; }
    SpriteLibrary& sprites() { return _sprites; }
    ClipLibrary& clips() { return _clips; }

private:
    friend class ContentLoader;
    std::shared_ptr<const TypeRegistry> _types;
    std::string _directory;
    std::map<std::string, std::unique_ptr<Template>> _templates;
    std::map<std::string, std::unique_ptr<Template>> _scenes;
    AnimationLibrary _animations;
    SpriteLibrary _sprites;
    ClipLibrary _clips;
};

}  // namespace engine
