// The fixed addresses and sizes of the board and of the loader's link, each written here
// once. Readers: the link descriptions of the loader and of the demo kernel (run through
// the preprocessor), the start-up assembly, the C++ code, which takes the same values as
// typed constants from namespace layout, and the host build (cmake/host.cmake), which
// reads the two address lines as text, for the simulator's test programs. The macros are
// bare numbers so that the linker reads them too; each address stays one line of the
// form `#define LAYOUT_..._ADDRESS 0x...`.
#pragma once

// Where the boot monitor places the image, and where the kernel is decoded and entered.
#define LAYOUT_LOAD_ADDRESS 0x80060000
// Where the loader is linked and runs after start-up has moved it.
#define LAYOUT_LINK_ADDRESS 0x81800000
// One line of either primary cache: the step of both cache passes, and the alignment of
// the copy end, so that start-up's pass covers every byte it copied.
#define LAYOUT_CACHE_LINE_SIZE 32
// The loader variables block: eight 32-bit words just above the copy end.
#define LAYOUT_LOADER_VARIABLES_SIZE 32
// The stack above the variables; its top is where the decoder's counters begin.
#define LAYOUT_STACK_SIZE 8192
// The o32 argument save area the main routine may use, between sp and the stack top.
#define LAYOUT_INITIAL_STACK_GAP 16

#if defined(__cplusplus)

#include <stdint.h>

namespace layout {

constexpr uint32_t load_address = LAYOUT_LOAD_ADDRESS;
constexpr uint32_t link_address = LAYOUT_LINK_ADDRESS;
// Room for the decoded kernel: everything between the two.
constexpr uint32_t load_area_size = link_address - load_address;  // 24,772,608 bytes

constexpr uint32_t cache_line_size = LAYOUT_CACHE_LINE_SIZE;
constexpr uint32_t loader_variables_size = LAYOUT_LOADER_VARIABLES_SIZE;
constexpr uint32_t stack_size = LAYOUT_STACK_SIZE;
constexpr uint32_t initial_stack_gap = LAYOUT_INITIAL_STACK_GAP;

// Where the loader variables block starts for a blob of blob_size bytes: the first
// cache-line boundary at or above the blob's end. Start-up copies up to here.
constexpr uint32_t copy_end_for(uint32_t blob_size) {
    return (link_address + blob_size + cache_line_size - 1) & ~(cache_line_size - 1);
}

}  // namespace layout

#endif
