// format_number: the field's text, its length, and not one byte written past it.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "console/format_number.h"

namespace {

struct number_case {
    uint32_t value;
    uint32_t base;
    int32_t negative;
    int32_t width;
    int32_t left_adjust;
    char pad;
    int32_t upper_case;
    std::string field;
};

constexpr unsigned char guard = 0xA5;
constexpr size_t buffer_size = 320;

TEST(format_number, builds_the_field_and_writes_nothing_at_or_past_its_length) {
    const number_case cases[] = {
        // zero is one digit in every base
        {0, 2, 0, 0, 0, ' ', 0, "0"},
        {0, 8, 0, 0, 0, ' ', 0, "0"},
        {0, 10, 0, 0, 0, ' ', 0, "0"},
        {0, 16, 0, 0, 0, ' ', 0, "0"},
        {0, 16, 0, 8, 0, '0', 0, "00000000"},
        // no width, a negative width or one below the digits: nothing cut, nothing added
        {123, 10, 0, 0, 0, ' ', 0, "123"},
        {123, 10, 0, 2, 0, ' ', 0, "123"},
        {123, 10, 0, -5, 0, '0', 0, "123"},
        {123, 10, 0, INT32_MIN, 1, ' ', 0, "123"},
        {123, 10, 0, 3, 0, '0', 0, "123"},
        {7, 10, 0, 1, 0, ' ', 0, "7"},
        // the most negative word: its negation is itself, 2^31 unsigned
        {0x80000000u, 10, 1, 0, 0, ' ', 0, "-2147483648"},
        {0x80000000u, 10, 1, 12, 0, '0', 0, "-02147483648"},
        {0xFFFFFFFFu, 10, 0, 0, 0, ' ', 0, "4294967295"},
        // letter case and zero fill in base 16
        {255, 16, 0, 0, 0, ' ', 0, "ff"},
        {255, 16, 0, 0, 0, ' ', 1, "FF"},
        {0xABCDEF, 16, 0, 0, 0, ' ', 0, "abcdef"},
        {171, 16, 0, 8, 0, '0', 0, "000000ab"},
        {171, 16, 0, 8, 0, '0', 1, "000000AB"},
        {0x80060000u, 16, 0, 8, 0, '0', 0, "80060000"},
        {10, 10, 0, 0, 0, ' ', 1, "10"},  // the upper-case flag touches only letters
        // the longest field without a width
        {0xFFFFFFFFu, 2, 0, 0, 0, ' ', 0, std::string(32, '1')},
        {64, 8, 0, 0, 0, ' ', 0, "100"},
        {5, 2, 0, 0, 0, ' ', 0, "101"},
        // a negative number with "0": sign first, zeros after it
        {42, 10, 1, 5, 0, '0', 0, "-0042"},
        {42, 10, 1, 4, 0, '0', 0, "-042"},
        {42, 10, 1, 3, 0, '0', 0, "-42"},
        {42, 10, 1, 1, 0, '0', 0, "-42"},
        // any other pad comes before the sign
        {42, 10, 1, 5, 0, ' ', 0, "  -42"},
        {42, 10, 0, 5, 0, ' ', 0, "   42"},
        {42, 10, 0, 5, 0, '*', 0, "***42"},
        {42, 10, 1, 5, 0, '*', 0, "**-42"},
        // left adjust fills with spaces after the digits whatever the pad
        {42, 10, 0, 5, 1, '0', 0, "42   "},
        {42, 10, 1, 5, 1, '0', 0, "-42  "},
        {42, 10, 1, 5, 1, ' ', 0, "-42  "},
        {42, 10, 1, 2, 1, '0', 0, "-42"},
        {0xAB, 16, 0, 4, 1, ' ', 1, "AB  "},
        // the sign goes on whatever the value
        {0, 10, 1, 0, 0, ' ', 0, "-0"},
        // widths as long as the print engine's buffer
        {42, 10, 0, 256, 0, '0', 0, std::string(254, '0') + "42"},
        {42, 10, 1, 256, 0, '0', 0, "-" + std::string(253, '0') + "42"},
        {42, 10, 0, 256, 1, '0', 0, "42" + std::string(254, ' ')},
        // no caller passes a base below 2: it is taken as 2 rather than dividing by zero
        // or looping without end
        {5, 0, 0, 0, 0, ' ', 0, "101"},
        {5, 1, 0, 0, 0, ' ', 0, "101"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        unsigned char buffer[buffer_size];
        std::memset(buffer, guard, sizeof buffer);
        int32_t length = format_number(reinterpret_cast<char*>(buffer), c.value, c.base, c.negative, c.width,
                                       c.left_adjust, c.pad, c.upper_case);
        ASSERT_EQ(length, static_cast<int32_t>(c.field.size()));
        EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), c.field.size()), c.field);
        for (size_t i = c.field.size(); i < sizeof buffer; ++i) ASSERT_EQ(buffer[i], guard) << "byte " << i;
    }
}

}  // namespace
