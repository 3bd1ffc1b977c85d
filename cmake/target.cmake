# The target half: the loader's code as one archive, and the demo kernel.

set(TARNISK_LOADER_OPT "-Os" CACHE STRING "optimisation level of the loader code")

include(${CMAKE_CURRENT_LIST_DIR}/mips-flags.cmake)
add_compile_options(${TARNISK_TARGET_FLAGS} -Wall -Wextra)
foreach(flag ${TARNISK_TARGET_CXX_FLAGS})
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:${flag}>)
endforeach()

file(GLOB TARNISK_LOADER_SOURCES CONFIGURE_DEPENDS
     ${CMAKE_SOURCE_DIR}/boot/*.S
     ${CMAKE_SOURCE_DIR}/console/*.cpp
     ${CMAKE_SOURCE_DIR}/decompress/*.cpp)

add_library(tarnisk_loader STATIC ${TARNISK_LOADER_SOURCES})
target_include_directories(tarnisk_loader PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_definitions(tarnisk_loader PRIVATE TARNISK_TARGET=1)
target_compile_options(tarnisk_loader PRIVATE ${TARNISK_LOADER_OPT})
set_source_files_properties(${CMAKE_SOURCE_DIR}/decompress/lzma_decoder.cpp
                            PROPERTIES COMPILE_OPTIONS "${TARNISK_DECODER_FLAGS}")
# Archive members are stored without timestamps so that images are reproducible.
set(CMAKE_CXX_ARCHIVE_CREATE "<CMAKE_AR> qcD <TARGET> <LINK_FLAGS> <OBJECTS>")
set(CMAKE_ASM_ARCHIVE_CREATE "<CMAKE_AR> qcD <TARGET> <LINK_FLAGS> <OBJECTS>")

if(EXISTS ${CMAKE_SOURCE_DIR}/sim/demo_kernel/CMakeLists.txt)
  add_subdirectory(${CMAKE_SOURCE_DIR}/sim/demo_kernel ${CMAKE_BINARY_DIR}/demo_kernel)
endif()
