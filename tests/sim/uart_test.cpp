// The UART as the loader sees it: every access recorded in order, the transmit holding
// register feeding the console, the line status register idle or held clear.
#include <gtest/gtest.h>

#include "tests/sim/support.h"

namespace {

using sim::uart_access;

TEST(Uart, RecordsEveryAccessAndBuildsTheConsoleText) {
    const simtest::program& p = simtest::load_program("uart");
    sim::board b(simtest::options_for(p));
    const sim::run_result r = b.run();
    ASSERT_EQ(r.outcome, sim::outcome::halted);
    EXPECT_EQ(r.console, std::string("Hi\n\x80") + "b");

    struct expected_store {
        uint8_t width;
        uint32_t value;
        uint32_t pc;
    };
    const expected_store stores[] = {
        {4, 'H', p.symbol("thr_store")},
        {4, 'i', p.symbol("thr_store")},
        {4, '\n', p.symbol("thr_store")},
        {4, 0xFFFFFF80u, p.symbol("thr_store")},  // the full word, sign extension and all
        {1, 'b', p.symbol("byte_store")},
    };
    std::vector<size_t> at;
    for (size_t i = 0; i < r.uart.size(); i++)
        if (r.uart[i].kind == uart_access::write && r.uart[i].offset == sim::uart_transmit_holding) at.push_back(i);
    ASSERT_EQ(at.size(), std::size(stores));
    for (size_t n = 0; n < at.size(); n++) {
        SCOPED_TRACE(n);
        const uart_access& w = r.uart[at[n]];
        EXPECT_EQ(w.width, stores[n].width);
        EXPECT_EQ(w.value, stores[n].value);
        EXPECT_EQ(w.pc, stores[n].pc);
        if (w.width != 4) continue;
        // Each character goes out between two status reads that found the transmitter empty.
        ASSERT_GT(at[n], 0u);
        ASSERT_LT(at[n] + 1, r.uart.size());
        for (const uart_access& s : {r.uart[at[n] - 1], r.uart[at[n] + 1]}) {
            EXPECT_EQ(s.kind, uart_access::read);
            EXPECT_EQ(s.offset, sim::uart_line_status);
            EXPECT_EQ(s.width, 4);
            EXPECT_EQ(s.value & 0x20, 0x20u);
        }
    }
    // Registers the board does not model are recorded and read as zero.
    const uart_access& ier = r.uart[at[4] + 1];
    EXPECT_EQ(ier.kind, uart_access::read);
    EXPECT_EQ(ier.offset, 4);
    EXPECT_EQ(ier.value, 0u);
    const uart_access& lcr = r.uart[at[4] + 2];
    EXPECT_EQ(lcr.kind, uart_access::write);
    EXPECT_EQ(lcr.offset, 0xC);
    EXPECT_EQ(lcr.value, 0x5Au);
    EXPECT_EQ(r.uart.size(), at[4] + 3);
}

TEST(Uart, LineStatusHeldClearKeepsTheFirstWaitGoingUntilTheBudget) {
    sim::board_options o = simtest::options_for(simtest::load_program("uart"));
    o.line_status_held_clear = true;
    o.budget = 10000;
    sim::board b(o);
    const sim::run_result r = b.run();
    EXPECT_EQ(r.outcome, sim::outcome::budget_exhausted);
    EXPECT_EQ(r.instructions, 10000u);
    EXPECT_TRUE(r.console.empty());
    ASSERT_GT(r.uart.size(), 100u);
    for (const uart_access& a : r.uart) {
        EXPECT_EQ(a.kind, uart_access::read);
        EXPECT_EQ(a.offset, sim::uart_line_status);
        EXPECT_EQ(a.value, 0u);
    }
}

}  // namespace
