# Big-endian MIPS32r2, freestanding: the half of the project that runs on the board. The
# flags are in cmake/mips-flags.cmake, which cmake/target.cmake applies.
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
