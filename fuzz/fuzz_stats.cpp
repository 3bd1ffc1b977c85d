/*
 * Keeps running totals of judged inputs in file-level counters and prints them to stderr when the
 * process exits. start_if_asked has to run before the first input is counted, because until it
 * sets the flag the counting calls return without touching anything. Each counted input adds to
 * the totals, to its lc/lp/pb cell and to its room class, and print derives the extremes, the
 * unreached combinations and the sums from those tables.
 */
#include "fuzz/fuzz_stats.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "decompress/lzma_header.h"

namespace fuzz_stats {
namespace {

using lzma_header::lc_limit;
using lzma_header::lp_limit;
using lzma_header::pb_limit;

bool enabled = false;
// Indexed directly by the three values, so a caller must pass each one below its limit.
uint64_t by_properties[lc_limit][lp_limit][pb_limit];
uint64_t judged, succeeded, liblzma_judged, produced_some;

constexpr const char* room_names[] = {"0", "1-15", "16-255", "256-4095", "4096+"};
static_assert(sizeof room_names / sizeof room_names[0] == room_classes, "a name for each room class");
uint64_t by_room[room_classes][2];  // [class][kernel_size fits the room]

void print() {
    std::fprintf(stderr, "fuzz stats: %llu inputs judged, %llu successes, %llu with output, %llu judged by liblzma too\n",
                 (unsigned long long)judged, (unsigned long long)succeeded, (unsigned long long)produced_some,
                 (unsigned long long)liblzma_judged);
    int hit = 0;
    uint64_t fewest = UINT64_MAX, most = 0;
    for (auto& by_lp : by_properties)
        for (auto& by_pb : by_lp)
            for (uint64_t n : by_pb) {
                hit += n != 0;
                // Unreached cells take part too, so the fewest is 0 as long as one combination is
                // missing.
                if (n < fewest) fewest = n;
                if (n > most) most = n;
            }
    std::fprintf(stderr, "fuzz stats: lc/lp/pb combinations decoded: %d of %u (fewest %llu, most %llu inputs)\n", hit,
                 static_cast<unsigned>(lzma_header::properties_limit), (unsigned long long)fewest,
                 (unsigned long long)most);
    for (uint32_t lc = 0; lc < lc_limit; lc++)
        for (uint32_t lp = 0; lp < lp_limit; lp++)
            for (uint32_t pb = 0; pb < pb_limit; pb++)
                if (by_properties[lc][lp][pb] == 0)
                    std::fprintf(stderr, "fuzz stats:   never lc=%u lp=%u pb=%u\n", lc, lp, pb);
    std::fprintf(stderr, "fuzz stats: by lc + lp:");
    // Grouped by the sum because the number of literal counters in LZMA grows with lc + lp. The
    // bound is inclusive: the last group has both at their largest.
    for (uint32_t sum = 0; sum <= (lc_limit - 1) + (lp_limit - 1); sum++) {
        uint64_t n = 0;
        for (uint32_t lc = 0; lc < lc_limit; lc++)
            for (uint32_t lp = 0; lp < lp_limit; lp++)
                if (lc + lp == sum)
                    for (uint64_t k : by_properties[lc][lp]) n += k;
        std::fprintf(stderr, " %u:%llu", sum, (unsigned long long)n);
    }
    std::fprintf(stderr, "\nfuzz stats: rooms (kernel_size fits / does not):");
    for (uint32_t c = 0; c < room_classes; c++)
        std::fprintf(stderr, " %s: %llu/%llu", room_names[c], (unsigned long long)by_room[c][1],
                     (unsigned long long)by_room[c][0]);
    std::fprintf(stderr, "\n");
}

}  // namespace

void start_if_asked() {
    const char* value = std::getenv("TARNISK_FUZZ_STATS");
    enabled = value && std::strcmp(value, "1") == 0;
    if (enabled) std::atexit(print);
}

void count(uint32_t lc, uint32_t lp, uint32_t pb, uint32_t room, uint32_t kernel_size, bool success,
           size_t produced) {
    if (!enabled) return;
    judged++;
    succeeded += success;
    produced_some += produced != 0;
    by_properties[lc][lp][pb]++;
    // The comparison is the second index: room 100 with kernel_size 300 lands in [2][0], and with
    // kernel_size 100 in [2][1].
    by_room[room_class(room)][kernel_size <= room]++;
}

void count_liblzma_judged() {
    if (enabled) liblzma_judged++;
}

}  // namespace fuzz_stats
