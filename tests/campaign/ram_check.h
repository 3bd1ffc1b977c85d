// RAM after a boot against what it must hold, span by span. What lies between the spans
// (the loader variables, the stack, the counters) may hold anything.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/board.h"

namespace campaign {

struct ram_span {
    const char* what;
    uint32_t start, end;   // kseg0 addresses, end exclusive
    const uint8_t* bytes;  // the bytes from `start` on; nullptr: the board's fill pattern
};

// The first byte that differs from its span, in words; empty when every span holds.
std::string first_ram_difference(const sim::board& b, const std::vector<ram_span>& spans);

}  // namespace campaign
