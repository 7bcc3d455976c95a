#pragma once

#include <cstdint>

namespace engine {

// Seedable random source (xoshiro128**): the same seed gives the same draws on every machine.
class Random {
public:
    explicit Random(std::uint64_t seed = 1) { Seed(seed); }
    void Seed(std::uint64_t seed);

    // Uniform integer in [min, maxExclusive); min when the range is empty.
    int Range(int min, int maxExclusive);
    // Uniform float in [min, max], both bounds included.
    float Range(float min, float max);

    std::uint32_t Next();
    std::uint64_t StateHash() const;

private:
    std::uint32_t _s[4];
};

}  // namespace engine
