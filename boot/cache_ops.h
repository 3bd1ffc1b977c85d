// The two hit-type cache operations the loader uses, one line at a time: start-up's pass
// over its copy and the main routine's pass over the decoded kernel. The codes are the
// MIPS32 ones (operation in bits 4..2, cache in bits 1..0); the assembly reads the macros,
// the C++ code the accessors below.
#pragma once

// Primary data cache: write the line back if it is dirty, then invalidate it.
#define CACHE_OP_HIT_WRITEBACK_INV_D 0x15
// Primary instruction cache: invalidate the line.
#define CACHE_OP_HIT_INVALIDATE_I 0x10

#if defined(__cplusplus) && defined(TARNISK_TARGET)

#include <stdint.h>

inline void dcache_writeback_invalidate_line(uint32_t line) {
    asm volatile("cache %0, 0(%1)" ::"i"(CACHE_OP_HIT_WRITEBACK_INV_D), "r"(line) : "memory");
}

inline void icache_invalidate_line(uint32_t line) {
    asm volatile("cache %0, 0(%1)" ::"i"(CACHE_OP_HIT_INVALIDATE_I), "r"(line) : "memory");
}

#endif
