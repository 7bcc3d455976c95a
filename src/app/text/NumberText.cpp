#include "app/text/NumberText.h"

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdlib>

namespace game {

namespace {
std::string Quoted(const std::string& s) {
    return "\"" + s + "\"";
}
}  // namespace

bool ParseCount(const std::string& text, std::uint64_t max, std::uint64_t& out, std::string& error) {
    if (!text.empty() && text[0] == '-') {
        error = "a count cannot be negative, got " + text;
        return false;
    }
    for (char c : text) {
        if (c < '0' || c > '9') {
            error = "expected a whole number, got " + Quoted(text);
            return false;
        }
    }
    if (text.empty()) {
        error = "expected a whole number, got \"\"";
        return false;
    }
    errno = 0;
    const unsigned long long value = std::strtoull(text.c_str(), nullptr, 10);
    if (errno == ERANGE || value > max) {
        error = "at most " + std::to_string(max) + ", got " + text;
        return false;
    }
    out = value;
    return true;
}

bool ParseFinite(const std::string& text, float& out, std::string& error) {
    char* end = nullptr;
    errno = 0;
    const double value = text.empty() ? 0.0 : std::strtod(text.c_str(), &end);
    // strtod skips leading blanks and reads "nan", "inf" and hex; a script number is plain decimal.
    const bool plain = !text.empty() && (std::isdigit(static_cast<unsigned char>(text[0])) ||
                                         text[0] == '-' || text[0] == '+' || text[0] == '.');
    if (!plain || !end || *end != '\0' || text.find_first_of("xXnN") != std::string::npos) {
        error = "expected a number, got " + Quoted(text);
        return false;
    }
    if (errno == ERANGE || !std::isfinite(value) || std::fabs(value) > FLT_MAX) {  // beyond a float
        error = "number out of range: " + text;
        return false;
    }
    out = static_cast<float>(value);
    return true;
}

}  // namespace game
