#include "console/format_number.h"

namespace {

constexpr uint32_t smallest_base = 2;  // below it the digit loop would divide by zero or never end
constexpr uint32_t decimal_digits = 10;

char digit_character(uint32_t d, int32_t upper_case) {
    if (d < decimal_digits) return static_cast<char>('0' + d);
    return static_cast<char>((upper_case != 0 ? 'A' : 'a') + (d - decimal_digits));
}

// Swaps buffer[i] with buffer[last - i] while i < last - i.
void reverse(char* buffer, int32_t last) {
    for (int32_t i = 0; i < last - i; ++i) {
        char c = buffer[i];
        buffer[i] = buffer[last - i];
        buffer[last - i] = c;
    }
}

}  // namespace

extern "C" int32_t format_number(char* buffer, uint32_t value, uint32_t base, int32_t negative,
                                 int32_t width, int32_t left_adjust, char pad, int32_t upper_case) {
    if (base < smallest_base) base = smallest_base;

    // Built back to front, least significant digit first, then turned round in place.
    int32_t n = 0;
    for (;;) {
        buffer[n++] = digit_character(value % base, upper_case);
        if (value < base) break;
        value /= base;
    }
    if (negative != 0) buffer[n++] = '-';

    const int32_t length = width > n ? width : n;

    if (left_adjust != 0) {
        // The pad character is for right adjustment only; trailing fill is always spaces.
        for (int32_t i = n; i < length; ++i) buffer[i] = ' ';
        reverse(buffer, n - 1);
    } else if (negative != 0 && pad == '0') {
        // Zeros belong between the sign and the digits: they overwrite the sign, which
        // moves to the far end and so comes first once reversed.
        for (int32_t i = n - 1; i < length - 1; ++i) buffer[i] = '0';
        buffer[length - 1] = '-';
        reverse(buffer, length - 1);
    } else {
        for (int32_t i = n; i < length; ++i) buffer[i] = pad;
        reverse(buffer, length - 1);
    }
    return length;
}
