// The fixed addresses of the board and of the loader's link. The link description
// (boot/loader.ld) places the same boundaries; each number is written here once.
#pragma once

#include <stdint.h>

namespace layout {

// Where the boot monitor places the image, and where the kernel is decoded and entered.
constexpr uint32_t load_address = 0x80060000u;
// Where the loader is linked and runs after start-up has moved it.
constexpr uint32_t link_address = 0x81800000u;
// Room for the decoded kernel: everything between the two.
constexpr uint32_t load_area_size = link_address - load_address;  // 24,772,608 bytes

constexpr uint32_t cache_line_size = 32;
constexpr uint32_t loader_variables_size = 32;  // eight 32-bit words
constexpr uint32_t stack_size = 8192;
// The o32 argument save area the main routine may use, between sp and the stack top.
constexpr uint32_t initial_stack_gap = 16;

// Where the loader variables block starts for a blob of blob_size bytes: the first
// cache-line boundary at or above the blob's end. Start-up copies up to here.
constexpr uint32_t copy_end_for(uint32_t blob_size) {
    return (link_address + blob_size + cache_line_size - 1) & ~(cache_line_size - 1);
}

}  // namespace layout
