// The loader's last resort: stop the processor in a loop that only a reset ends.
#pragma once

#if defined(TARNISK_TARGET)

// A branch to itself with an empty delay slot: nothing is polled or printed, and the
// board simulator recognises exactly this pair of words as the halt.
[[noreturn]] inline void halt_forever() {
    asm volatile(".set push\n\t.set noreorder\n"
                 "1:\tb 1b\n\tnop\n\t.set pop");
    __builtin_unreachable();
}

#else

// Host builds: the test's fake turns the halt into a return to the test.
[[noreturn]] void halt_forever();

#endif
