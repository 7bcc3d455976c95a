#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "platform/core/Content.h"

namespace engine {

class FileContext;

// Reads one reflected field's value as content writes it, checking it against the field's kind,
// the sprite library, the templates and the type registry. References stay unresolved node
// paths until the whole file is read (ResolveReferences).
class FieldReader {
public:
    explicit FieldReader(const Content& content) : _content(content) {}

    // Where a value is read, for its messages.
    struct Site {
        FileContext& ctx;
        const std::string& path;   // object path
        const std::string& field;  // "Component.field"
        void Error(const std::string& message) const;
        bool Expected(const std::string& what, const nlohmann::json& got) const;
    };

    const TypeRegistry& types() const { return _content.types(); }

    // False, after reporting why, when j is not a value of the field.
    bool Read(const Site& site, const FieldInfo& field, const nlohmann::json& j, Value& out) const;

    // One element of a field as a single word (a script's): the same rules for numbers, sprites
    // and templates ("null" for none), with the same messages. References and bindings are no words.
    bool ReadWord(const FieldInfo& field, const std::string& word, Value& out, std::string& error) const;

private:
    bool ReadElement(const Site& site, const FieldInfo& field, const nlohmann::json& j, Value& out) const;
    bool ReadSprite(const Site& site, bool atlas, const nlohmann::json& j, Value& out) const;
    bool ReadTemplate(const Site& site, const nlohmann::json& j, Value& out) const;
    bool ReadBinding(const Site& site, const nlohmann::json& j, Value& out) const;
    bool ReadOperation(const Site& site, const nlohmann::json& j, Binding& binding) const;

    const Content& _content;
};

}  // namespace engine
