// The board's 16550 UART as the console uses it: two 32-bit registers, reached
// uncached through kseg1. The only code in the loader that touches the device.
#pragma once

#include <stdint.h>

namespace uart {
constexpr uint32_t base = 0xB8020000u;               // physical 0x18020000, 4-byte register spacing
constexpr uint32_t transmit_holding = base + 0x00;   // character in bits 0..7
constexpr uint32_t line_status = base + 0x14;
constexpr uint32_t transmit_holding_empty = 0x20;    // line status bit
}  // namespace uart

#if defined(TARNISK_TARGET)

inline uint32_t uart_read_line_status() {
    return *reinterpret_cast<volatile uint32_t*>(uart::line_status);
}

inline void uart_write_transmit_holding(uint32_t word) {
    *reinterpret_cast<volatile uint32_t*>(uart::transmit_holding) = word;
}

#else

// Host builds: a recording fake in the tests.
uint32_t uart_read_line_status();
void uart_write_transmit_holding(uint32_t word);

#endif
