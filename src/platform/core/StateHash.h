#pragma once

#include <cstdint>

namespace engine {

class Runtime;
class Secrets;

// A hash of every object (name, active flag, transform, reflected fields) and of the save store:
// two runs that end in the same state give the same hash. Secrets are left out, as they differ
// from run to run (a private code the backend issues) while the play does not.
std::uint64_t StateHash(Runtime& runtime);
std::uint64_t StateHash(Runtime& runtime, const Secrets& secrets);

}  // namespace engine
