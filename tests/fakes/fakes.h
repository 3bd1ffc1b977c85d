// Host stand-ins for the board: the UART, the halt and the loader variables block.
// Tests reset them, run loader code and read what it did.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "decompress/loader_variables.h"

namespace fake {

// Thrown by halt_forever(): the loader would now sit in its endless loop.
struct halted {};
// Thrown when the console waits on a line status that never shows the bit it wants.
struct uart_hang {};

struct uart_event {
    enum kind_t { status_read, store } kind;
    uint32_t value;  // the status read, or the stored word
};

struct uart_state {
    std::vector<uart_event> events;
    // Status reads answer with the empty bit set, unless held clear.
    bool hold_status_clear = false;
    // Status reads allowed with the bit clear before uart_hang is thrown.
    unsigned clear_reads_before_hang = 1000;
    unsigned clear_reads = 0;
    // Once this many characters have been stored, status reads answer with the bit clear
    // (a port that takes one character and then stops).
    unsigned hold_clear_after_stores = ~0u;
    unsigned store_count = 0;
    // Status words answered first, in order, before the rules above apply (a slow port).
    std::vector<uint32_t> status_script;
    std::size_t script_reads = 0;

    std::string console() const;  // low bytes of the stores, in order
    unsigned stores() const;
};
extern uart_state uart;

// Clears every recording and the loader variables block.
void reset();

}  // namespace fake
