/*
 * Finds and adds templates and scenes by name in two separate maps, so a template and a scene may
 * share a name. Lookups lend a pointer, null for an unknown name, and the name lists come out
 * sorted.
 */
#include "platform/core/Content.h"

namespace engine {

const Template* Content::FindTemplate(const std::string& name) const {
    auto it = _templates.find(name);
    return it == _templates.end() ? nullptr : it->second.get();
}

const Template* Content::FindScene(const std::string& name) const {
    auto it = _scenes.find(name);
    return it == _scenes.end() ? nullptr : it->second.get();
}

std::vector<std::string> Content::SceneNames() const {
    std::vector<std::string> out;
    for (const auto& [n, _] : _scenes) out.push_back(n);
    return out;
}

std::vector<std::string> Content::TemplateNames() const {
    std::vector<std::string> out;
    for (const auto& [n, _] : _templates) out.push_back(n);
    return out;
}

Template& Content::AddTemplate(const std::string& name) {
    auto& slot = _templates[name];
    // Adding a name again destroys the earlier Template, so pointers to it must no longer be used.
    slot = std::make_unique<Template>();
    slot->name = name;
    return *slot;
}

Template& Content::AddScene(const std::string& name) {
    auto& slot = _scenes[name];
    slot = std::make_unique<Template>();
    slot->name = name;
    return *slot;
}

}  // namespace engine
