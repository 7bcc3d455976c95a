#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/base/ContentError.h"
#include "platform/core/Content.h"

namespace engine {

// What one content file may hold and expand to. The limits keep a bad or hostile file from
// running the loader (or the runtime that copies its templates) out of stack, memory or time;
// real content stays far below them.
inline constexpr std::uintmax_t kMaxFileBytes = 4 * 1024 * 1024;
inline constexpr std::size_t kMaxJsonDepth = 320;  // room for kMaxObjectDepth objects with overrides
inline constexpr int kMaxObjectDepth = 64;         // object tree depth, templates expanded
inline constexpr std::size_t kMaxValueDepth = 32;  // nesting inside one field value
inline constexpr std::size_t kMaxObjects = 100'000;
inline constexpr std::size_t kMaxBytes = 64 * 1024 * 1024;  // estimated size of a file's expanded objects
inline constexpr std::size_t kMaxComponents = 64;           // per object
inline constexpr std::size_t kMaxNameLength = 128;          // object names and tags
inline constexpr std::size_t kMaxPathLength = 1024;
inline constexpr std::size_t kMaxErrorsPerFile = 100;

// One template or scene file, from its text to its built template.
struct Source {
    std::string file;  // relative to the content folder, for messages
    nlohmann::json doc;
    Template* target = nullptr;
    bool scene = false;
    enum class State { Pending, Building, Built } state = State::Pending;
};

// The templates by name, as instances find them.
using TemplateSources = std::map<std::string, Source>;

// One file being built: its nodes' paths and depths beside the template's nodes, what it has
// grown to and the errors it has reported.
class FileContext {
public:
    FileContext(Source& source, std::vector<ContentError>& errors) : source(source), _errors(errors) {}

    Template& target() const { return *source.target; }
    bool full() const { return _full; }

    void Error(const std::string& path, const std::string& field, const std::string& message);
    // The path of a child called name under node parent (-1: a root of the file).
    std::string NodePath(int parent, const std::string& name) const;
    // The depth of a child under node parent; 1 for a root.
    int Depth(int parent) const;
    // Room for count more objects of the given size; reports the template chain when there is none.
    bool Room(std::size_t count, std::size_t bytes, const std::string& where, const std::string& instanceOf);
    void AddBytes(std::size_t bytes) { _bytes += bytes; }

    Source& source;
    std::vector<std::string> paths;  // per node: path used by references
    std::vector<int> depths;         // per node: 1 for a root

private:
    std::vector<ContentError>& _errors;
    std::size_t _bytes = 0;  // estimated size of what the file expands to
    std::size_t _errorCount = 0;
    bool _full = false;  // a limit on objects or size was reached: nothing more is added
};

// Estimated sizes, for the limit on what a file expands to.
std::size_t ValueBytes(const Value& v);
std::size_t NodeBytes(const Template::Node& node);

}  // namespace engine
