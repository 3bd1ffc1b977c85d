#include "console/uart_put_char.h"

#include <stdint.h>

#include "console/uart_access.h"

namespace {

// Every test is a new read: the bit is the device's answer, not a value to keep.
inline void wait_until_transmit_holding_empty() {
    while ((uart_read_line_status() & uart::transmit_holding_empty) == 0) {
    }
}

}  // namespace

extern "C" void uart_put_char(int c) {
    wait_until_transmit_holding_empty();
    uart_write_transmit_holding(static_cast<uint32_t>(c));
    // Waiting here as well means the register is free whenever this routine is not running.
    wait_until_transmit_holding_empty();
}
