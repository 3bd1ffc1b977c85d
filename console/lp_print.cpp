#include "console/lp_print.h"

#include <stdint.h>

#include "boot/halt.h"
#include "boot/message_area.h"
#include "console/console_write.h"
#include "console/format_number.h"
#include "console/lp_print_messages.h"

// The closing write of every format: one NUL, which console_write does not send.
LOADER_MESSAGE(00) static const char empty_text[] = "";

namespace {

constexpr uint32_t context = 0;  // console_write ignores it; the engine always passes 0
constexpr int32_t fatal_text_length = sizeof(fatal_text) - 1;
// The field buffer's size, and the longest run or field the engine will send.
constexpr int32_t field_capacity = 256;

// Nothing of the offending run or field has been sent or built when this is reached.
[[noreturn]] void refuse() {
    console_write(context, fatal_text, fatal_text_length);
    halt_forever();
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The number base of a numeric conversion, 0 for every other character.
uint32_t numeric_base(char conversion) {
    if (conversion == 'b') return 2;
    if (conversion == 'o' || conversion == 'O') return 8;
    if (conversion == 'd' || conversion == 'D' || conversion == 'u' || conversion == 'U') return 10;
    if (conversion == 'x' || conversion == 'X') return 16;
    return 0;
}

// The n characters of text in a field of max(width, n) characters (signed: a negative
// width adds no fill), filled with spaces after them or before them. Refuses the field
// before writing to it when it would not fit the buffer.
int32_t text_field(char* field, const char* text, int32_t n, int32_t width, bool left_adjust) {
    const int32_t length = width > n ? width : n;
    if (length > field_capacity) refuse();
    for (int32_t i = 0; i < length; ++i) field[i] = ' ';
    char* start = left_adjust ? field : field + (length - n);
    for (int32_t i = 0; i < n; ++i) start[i] = text[i];
    return length;
}

// The string's length, counted no further than one past the limit: that is enough to
// refuse it, and a string that long need not be read to its end.
int32_t string_length(const char* s) {
    int32_t n = 0;
    while (n <= field_capacity && s[n] != '\0') ++n;
    return n;
}

}  // namespace

extern "C" void lp_Print(const char* fmt, va_list args) {
    char field[field_capacity];
    const char* run = fmt;
    for (;;) {
        const char* p = run;
        while (*p != '\0' && *p != '%') ++p;
        if (p - run > field_capacity) refuse();
        console_write(context, run, static_cast<int32_t>(p - run));
        if (*p == '\0') {
            console_write(context, empty_text, 1);
            return;
        }

        // The directive's parts, each tried once and only at its own place; the first
        // character that fits none of them is the conversion character.
        ++p;
        if (*p == 'l') ++p;
        bool left_adjust = false;
        if (*p == '-') {
            left_adjust = true;
            ++p;
        }
        char pad = ' ';
        if (*p == '0') {
            pad = '0';
            ++p;
        }
        uint32_t width_word = 0;  // wraps on overflow; compared as signed
        while (is_digit(*p)) width_word = width_word * 10 + static_cast<uint32_t>(*p++ - '0');
        if (*p == '.') {
            ++p;
            while (is_digit(*p)) ++p;  // the precision is read past and has no effect
        }
        const int32_t width = static_cast<int32_t>(width_word);
        const char* conversion = p;
        // A NUL as conversion character ends the format: the next run starts on it.
        run = *conversion == '\0' ? conversion : conversion + 1;

        int32_t length;
        const uint32_t base = numeric_base(*conversion);
        if (base != 0) {
            uint32_t value = va_arg(args, uint32_t);
            int32_t negative = 0;
            if ((*conversion == 'd' || *conversion == 'D') && static_cast<int32_t>(value) < 0) {
                negative = 1;
                value = 0u - value;
            }
            // Sign and digits are at most 32 characters, so only the width can overflow.
            if (width > field_capacity) refuse();
            length = format_number(field, value, base, negative, width, left_adjust ? 1 : 0, pad,
                                   *conversion == 'X' ? 1 : 0);
        } else if (*conversion == 'c') {
            // A width of 0 or a negative width gives the character alone.
            const char c = static_cast<char>(va_arg(args, uint32_t));
            length = text_field(field, &c, 1, width, left_adjust);
        } else if (*conversion == 's') {
            // A null address is printed as an empty string: nothing is read through it,
            // and the field is its fill alone.
            const char* s = va_arg(args, const char*);
            const int32_t n = s == nullptr ? 0 : string_length(s);
            length = text_field(field, s, n, width, left_adjust);
        } else {
            // Any other character prints itself, from the format, taking no argument.
            if (*conversion != '\0') console_write(context, conversion, 1);
            continue;
        }
        console_write(context, field, length);
    }
}
