/*
 * Converts text and wide numbers to int and float, refusing what does not fit instead of clamping
 * it. Text is parsed into a wider type first and then goes through the same range check as a value
 * that was never text. On failure out keeps its old value.
 */
#include "platform/base/Numbers.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace engine {

namespace {

// Moves i past a run of digits; false, with i unmoved, when there is none.
bool Digits(std::string_view s, std::size_t& i) {
    const std::size_t start = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    return i > start;
}

}  // namespace

// -?digits(.digits)?([eE][+-]?digits)?
bool IsDecimalNumber(std::string_view s) {
    std::size_t i = 0;
    if (i < s.size() && s[i] == '-') ++i;
    if (!Digits(s, i)) return false;
    if (i < s.size() && s[i] == '.') {
        ++i;
        if (!Digits(s, i)) return false;
    }
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        if (!Digits(s, i)) return false;
    }
    // Leftover text fails: "1.5x" stops at 3 of 4 characters.
    return i == s.size();
}

bool IntFromWide(long long value, int& out) {
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) return false;
    out = static_cast<int>(value);
    return true;
}

bool IntFromText(std::string_view text, int& out) {
    long long wide = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, wide);
    // "12a" fails on ptr, while "3000000000" fits long long and is refused by IntFromWide, which
    // comes last so that out is written only when all else holds.
    return ec == std::errc() && ptr == end && !text.empty() && IntFromWide(wide, out);
}

bool IntFromShownText(std::string_view text, int& out) {
    const auto first = text.find_first_not_of(" \t\n");
    if (first == std::string_view::npos) return false;
    // For " 12\n" first is 1 and the last digit is at 2, giving a length of 2.
    return IntFromText(text.substr(first, text.find_last_not_of(" \t\n") - first + 1), out);
}

bool FloatFromDouble(double value, float& out) {
    if (!std::isfinite(value) || std::fabs(value) > static_cast<double>(std::numeric_limits<float>::max()))
        return false;
    out = static_cast<float>(value);
    return true;
}

bool FloatFromText(std::string_view text, float& out) {
    if (!IsDecimalNumber(text)) return false;
    // strtod as the JSON reader uses it, so a number means the same in a script and in content;
    // an underflow is a tiny number, an overflow infinity and refused.
    const std::string copy(text);
    return FloatFromDouble(std::strtod(copy.c_str(), nullptr), out);
}

std::string Excerpt(std::string_view text, std::size_t max) {
    if (text.size() <= max) return std::string(text);
    // The suffix comes on top of max: 60 bytes at max 48 give 48 bytes plus "... (60 bytes)".
    std::string out(text.substr(0, max));
    out += "... (" + std::to_string(text.size()) + " bytes)";
    return out;
}

}  // namespace engine
