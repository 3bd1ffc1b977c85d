/*
 * Walks a block of code once, word by word, and lists the instructions to watch in ascending
 * offset order.
 */
#include "sim/mips_code.h"

namespace sim::mips {

namespace {
uint32_t word_at(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
}  // namespace

std::vector<found_site> scan_code(const uint8_t* code, uint32_t size) {
    std::vector<found_site> sites;
    // A tail of one to three bytes is ignored.
    for (uint32_t at = 0; at + 4 <= size; at += 4) {
        const uint32_t w = word_at(code + at);
        if (is_mtc0(w)) sites.push_back({at, site_kind::cp0_write, w});
        else if (is_cache(w)) sites.push_back({at, site_kind::cache, w});
        else if (is_sync(w)) sites.push_back({at, site_kind::sync, w});
        else if (w == halt_branch && at + 8 <= size && word_at(code + at + 4) == halt_delay_slot)
            sites.push_back({at, site_kind::halt, w});
    }
    return sites;
}

}  // namespace sim::mips
