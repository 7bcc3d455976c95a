#pragma once

#include <nlohmann/json.hpp>

namespace engine {

class ObjectReader;

// An instance {"template": NAME, ...} as a child of node parent: the template resolved, the copy
// planned inside the file's limits, its nodes copied with their references moved along, the
// instance's own keys applied to the copy's root, then its overrides.
void ExpandInstance(ObjectReader& reader, const nlohmann::json& j, int parent);

}  // namespace engine
