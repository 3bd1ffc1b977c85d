// The text of one numeric field: digits in a base, an optional minus sign, a minimum width.
#pragma once

#include <stdint.h>

// Writes the field to buffer[0..L) and returns L, the greater of width (signed) and the
// count of digits and sign; nothing at or past L is touched and no NUL is added, so the
// buffer must hold L bytes. value is a magnitude: the sign comes only from negative.
// Right-adjusted fields are filled with pad before the sign, except that a "0" pad goes
// between the sign and the digits; left-adjusted fields are filled with spaces after the
// digits. upper_case picks "A".."F" over "a".."f". A base below 2 is taken as 2.
extern "C" int32_t format_number(char* buffer, uint32_t value, uint32_t base, int32_t negative,
                                 int32_t width, int32_t left_adjust, char pad, int32_t upper_case);
