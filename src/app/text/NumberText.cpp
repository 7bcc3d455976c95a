/*
 * Turns typed or shown words into numbers; the Parse functions answer false with a message that
 * carries an excerpt of the rejected text. Counts and hashes go through the local Unsigned, which
 * insists on using up the whole text, while ints, floats and shown numbers are left to the
 * engine's own readers.
 */
#include "app/text/NumberText.h"

#include <charconv>

#include "platform/base/Numbers.h"

namespace game {

namespace {

std::string Quoted(const std::string& s) {
    return "\"" + engine::Excerpt(s) + "\"";
}

// The whole text as an unsigned number in that base; false on anything else or an overflow.
bool Unsigned(const std::string& text, int base, std::uint64_t& out) {
    const char* end = text.data() + text.size();
    // from_chars stops at the first character it cannot use: "12x" reads as 12 with ptr short of
    // the end, which the last check turns into a failure.
    const auto [ptr, ec] = std::from_chars(text.data(), end, out, base);
    return !text.empty() && ec == std::errc() && ptr == end;
}

}  // namespace

bool ParseCount(const std::string& text, std::uint64_t max, std::uint64_t& out, std::string& error) {
    if (!text.empty() && text[0] == '-') {
        error = "a count cannot be negative, got " + engine::Excerpt(text);
        return false;
    }
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) {
        error = "expected a whole number, got " + Quoted(text);
        return false;
    }
    std::uint64_t value = 0;
    // Only digits get this far, so Unsigned can fail only by overflow, and that is reported like
    // any value above max: with max 10, both "11" and a 30-digit number answer "at most 10".
    if (!Unsigned(text, 10, value) || value > max) {
        error = "at most " + std::to_string(max) + ", got " + engine::Excerpt(text);
        return false;
    }
    out = value;
    return true;
}

bool ParseInt(const std::string& text, int& out, std::string& error) {
    if (engine::IntFromText(text, out)) return true;
    error = std::string(engine::kExpectedInt) + ", got " + Quoted(text);
    return false;
}

bool ParseFinite(const std::string& text, float& out, std::string& error) {
    if (!engine::IsDecimalNumber(text)) {
        error = "expected a number, got " + Quoted(text);
        return false;
    }
    if (!engine::FloatFromText(text, out)) {
        error = "number out of range: " + engine::Excerpt(text);
        return false;
    }
    return true;
}

// Sixteen hex digits fill exactly 64 bits, so the value cannot overflow; a shorter hash must be
// padded with zeros.
bool ParseHash(const std::string& text, std::uint64_t& out, std::string& error) {
    // from_chars would take a leading "-"; a hash is digits only.
    if (text.size() == 16 && text.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos &&
        Unsigned(text, 16, out))
        return true;
    error = "expected 16 hex digits, got " + Quoted(text);
    return false;
}

int ShownNumber(const std::string& text, int otherwise) {
    int value = 0;
    return engine::IntFromShownText(text, value) ? value : otherwise;
}

}  // namespace game
