/*
 * Keeps the running account of one content file while its objects are read: where each node sits,
 * how much the file has grown to and which errors it reported. Paths and depths are looked up by
 * node index, so a parent needs its entries before its children ask. Room is asked before nodes
 * are added, and its first refusal marks the file full for good.
 */
#include "platform/content/internal/FileContext.h"

#include "platform/core/Binding.h"

namespace engine {

void FileContext::Error(const std::string& path, const std::string& field, const std::string& message) {
    // A file with thousands of faults needs its first ones fixed, not a flood of lines.
    if (++_errorCount > kMaxErrorsPerFile) {
        // With the limit at 100, errors 1 to 100 are stored, the 101st adds this notice and later
        // ones are only counted.
        if (_errorCount == kMaxErrorsPerFile + 1)
            _errors.push_back(
                {source.file, "", "",
                 "more than " + std::to_string(kMaxErrorsPerFile) + " errors; the rest are not shown"});
        return;
    }
    _errors.push_back({source.file, path, field, message});
}

std::string FileContext::NodePath(int parent, const std::string& name) const {
    // A template's root has an empty path, so its child Arm is just "Arm", and a Hand below that
    // is "Arm/Hand".
    if (parent < 0) return source.scene ? name : std::string();
    const std::string& p = paths[static_cast<std::size_t>(parent)];
    return p.empty() ? name : p + "/" + name;
}

int FileContext::Depth(int parent) const {
    return parent < 0 ? 1 : depths[static_cast<std::size_t>(parent)] + 1;
}

bool FileContext::Room(std::size_t count, std::size_t bytes, const std::string& where,
                       const std::string& instanceOf) {
    // Once full, refuse silently: the limit was already reported.
    if (_full) return false;
    // The count is not reserved, so the caller adds its nodes right after: 99,990 nodes have room
    // for 10 more, not 11.
    const std::size_t objects = target().nodes.size() + count;
    if (objects <= kMaxObjects && _bytes + bytes <= kMaxBytes) {
        _bytes += bytes;
        return true;
    }
    _full = true;
    std::string chain = target().name;
    if (!instanceOf.empty()) chain += " > " + instanceOf;
    Error(where, instanceOf.empty() ? "" : "template",
          objects > kMaxObjects
              ? "expands to more than " + std::to_string(kMaxObjects) + " objects (" + chain + ")"
              : "expands to more than " + std::to_string(kMaxBytes >> 20) + " MB of objects (" + chain + ")");
    return false;
}

std::size_t ValueBytes(const Value& v) {
    std::size_t n = sizeof(Value) + v.s.size();
    for (const auto& item : v.items) n += ValueBytes(item);
    if (const Binding* b = v.binding.get()) {
        n += b->component.size() + b->operation.size() + b->targetName.size() + ValueBytes(b->node);
        if (b->argument.kind != Value::Kind::None) n += ValueBytes(b->argument);
    }
    return n;
}

// Charges a copied node with all its values in advance, where a plain object pays for its field
// values one by one through AddBytes.
std::size_t NodeBytes(const Template::Node& node) {
    std::size_t n = sizeof(Template::Node) + node.name.size() + node.tag.size();
    for (const auto& c : node.components) {
        n += sizeof(Template::ComponentDesc);
        for (const auto& [f, v] : c.fields) n += sizeof(f) + ValueBytes(v);
    }
    return n;
}

}  // namespace engine
