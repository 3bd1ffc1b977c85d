#include "tests/campaign/ram_check.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "sim/hardware.h"

namespace campaign {
namespace {

// RAM is read in pieces of this size, so that no copy of all of it is ever made.
constexpr uint32_t piece_size = 1u << 20;

uint8_t fill_byte(uint32_t address) {
    return static_cast<uint8_t>(sim::ram_fill_word >> (8 * (3 - address % 4)));
}

// The fill pattern as it lies from a word boundary, one piece and a word long.
const std::vector<uint8_t>& fill_pattern() {
    static const std::vector<uint8_t> pattern = [] {
        std::vector<uint8_t> p(piece_size + 4);
        for (uint32_t i = 0; i < p.size(); i++) p[i] = fill_byte(i);
        return p;
    }();
    return pattern;
}

}  // namespace

std::string first_ram_difference(const sim::board& b, const std::vector<ram_span>& spans) {
    for (const ram_span& span : spans) {
        for (uint32_t at = span.start; at < span.end;) {
            const uint32_t length = std::min(piece_size, span.end - at);
            const std::vector<uint8_t> found = b.read_memory(at, length);
            const uint8_t* want = span.bytes ? span.bytes + (at - span.start) : fill_pattern().data() + at % 4;
            if (std::memcmp(found.data(), want, length) != 0) {
                uint32_t i = 0;
                while (found[i] == want[i]) i++;
                char text[160];
                std::snprintf(text, sizeof text, "RAM at 0x%08x (%s) holds 0x%02x, not 0x%02x", at + i, span.what,
                              found[i], want[i]);
                return text;
            }
            at += length;
        }
    }
    return "";
}

}  // namespace campaign
