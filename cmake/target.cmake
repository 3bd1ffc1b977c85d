# The target half: the loader's code as one archive, and the demo kernel.

include(${CMAKE_CURRENT_LIST_DIR}/mips-flags.cmake)
add_compile_options(${TARNISK_TARGET_FLAGS} -Wall -Wextra)
foreach(flag ${TARNISK_TARGET_CXX_FLAGS})
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:${flag}>)
endforeach()

file(GLOB TARNISK_LOADER_SOURCES CONFIGURE_DEPENDS
     ${CMAKE_SOURCE_DIR}/boot/*.S
     ${CMAKE_SOURCE_DIR}/console/*.cpp
     ${CMAKE_SOURCE_DIR}/decompress/*.cpp)
list(FILTER TARNISK_LOADER_SOURCES EXCLUDE REGEX "/loader\\.ld\\.S$")  # preprocessed below, not assembled

add_library(tarnisk_loader STATIC ${TARNISK_LOADER_SOURCES})
target_include_directories(tarnisk_loader PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_definitions(tarnisk_loader PRIVATE TARNISK_TARGET=1)
target_compile_options(tarnisk_loader PRIVATE ${TARNISK_LOADER_OPT})
set_source_files_properties(${CMAKE_SOURCE_DIR}/decompress/lzma_decoder.cpp
                            PROPERTIES COMPILE_OPTIONS "${TARNISK_DECODER_FLAGS}")
# Archive members are stored without timestamps so that images are reproducible.
set(CMAKE_CXX_ARCHIVE_CREATE "<CMAKE_AR> qcD <TARGET> <LINK_FLAGS> <OBJECTS>")
set(CMAKE_ASM_ARCHIVE_CREATE "<CMAKE_AR> qcD <TARGET> <LINK_FLAGS> <OBJECTS>")

# Link descriptions take their numbers from boot/layout.h: the preprocessor alone, with no
# predefined macros (the compiler's own "mips" would rewrite OUTPUT_ARCH(mips)).
function(tarnisk_link_description source output)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_C_COMPILER} -E -P -undef -nostdinc -x c -I${CMAKE_SOURCE_DIR}
            -MD -MF ${output}.d -MT ${output} ${source} -o ${output}
    DEPENDS ${source}
    DEPFILE ${output}.d
    COMMENT "link description ${output}" VERBATIM)
endfunction()

# The host half links every loader with this one.
set(TARNISK_LOADER_LD ${CMAKE_BINARY_DIR}/loader.ld)
tarnisk_link_description(${CMAKE_SOURCE_DIR}/boot/loader.ld.S ${TARNISK_LOADER_LD})
add_custom_target(loader_link_description ALL DEPENDS ${TARNISK_LOADER_LD})

if(EXISTS ${CMAKE_SOURCE_DIR}/sim/demo_kernel/CMakeLists.txt)
  add_subdirectory(${CMAKE_SOURCE_DIR}/sim/demo_kernel ${CMAKE_BINARY_DIR}/demo_kernel)
endif()
