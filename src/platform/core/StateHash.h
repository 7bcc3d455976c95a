#pragma once

#include <cstdint>

namespace engine {

class Runtime;

// A hash of every object (name, active flag, transform, reflected fields) and of the save store:
// two runs that end in the same state give the same hash.
std::uint64_t StateHash(Runtime& runtime);

}  // namespace engine
