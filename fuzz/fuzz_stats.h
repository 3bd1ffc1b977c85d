// What a fuzzing run decoded, for telling how much of the input space it reached: counted
// only when TARNISK_FUZZ_STATS=1, and printed to stderr when the run exits.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fuzz_stats {

void start_if_asked();
// One input that reached the decoder and was judged.
void count(uint32_t lc, uint32_t lp, uint32_t pb, uint32_t room, uint32_t kernel_size, bool success,
           size_t produced);
// One input that liblzma decoded too, and agreed on.
void count_liblzma_judged();

}  // namespace fuzz_stats
