# Big-endian MIPS32r2, freestanding: the half of the project that runs on the board.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR mips)

set(TARNISK_CROSS_PREFIX mips-linux-gnu- CACHE STRING "prefix of the MIPS cross tools")
set(CMAKE_C_COMPILER   ${TARNISK_CROSS_PREFIX}gcc)
set(CMAKE_CXX_COMPILER ${TARNISK_CROSS_PREFIX}g++)
set(CMAKE_ASM_COMPILER ${TARNISK_CROSS_PREFIX}gcc)
set(CMAKE_AR           ${TARNISK_CROSS_PREFIX}ar)
set(CMAKE_OBJCOPY      ${TARNISK_CROSS_PREFIX}objcopy)
set(CMAKE_LINKER       ${TARNISK_CROSS_PREFIX}ld)

# The compiler is never asked to link a hosted program: check it as a static library.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

# No PIC, no abicalls, no small data: every address is an absolute link-time constant.
# No library runtime: no exceptions, no RTTI, no unwind tables, no calls to memcpy/memset
# that the optimiser would invent from loops.
set(TARNISK_TARGET_FLAGS
    -EB -march=mips32r2 -mabi=32 -msoft-float
    -mno-abicalls -fno-pic -mno-shared -G0 -mno-check-zero-division
    -ffreestanding -fno-builtin -nostdlib
    -fno-tree-loop-distribute-patterns -fno-jump-tables
    -fno-asynchronous-unwind-tables -fno-unwind-tables
    -fno-stack-protector -fno-common
    -ffunction-sections
    -Wall -Wextra)
set(TARNISK_TARGET_CXX_FLAGS -fno-exceptions -fno-rtti -fno-threadsafe-statics)
# cmake/target.cmake applies both lists, so that a change here reaches an existing build.
