// The one way the host side writes a 32-bit address or word: 0x and eight lower-case digits.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

inline std::string hex32(uint32_t value) {
    char text[11];
    std::snprintf(text, sizeof text, "0x%08x", value);
    return text;
}
