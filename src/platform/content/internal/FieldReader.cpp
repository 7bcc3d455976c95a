/*
 * Turns what is written for a component field into a Value checked against the loaded content.
 * JSON enters through Read, which unpacks arrays and leaves each element to ReadElement; a single
 * word enters through ReadWord. Both use the same sprite and template lookups, so a name is
 * accepted or refused alike on either path. JSON failures are reported at the Site, word failures
 * in the error string. Sprite, template and operation names are looked up at once and must already
 * be in the content, while object references stay unresolved paths.
 */
#include "platform/content/internal/FieldReader.h"

#include "platform/base/JsonText.h"
#include "platform/base/Numbers.h"
#include "platform/content/internal/FileContext.h"
#include "platform/core/ValueParse.h"

namespace engine {

using nlohmann::json;

namespace {

// {"ref": "Path"} as an unresolved node reference, or null as no object.
bool ReadRef(const json& r, Value& v) {
    // Writes v only on success and reports nothing itself, so the caller words the error.
    if (r.is_null()) {
        v = Value::Obj({});
        return true;
    }
    if (!r.is_object() || r.size() != 1 || !r.contains("ref") || !r["ref"].is_string()) return false;
    if (r["ref"].get_ref<const std::string&>().size() > kMaxPathLength) return false;
    v.kind = Value::Kind::NodeRef;
    // No node is chosen yet: the path may name an object further down the file, and the loader
    // calls ResolveReferences only after reading all of it.
    v.i = -1;
    v.s = r["ref"].get<std::string>();
    return true;
}

// An empty name is no sprite: the slot shows nothing.
bool SpriteByName(const Content& content, bool atlas, const std::string& name, Value& out,
                  std::string& error) {
    const bool known = name.empty() || (atlas ? content.sprites().FindAtlas(name) != nullptr
                                              : content.sprites().Find(name) != nullptr);
    if (!known) {
        error = std::string(atlas ? "unknown sprite atlas \"" : "unknown sprite \"") + Excerpt(name) + "\"";
        return false;
    }
    // The Value is made from the name, not from the sprite that was found.
    out = Value::Text(name);
    return true;
}

bool TemplateByName(const Content& content, const std::string& name, Value& out, std::string& error) {
    // The loader adds every template file before it builds any, so a template whose nodes are not
    // built yet can already be found here. Unlike for sprites, an empty name gets no special
    // treatment.
    const Template* t = content.FindTemplate(name);
    if (!t) {
        error = "unknown template \"" + Excerpt(name) + "\"";
        return false;
    }
    out = Value::Tmpl(t);
    return true;
}

}  // namespace

void FieldReader::Site::Error(const std::string& message) const {
    ctx.Error(path, field, message);
}

// Returns false so that a caller can report and fail in one return statement.
bool FieldReader::Site::Expected(const std::string& what, const json& got) const {
    Error("expected " + what + ", got " + JsonExcerpt(got));
    return false;
}

bool FieldReader::Read(const Site& site, const FieldInfo& f, const json& j, Value& out) const {
    if (!f.array) return ReadElement(site, f, j, out);
    if (!j.is_array()) return site.Expected(std::string("an array of ") + FieldKindName(f.kind), j);
    // Checked before reading any element, so an overlong array gives one message and not one per
    // element.
    if (j.size() > kMaxArrayLength) {
        site.Error("more than " + std::to_string(kMaxArrayLength) + " elements");
        return false;
    }
    out = Value::Array({});
    for (const auto& e : j) {
        Value item;
        // The first bad element ends the read with its own error. If the second of three fails,
        // out is left holding one item, so use out only when Read returns true.
        if (!ReadElement(site, f, e, item)) return false;
        out.items.push_back(std::move(item));
    }
    return true;
}

bool FieldReader::ReadElement(const Site& site, const FieldInfo& f, const json& j, Value& out) const {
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
            site.Error(error);
            return false;
        }
        case FieldKind::Sprite:
        case FieldKind::Atlas:
            return ReadSprite(site, f.kind == FieldKind::Atlas, j, out);
        case FieldKind::Object:
        case FieldKind::Component:
            // ReadRef is silent, so the right-hand side reports and supplies the false. Both kinds
            // are read alike: whether the path leads anywhere is not checked here.
            return ReadRef(j, out) || site.Expected("{\"ref\": \"Path/To/Object\"} or null", j);
        case FieldKind::Template:
            return ReadTemplate(site, j, out);
        case FieldKind::Binding:
            return ReadBinding(site, j, out);
    }
    // Each case above returns, so only a kind without a case gets here.
    return site.Expected("a value", j);
}

bool FieldReader::ReadSprite(const Site& site, bool atlas, const json& j, Value& out) const {
    // JSON null is refused here; a slot without a sprite is written as "".
    if (!j.is_string()) return site.Expected(atlas ? "a sprite atlas name" : "a sprite name", j);
    std::string error;
    if (SpriteByName(_content, atlas, j.get<std::string>(), out, error)) return true;
    site.Error(error);
    return false;
}

