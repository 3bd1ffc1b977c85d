// A stand-in for the kernel: prints what it received from the loader and stops.

#include <stdint.h>

#include "console/uart_access.h"

namespace {

// Polls until the holding register is free; if the status bit stays clear, this loops without end.
void put_char(char c) {
    while (!(uart_read_line_status() & uart::transmit_holding_empty)) {
    }
    uart_write_transmit_holding(static_cast<uint8_t>(c));
}

void put_text(const char* text) {
    for (; *text; text++) {
        put_char(*text);
        if (*text == '\n') put_char('\r');
    }
}

// Prints eight digits from the top nibble down, leading zeros included: 0x2a comes out as
// 0000002a.
void put_hex(uint32_t value) {
    for (int shift = 28; shift >= 0; shift -= 4) {
        uint32_t digit = (value >> shift) & 0xF;
        put_char(static_cast<char>(digit < 10 ? '0' + digit : 'a' + digit - 10));
    }
}

}  // namespace

// extern "C" keeps the symbol unmangled, so that code outside C++ can call it by this name.
extern "C" void demo_kernel_main(uint32_t a0, uint32_t a1, uint32_t a2, uint32_t a3, uint32_t status,
                                 uint32_t config) {
    put_text("Demo kernel: a0=");
    put_hex(a0);
    put_text(" a1=");
    put_hex(a1);
    put_text(" a2=");
    put_hex(a2);
    put_text(" a3=");
    put_hex(a3);
    put_text(" status=");
    put_hex(status);
    put_text(" config=");
    put_hex(config);
    put_text("\n");
}
