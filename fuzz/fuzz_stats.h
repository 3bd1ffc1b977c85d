// What a fuzzing run decoded, for telling how much of the input space it reached: counted
// only when TARNISK_FUZZ_STATS=1, and printed to stderr when the run exits.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fuzz_stats {

// Rooms by size: 0, 1..15, 16..255, 256..4095, 4096 and up.
constexpr uint32_t room_classes = 5;
constexpr uint32_t room_class(uint32_t room) {
    return room == 0 ? 0 : room < 16 ? 1 : room < 256 ? 2 : room < 4096 ? 3 : 4;
}

void start_if_asked();
// One input that reached the decoder and was judged.
void count(uint32_t lc, uint32_t lp, uint32_t pb, uint32_t room, uint32_t kernel_size, bool success,
           size_t produced);
// One input that liblzma decoded too, and agreed on.
void count_liblzma_judged();

}  // namespace fuzz_stats
