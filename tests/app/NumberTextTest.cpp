/*
 * Pins down which texts the number parsers take and what they say about the rest. ParseFinite,
 * ParseCount, ParseInt and ParseHash return whether the text was taken, and hand the value back
 * through one reference and the refusal through another. ShownNumber reports no error and returns
 * the caller's fallback instead.
 */
#include <gtest/gtest.h>

#include "app/text/NumberText.h"

namespace game {

namespace {

struct FloatCase {
    const char* text;
    bool ok;
    float value;
    const char* error;  // part of the refusal
};

}  // namespace

// The front ends read numbers as content does: what strtof would take besides plain decimal
// (blanks, "+", "inf", hex) is refused, with what was given.
TEST(NumberText, FiniteNumbersArePlainDecimal) {
    const FloatCase cases[] = {
        {"0.5", true, 0.5f, ""},
        {"-12", true, -12.f, ""},
        {"1e-3", true, 1e-3f, ""},
        {" 5", false, 0.f, "expected a number, got \" 5\""},
        {"+5", false, 0.f, "expected a number, got \"+5\""},
        {"inf", false, 0.f, "expected a number, got \"inf\""},
        {"nan", false, 0.f, "expected a number"},
        {"0x1p3", false, 0.f, "expected a number, got \"0x1p3\""},
        {".5", false, 0.f, "expected a number"},
        {"", false, 0.f, "expected a number, got \"\""},
        {"1e40", false, 0.f, "number out of range: 1e40"},
    };
    for (const FloatCase& c : cases) {
        float f = -1.f;
        std::string error;
        EXPECT_EQ(ParseFinite(c.text, f, error), c.ok) << c.text;
        if (c.ok) {
            EXPECT_FLOAT_EQ(f, c.value) << c.text;
        } else {
            // Only a part is looked for, so the rows for nan and .5 can leave out the quoted text
            // that others spell out.
            EXPECT_NE(error.find(c.error), std::string::npos) << c.text << ": " << error;
        }
    }
}

TEST(NumberText, CountsIntsAndHashesAreTheWholeWord) {
    std::uint64_t n = 0;
    std::string error;
    // This is 2^64 - 1, the largest value that fits; the next call asks for one more, which must
    // be refused and not wrap round to 0.
    EXPECT_TRUE(ParseCount("18446744073709551615", UINT64_MAX, n, error));
    EXPECT_EQ(n, UINT64_MAX);
    EXPECT_FALSE(ParseCount("18446744073709551616", UINT64_MAX, n, error));
    EXPECT_EQ(error, "at most 18446744073709551615, got 18446744073709551616");
    EXPECT_FALSE(ParseCount("+3", 10, n, error));
    EXPECT_EQ(error, "expected a whole number, got \"+3\"");
    EXPECT_FALSE(ParseCount("11", 10, n, error));

    int i = 0;
    EXPECT_TRUE(ParseInt("-2147483648", i, error));
    EXPECT_EQ(i, INT32_MIN);
    // 2147483648 is one above INT32_MAX; the other texts hold a blank, a plus sign or a hex
    // prefix, or nothing.
    for (const char* bad : {"2147483648", " 1", "1 ", "+1", "0x10", ""})
        EXPECT_FALSE(ParseInt(bad, i, error)) << bad;

    EXPECT_TRUE(ParseHash("00000000000000fF", n, error));
    EXPECT_EQ(n, 255u);
    EXPECT_TRUE(ParseHash("ffffffffffffffff", n, error));
    EXPECT_EQ(n, UINT64_MAX);
    // One digit short, one too long, then two of the right length that hold a sign or an x, so
    // counting characters alone would not refuse them.
    for (const char* bad : {"fffffffffffffff", "0fffffffffffffff0", "-fffffffffffffff", "0x00000000000000"}) {
        EXPECT_FALSE(ParseHash(bad, n, error)) << bad;
        EXPECT_EQ(error, "expected 16 hex digits, got \"" + std::string(bad) + "\"");
    }
}

// A UI text lays its number out with blanks and line breaks ("\n\n200"); anything else in it makes
// it no number.
TEST(NumberText, ShownNumbersAllowLayoutAroundThem) {
    // The fallback passed below is -1, so a row with -1 means "no number"; the -4 row shows that
    // negative numbers themselves are read.
    const struct {
        const char* text;
        int value;
    } cases[] = {{"3", 3},   {"\n\n200", 200}, {" 7 \n", 7}, {"-4", -4},  {"x2", -1},
                 {"2x", -1}, {"", -1},         {" ", -1},    {"1 2", -1}, {"99999999999", -1}};
    for (const auto& c : cases) EXPECT_EQ(ShownNumber(c.text, -1), c.value) << '"' << c.text << '"';
}

}  // namespace game
