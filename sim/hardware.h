// What the simulated board is made of, and the limits of a run: RAM and the 16550 UART,
// nothing else. Shared by the board's public face and its engine.
#pragma once

#include <cstdint>

namespace sim {

// Every RAM word holds this before the image is placed, so "left as it was" can be checked.
constexpr uint32_t ram_fill_word = 0xDEADBEEFu;  // executes as a reserved instruction: a runaway faults
constexpr uint32_t default_ram_size = 64u << 20;
constexpr uint32_t max_ram_size = 256u << 20;    // stays clear of the UART and the boot ROM
constexpr uint32_t uart_physical_base = 0x18020000u;
constexpr uint32_t uart_page_size = 0x1000u;
constexpr uint32_t uart_transmit_holding = 0x00;
constexpr uint32_t uart_line_status = 0x14;
constexpr uint32_t uart_line_status_idle = 0x60;  // transmitter empty (0x20) and idle (0x40)

constexpr uint32_t kseg0_base = 0x80000000u, kseg1_base = 0xA0000000u, kseg2_base = 0xC0000000u;
constexpr uint32_t segment_mask = 0x1FFFFFFFu;
// The address the CPU reaches through kseg0 or kseg1; kuseg and kseg2/3 as they are.
constexpr uint32_t physical(uint32_t addr) {
    return addr >= kseg0_base && addr < kseg2_base ? addr & segment_mask : addr;
}

// Without the loader's link, the first 16 KiB of the blob are taken as its code.
constexpr uint32_t default_code_size = 16u << 10;
// After kernel entry, the kernel's own `b .` is looked for in this much of it.
constexpr uint32_t kernel_halt_scan_size = 64u << 10;
// The loader may run this many instructions: several times what decoding the largest
// kernel the load area holds takes.
constexpr uint64_t default_budget = 4'000'000'000ull;
// The kernel may run this many instructions after its entry: enough for a kernel to show
// what it does first (the demo kernel prints its line in about 2,100), little enough to
// return in well under a second.
constexpr uint64_t default_kernel_budget = 5'000'000ull;

}  // namespace sim
