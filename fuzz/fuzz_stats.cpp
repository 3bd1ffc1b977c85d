#include "fuzz/fuzz_stats.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace fuzz_stats {
namespace {

bool enabled = false;
uint64_t by_properties[9][5][5];
uint64_t judged, succeeded, liblzma_judged, produced_some;

// Rooms by size: 0, 1..15, 16..255, 256..4095, 4096 and up.
constexpr const char* room_names[] = {"0", "1-15", "16-255", "256-4095", "4096+"};
constexpr int room_classes = sizeof room_names / sizeof room_names[0];
uint64_t by_room[room_classes][2];  // [class][kernel_size fits the room]

int room_class(uint32_t room) {
    return room == 0 ? 0 : room < 16 ? 1 : room < 256 ? 2 : room < 4096 ? 3 : 4;
}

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
                if (n < fewest) fewest = n;
                if (n > most) most = n;
            }
    std::fprintf(stderr, "fuzz stats: lc/lp/pb combinations decoded: %d of 225 (fewest %llu, most %llu inputs)\n", hit,
                 (unsigned long long)fewest, (unsigned long long)most);
    for (int lc = 0; lc < 9; lc++)
        for (int lp = 0; lp < 5; lp++)
            for (int pb = 0; pb < 5; pb++)
                if (by_properties[lc][lp][pb] == 0) std::fprintf(stderr, "fuzz stats:   never lc=%d lp=%d pb=%d\n", lc, lp, pb);
    std::fprintf(stderr, "fuzz stats: by lc + lp:");
    for (int sum = 0; sum <= 12; sum++) {
        uint64_t n = 0;
        for (int lc = 0; lc < 9; lc++)
            for (int lp = 0; lp < 5; lp++)
                if (lc + lp == sum)
                    for (uint64_t k : by_properties[lc][lp]) n += k;
        std::fprintf(stderr, " %d:%llu", sum, (unsigned long long)n);
    }
    std::fprintf(stderr, "\nfuzz stats: rooms (kernel_size fits / does not):");
    for (int c = 0; c < room_classes; c++)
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
    by_room[room_class(room)][kernel_size <= room]++;
}

void count_liblzma_judged() {
    if (enabled) liblzma_judged++;
}

}  // namespace fuzz_stats
