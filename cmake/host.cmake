# The host half: tools that build images, the board simulator and every test.

set(CMAKE_CXX_STANDARD 17)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
if(NOT CMAKE_BUILD_TYPE)
  set(CMAKE_BUILD_TYPE RelWithDebInfo)
endif()
add_compile_options(-Wall -Wextra)

enable_testing()
find_package(GTest REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(LZMA REQUIRED IMPORTED_TARGET liblzma)
pkg_check_modules(UNICORN REQUIRED IMPORTED_TARGET unicorn)
find_package(benchmark QUIET)

set(TARNISK_CROSS_PREFIX mips-linux-gnu- CACHE STRING "prefix of the MIPS cross tools")
find_program(TARNISK_CROSS_LD ${TARNISK_CROSS_PREFIX}ld REQUIRED)
find_program(TARNISK_CROSS_OBJCOPY ${TARNISK_CROSS_PREFIX}objcopy REQUIRED)
find_program(TARNISK_CROSS_GCC ${TARNISK_CROSS_PREFIX}gcc REQUIRED)
include(${CMAKE_CURRENT_LIST_DIR}/mips-flags.cmake)
# What the payload stream object is assembled with: the same ABI as the loader code.
set(TARNISK_CROSS_ASFLAGS ${TARNISK_MIPS_ABI_FLAGS})

# The load and link addresses, for the simulator's own test programs, read from the one
# memory map: TARNISK_LOAD_ADDRESS and TARNISK_LINK_ADDRESS.
foreach(which LOAD LINK)
  file(STRINGS ${CMAKE_SOURCE_DIR}/boot/layout.h line REGEX "^#define LAYOUT_${which}_ADDRESS ")
  string(REGEX REPLACE "^#define LAYOUT_${which}_ADDRESS +" "" TARNISK_${which}_ADDRESS "${line}")
  if(NOT TARNISK_${which}_ADDRESS MATCHES "^0x[0-9A-Fa-f]+$")
    message(FATAL_ERROR "boot/layout.h: no LAYOUT_${which}_ADDRESS as a hex number")
  endif()
endforeach()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/boot/layout.h)

# --- the target half, cross-built -------------------------------------------------
include(ExternalProject)
set(TARNISK_TARGET_DIR ${CMAKE_BINARY_DIR}/target)
set(TARNISK_LOADER_ARCHIVE ${TARNISK_TARGET_DIR}/libtarnisk_loader.a)
set(TARNISK_DEMO_KERNEL ${TARNISK_TARGET_DIR}/demo_kernel/demo_kernel.bin)
set(TARNISK_LOADER_LD ${TARNISK_TARGET_DIR}/loader.ld)  # boot/loader.ld.S, preprocessed
ExternalProject_Add(target_half
  SOURCE_DIR ${CMAKE_SOURCE_DIR}
  BINARY_DIR ${TARNISK_TARGET_DIR}
  CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${CMAKE_SOURCE_DIR}/cmake/mips-toolchain.cmake
             -DTARNISK_TARGET_BUILD=ON
             -DTARNISK_CROSS_PREFIX=${TARNISK_CROSS_PREFIX}
             -DTARNISK_LOADER_OPT=${TARNISK_LOADER_OPT}
             -DCMAKE_BUILD_TYPE=
  BUILD_ALWAYS ON
  INSTALL_COMMAND ""
  BUILD_BYPRODUCTS ${TARNISK_LOADER_ARCHIVE} ${TARNISK_DEMO_KERNEL} ${TARNISK_LOADER_LD})

# --- the loader's sources built for the host, for unit tests --------------------------
file(GLOB TARNISK_HOST_LOADER_SOURCES CONFIGURE_DEPENDS
     ${CMAKE_SOURCE_DIR}/console/*.cpp
     ${CMAKE_SOURCE_DIR}/decompress/*.cpp)
# The main routine only makes sense on the board; it is tested on the simulator.
list(FILTER TARNISK_HOST_LOADER_SOURCES EXCLUDE REGEX "decompress_and_boot\\.cpp$")
add_library(tarnisk_loader_host STATIC ${TARNISK_HOST_LOADER_SOURCES})
target_include_directories(tarnisk_loader_host PUBLIC ${CMAKE_SOURCE_DIR})

foreach(dir image sim tests bench)
  if(EXISTS ${CMAKE_SOURCE_DIR}/${dir}/CMakeLists.txt)
    add_subdirectory(${dir})
  endif()
endforeach()
