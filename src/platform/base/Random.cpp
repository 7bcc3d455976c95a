/*
 * Spreads a 64-bit seed over four 32-bit words and draws from them. Both Range functions go
 * through Next, so every draw moves the one shared state and the order of calls decides the
 * results. StateHash only reads it.
 */
#include "platform/base/Random.h"

namespace engine {

namespace {
std::uint64_t SplitMix(std::uint64_t& x) {
    std::uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
std::uint32_t Rotl(std::uint32_t x, int k) {
    // k must be 1 to 31, as a shift by 32 is undefined.
    return (x << k) | (x >> (32 - k));
}
}  // namespace

void Random::Seed(std::uint64_t seed) {
    std::uint64_t x = seed;
    // SplitMix advances x, and declarators are evaluated left to right, so a is the first output
    // and b the second.
    const std::uint64_t a = SplitMix(x), b = SplitMix(x);
    _s[0] = static_cast<std::uint32_t>(a);
    _s[1] = static_cast<std::uint32_t>(a >> 32);
    _s[2] = static_cast<std::uint32_t>(b);
    _s[3] = static_cast<std::uint32_t>(b >> 32);
}

std::uint32_t Random::Next() {
    const std::uint32_t result = Rotl(_s[1] * 5, 7) * 9;
    const std::uint32_t t = _s[1] << 9;
    _s[2] ^= _s[0];
    _s[3] ^= _s[1];
    _s[1] ^= _s[2];
    _s[0] ^= _s[3];
    _s[2] ^= t;
    _s[3] = Rotl(_s[3], 11);
    return result;
}

int Random::Range(int min, int maxExclusive) {
    if (maxExclusive <= min) return min;
    // Widened before subtracting, because INT_MAX - INT_MIN overflows an int.
    const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) - min);
    // Rejection keeps the draw uniform for spans that do not divide 2^32.
    const std::uint64_t limit = (0x100000000ull / span) * span;
    std::uint64_t r;
    do {
        r = Next();
    } while (r >= limit);
    return static_cast<int>(static_cast<std::int64_t>(min) + static_cast<std::int64_t>(r % span));
}

float Random::Range(float min, float max) {
    // 24 random bits over 2^24 - 1 steps reach both ends exactly.
    const float u = static_cast<float>(Next() >> 8) / 16777215.f;
    return min + (max - min) * u;
}

std::uint64_t Random::StateHash() const {
    return (static_cast<std::uint64_t>(_s[0]) << 32 | _s[1]) ^
           (static_cast<std::uint64_t>(_s[2]) << 32 | _s[3]);
}

}  // namespace engine
