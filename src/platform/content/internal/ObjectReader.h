#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "platform/content/internal/FieldReader.h"
#include "platform/content/internal/FileContext.h"

namespace engine {

// Reads the objects of one file into its template: plain objects with their keys, components
// and children, and instances of built templates (TemplateExpansion).
class ObjectReader {
public:
    ObjectReader(FileContext& ctx, const FieldReader& fields, const TemplateSources& templates)
        : ctx(ctx), templates(templates), _fields(fields) {}

    // One object (or instance) as a child of node parent (-1: a root); parentPath for messages.
    void ReadObject(const nlohmann::json& j, int parent, const std::string& parentPath);
    // The keys of an object; an instance's root takes the transform keys only.
    void ApplyObjectKeys(std::size_t node, const nlohmann::json& j, bool instance);
    void ReadComponent(std::size_t node, const nlohmann::json& j, const std::string& path);
    // Sets fields of a component from {field: value}; later values replace earlier ones.
    void MergeFields(Template::ComponentDesc& desc, const nlohmann::json& fields, const std::string& path);
    // The text under key, when it is a valid name; false (reported unless absent) otherwise.
    bool ReadName(const nlohmann::json& j, const char* key, const std::string& where, std::string& out);
    // Each element of an array under key read by read; reports a key that is not an array.
    template <class F>
    void ForEachIn(const nlohmann::json& j, const char* key, const std::string& path, F&& read) {
        if (!j.contains(key)) return;
        if (!j[key].is_array()) {
            ctx.Error(path, key, "expected an array");
            return;
        }
        for (const auto& e : j[key]) read(e);
    }

    FileContext& ctx;
    const TemplateSources& templates;

private:
    void ApplyTransform(std::size_t node, const nlohmann::json& j, const std::string& path);

    const FieldReader& _fields;
};

}  // namespace engine
