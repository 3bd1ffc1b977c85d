// The hand-off: a jump, never a call, to the kernel with the boot monitor's four words.
#pragma once

#include <stdint.h>

// Only the board has a kernel to enter: the main routine is not built for the host.
#if defined(TARNISK_TARGET)

[[noreturn]] inline void enter_kernel(uintptr_t entry, uint32_t a0, uint32_t a1, uint32_t a2,
                                      uint32_t a3) {
    register uint32_t arg0 asm("$4") = a0;
    register uint32_t arg1 asm("$5") = a1;
    register uint32_t arg2 asm("$6") = a2;
    register uint32_t arg3 asm("$7") = a3;
    asm volatile(".set push\n\t.set noreorder\n\tjr %0\n\tnop\n\t.set pop"
                 :: "r"(entry), "r"(arg0), "r"(arg1), "r"(arg2), "r"(arg3));
    __builtin_unreachable();
}

#endif
