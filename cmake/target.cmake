# The target half: the loader's code as one archive, and the demo kernel.

set(TARNISK_LOADER_OPT "-Os" CACHE STRING "optimisation level of the loader code")

add_compile_options(${TARNISK_TARGET_FLAGS})
foreach(flag ${TARNISK_TARGET_CXX_FLAGS})
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:${flag}>)
endforeach()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/cmake/mips-toolchain.cmake)

file(GLOB TARNISK_LOADER_SOURCES CONFIGURE_DEPENDS
     ${CMAKE_SOURCE_DIR}/boot/*.S
     ${CMAKE_SOURCE_DIR}/console/*.cpp
     ${CMAKE_SOURCE_DIR}/decompress/*.cpp)

add_library(tarnisk_loader STATIC ${TARNISK_LOADER_SOURCES})
target_include_directories(tarnisk_loader PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_definitions(tarnisk_loader PRIVATE TARNISK_TARGET=1)
target_compile_options(tarnisk_loader PRIVATE ${TARNISK_LOADER_OPT}
                       $<$<COMPILE_LANGUAGE:CXX>:-std=c++17>)
# The decoder's hot loops: at -Os GCC merges the two arms of every adaptive bit (the counter
# store, the new range, the next node) into a join block, which costs a copy and a jump per
# bit; these keep the arms apart. bench/CMakeLists.txt builds mips_count's decoder the same way.
set(TARNISK_DECODER_FLAGS -fno-tree-cselim -fno-tree-sink -fno-tree-tail-merge -fno-crossjumping)
set_source_files_properties(${CMAKE_SOURCE_DIR}/decompress/lzma_decoder.cpp
                            PROPERTIES COMPILE_OPTIONS "${TARNISK_DECODER_FLAGS}")
# Archive members are stored without timestamps so that images are reproducible.
set(CMAKE_CXX_ARCHIVE_CREATE "<CMAKE_AR> qcD <TARGET> <LINK_FLAGS> <OBJECTS>")
set(CMAKE_ASM_ARCHIVE_CREATE "<CMAKE_AR> qcD <TARGET> <LINK_FLAGS> <OBJECTS>")

if(EXISTS ${CMAKE_SOURCE_DIR}/sim/demo_kernel/CMakeLists.txt)
  add_subdirectory(${CMAKE_SOURCE_DIR}/sim/demo_kernel ${CMAKE_BINARY_DIR}/demo_kernel)
endif()
