// The two hit-type cache operations the loader uses, one 32-byte line at a time.
#pragma once

#include <stdint.h>

namespace cache_op {
constexpr unsigned hit_writeback_invalidate_d = 0x15;
constexpr unsigned hit_invalidate_i = 0x10;
}  // namespace cache_op

#if defined(TARNISK_TARGET)

inline void dcache_writeback_invalidate_line(uint32_t line) {
    asm volatile("cache %0, 0(%1)" ::"i"(cache_op::hit_writeback_invalidate_d), "r"(line) : "memory");
}

inline void icache_invalidate_line(uint32_t line) {
    asm volatile("cache %0, 0(%1)" ::"i"(cache_op::hit_invalidate_i), "r"(line) : "memory");
}

#endif