bool FieldReader::ReadTemplate(const Site& site, const json& j, Value& out) const {
    if (j.is_null()) {
        out = Value::Tmpl(nullptr);
        return true;
    }
    if (!j.is_string()) return site.Expected("a template name", j);
    std::string error;
    if (TemplateByName(_content, j.get<std::string>(), out, error)) return true;
    site.Error(error);
    return false;
}

bool FieldReader::ReadWord(const FieldInfo& f, const std::string& word, Value& out,
                           std::string& error) const {
    // Reads one element and does not look at f.array, so for an array field the caller gets a
    // single item. The default branch takes the kinds that ReadElement passes to ValueFromJson.
    switch (f.kind) {
        case FieldKind::Sprite:
        case FieldKind::Atlas:
            return SpriteByName(_content, f.kind == FieldKind::Atlas, word, out, error);
        case FieldKind::Template:
            // A word cannot be JSON's null; the word "null" stands for it.
            if (word != "null") return TemplateByName(_content, word, out, error);
            out = Value::Tmpl(nullptr);
            return true;
        case FieldKind::Object:
        case FieldKind::Component:
            error = "a reference is found by whoever names it, not read as a word";
            return false;
        case FieldKind::Binding:
            error = "bindings cannot be written as one word";
            return false;
        default:
            return ValueFromWord(ValueKindOf(f.kind), word, out, error);
    }
}

bool FieldReader::ReadBinding(const Site& site, const json& j, Value& out) const {
    static const char* const kShape = "{\"target\", \"component\", \"operation\", \"arg\"}";
    if (!j.is_object()) return site.Expected(kShape, j);
    // Unknown keys are refused so that a misspelt "arg" is reported and not taken for a missing
    // argument.
    for (const auto& [key, _] : j.items())
        if (key != "target" && key != "component" && key != "operation" && key != "arg")
            return site.Expected(kShape, j);
    if (!j.contains("component") || !j["component"].is_string() || !j.contains("operation") ||
        !j["operation"].is_string())
        return site.Expected("a binding with \"component\" and \"operation\"", j);
    Binding binding;
    // A name over the limit is cut and gains Excerpt's size suffix, which keeps the messages built
    // from it in ReadOperation short.
    binding.component = Excerpt(j["component"].get<std::string>(), kMaxNameLength);
    binding.operation = Excerpt(j["operation"].get<std::string>(), kMaxNameLength);
    // A missing target stays a null pointer and is refused in the last branch. A null target is
    // refused there too: ReadRef accepts null as no object, hence the extra test for NodeRef. An
    // empty "find" name also falls through to ReadRef, which fails for want of "ref".
    const json* t = j.contains("target") ? &j["target"] : nullptr;
    if (t && t->is_object() && t->size() == 1 && t->contains("find") && (*t)["find"].is_string() &&
        !(*t)["find"].get<std::string>().empty()) {
        // An object outside this file, found by name when the binding fires.
        binding.targetName = (*t)["find"].get<std::string>();
    } else if (!t || !ReadRef(*t, binding.node) || binding.node.kind != Value::Kind::NodeRef) {
        return site.Expected("a binding target {\"ref\": \"Path\"} or {\"find\": \"Name\"}", j);
    }
    // Fills in binding.argument, so it has to run before the binding is moved into out. Until then
    // out is untouched.
    if (!ReadOperation(site, j, binding)) return false;
    out = Value::Bind(std::move(binding));
    return true;
}

// The binding's component type and operation exist, and its argument is the operation's.
bool FieldReader::ReadOperation(const Site& site, const json& j, Binding& binding) const {
    const std::string& component = binding.component;
    const std::string& operation = binding.operation;
    const TypeInfo* type = _content.types().Find(component);
    if (!type) {
        site.Error("binding to unknown component type \"" + component + "\"");
        return false;
    }
    const OpInfo* op = type->FindOp(operation);
    if (!op) {
        site.Error("binding to unknown operation " + component + "." + operation);
        return false;
    }
    if (op->arg == Value::Kind::None) {
        // Presence alone counts: even "arg": null is refused for an operation without an argument.
        if (!j.contains("arg")) return true;
        site.Error(component + "." + operation + " takes no argument");
        return false;
    }
    if (!j.contains("arg")) {
        site.Error(component + "." + operation + " needs an argument");
        return false;
    }
    std::string error;
    // The operation, not the field, decides the argument's kind, so the same JSON may suit one
    // operation and fail for another.
    if (ValueFromJson(op->arg, j["arg"], binding.argument, error)) return true;
    site.Error(ArgumentName(component, operation) + ": " + error);
    return false;
}

}  // namespace engine
