#pragma once

#include <string>
#include <string_view>

namespace engine {

// The number rules of everything written in content or a script: an int is a whole number that
// fits 32 bits, a float a finite number within float range. Text is plain decimal as JSON writes
// it ("-12", "0.5", "1e-3"); "nan", "inf", hex, a leading "+" and blanks are refused.
inline constexpr const char* kExpectedInt = "expected an integer from -2147483648 to 2147483647";
inline constexpr const char* kExpectedFloat = "expected a number from -3.4e38 to 3.4e38";

// The text as these rules write a number, whatever its size.
bool IsDecimalNumber(std::string_view text);
bool IntFromText(std::string_view text, int& out);
bool FloatFromText(std::string_view text, float& out);
bool IntFromWide(long long value, int& out);
// An int as a UI text shows it: blanks and line breaks around the number are layout, not part of it.
bool IntFromShownText(std::string_view text, int& out);
bool FloatFromDouble(double value, float& out);

// A value as quoted in a message: at most max bytes, marked when cut, so that a huge input does
// not make a huge message.
std::string Excerpt(std::string_view text, std::size_t max = 48);

}  // namespace engine
