/*
 * Replaces the UART and the halt with recordings in fake::uart and with exceptions, so that loader
 * code which would wait or loop forever returns control to the test. Call reset() before each run,
 * as the recordings and loader_vars are global.
 */
#include "tests/fakes/fakes.h"

#include "boot/halt.h"
#include "console/uart_access.h"

loader_variables loader_vars;

namespace fake {

uart_state uart;

std::string uart_state::console() const {
    std::string text;
    for (const auto& e : events)
        if (e.kind == uart_event::store) text.push_back(static_cast<char>(e.value & 0xFF));
    return text;
}

unsigned uart_state::stores() const {
    unsigned n = 0;
    for (const auto& e : events) n += e.kind == uart_event::store;
    return n;
}

void reset() {
    uart = uart_state{};
    loader_vars = loader_variables{};
}

}  // namespace fake

uint32_t uart_read_line_status() {
    auto& u = fake::uart;
    // Scripted answers come first and do not count towards the hang limit.
    if (u.script_reads < u.status_script.size()) {
        uint32_t status = u.status_script[u.script_reads++];
        u.events.push_back({fake::uart_event::status_read, status});
        return status;
    }
    bool clear = u.hold_status_clear || u.store_count >= u.hold_clear_after_stores;
    uint32_t status = clear ? 0x00 : 0x60;
    u.events.push_back({fake::uart_event::status_read, status});
    // The event is recorded before the throw, so a test also sees the last read; a limit of 1
    // throws on the first clear read.
    if (clear && ++u.clear_reads >= u.clear_reads_before_hang) throw fake::uart_hang{};
    return status;
}

void uart_write_transmit_holding(uint32_t word) {
    fake::uart.events.push_back({fake::uart_event::store, word});
    ++fake::uart.store_count;
}

void halt_forever() { throw fake::halted{}; }
