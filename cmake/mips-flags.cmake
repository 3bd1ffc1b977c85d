# Every flag MIPS code is built with, in one place: the loader and the demo kernel (the
# target half, cmake/target.cmake), the payload stream object, the decoder benchmark and the
# simulator's test programs (the host half, cmake/host.cmake).

# The board's processor and ABI: big-endian MIPS32r2, o32, no FPU. No PIC, no abicalls, no
# small data: every address is an absolute link-time constant.
set(TARNISK_MIPS_ABI_FLAGS -EB -march=mips32r2 -mabi=32 -msoft-float -mno-abicalls -fno-pic -G0)

# Code scheduled for the board's core, a 74Kc, as board firmware for this family is built.
set(TARNISK_MIPS_TUNE_FLAGS -mtune=74kc)

# The loader code's optimisation level, a cache entry that bench/target_instructions.sh
# sets; the host half hands it on to the target half.
set(TARNISK_LOADER_OPT "-Os" CACHE STRING "optimisation level of the loader code")

# C and C++ for the board. No library runtime: no exceptions, no RTTI, no unwind tables, no
# calls to memcpy/memset that the optimiser would invent from loops; no divide-by-zero traps.
set(TARNISK_TARGET_FLAGS
    ${TARNISK_MIPS_ABI_FLAGS} ${TARNISK_MIPS_TUNE_FLAGS}
    -mno-shared -mno-check-zero-division
    -ffreestanding -fno-builtin -nostdlib
    -fno-tree-loop-distribute-patterns -fno-jump-tables
    -fno-asynchronous-unwind-tables -fno-unwind-tables
    -fno-stack-protector -fno-common
    -ffunction-sections)
set(TARNISK_TARGET_CXX_FLAGS -std=c++17 -fno-exceptions -fno-rtti -fno-threadsafe-statics)

# The decoder's hot loops: at -Os GCC merges the two arms of every adaptive bit (the counter
# store, the new range, the next node) into a join block, which costs a copy and a jump per
# bit; these keep the arms apart.
set(TARNISK_DECODER_FLAGS -fno-tree-cselim -fno-tree-sink -fno-tree-tail-merge -fno-crossjumping)
