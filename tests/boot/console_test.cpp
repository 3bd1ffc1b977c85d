// The console on the board: the banner as the serial line carries it, one 32-bit store per
// character between two reads of the line status, and the wait that never ends when the
// transmitter never reports empty.

#include <gtest/gtest.h>

#include "tests/boot/boot_images.h"

namespace {

using namespace boot_test;

TEST(ConsoleOnTheBoard, BannerGoesOutWithCarriageReturnAfterEveryLineFeed) {
    booted_to_kernel booted(options_for(demo_image()));
    const sim::run_result& r = booted.result;
    ASSERT_EQ(r.outcome, sim::outcome::kernel_entered);
    // A match searched backwards from index 0 can only start at index 0, so this checks a prefix
    // and leaves the later text free.
    EXPECT_EQ(r.console.rfind("\n\r\n\rTarnisk kernel loader for AR7XXX/AR9XXX\n\r", 0), 0u) << r.console;
    for (size_t i = 0; i < r.console.size(); i++) {
        if (r.console[i] != '\n') continue;
        // substr accepts a start equal to the size and returns an empty string, so a line feed as
        // the last byte fails here instead of throwing.
        ASSERT_EQ(r.console.substr(i + 1, 1), "\r") << "after byte " << i;
    }
}

TEST(ConsoleOnTheBoard, EachCharacterIsOneWordStoreBetweenTwoStatusReads) {
    booted_to_kernel booted(options_for(demo_image()));
    const sim::run_result& r = booted.result;
    ASSERT_FALSE(r.uart.empty());
    // Bit 0x20 must already be set, so one poll that finds the transmitter busy fails the test.
    auto is_ready_read = [](const sim::uart_access& a) {
        return a.kind == sim::uart_access::read && a.offset == sim::uart_line_status && a.width == 4 &&
               (a.value & 0x20);
    };
    size_t stores = 0;
    for (size_t i = 0; i < r.uart.size(); i++) {
        const sim::uart_access& a = r.uart[i];
        if (a.kind != sim::uart_access::write) {
            ASSERT_TRUE(is_ready_read(a)) << "access " << i;
            continue;
        }
        stores++;
        ASSERT_EQ(a.offset, sim::uart_transmit_holding) << i;
        ASSERT_EQ(a.width, 4) << i;
        ASSERT_LT(a.value, 0x80u) << "the loader's texts are ASCII: no sign bits";
        ASSERT_TRUE(i > 0 && is_ready_read(r.uart[i - 1])) << "no status read before store " << i;
        ASSERT_TRUE(i + 1 < r.uart.size() && is_ready_read(r.uart[i + 1])) << "no status read after store " << i;
    }
    // Together with the neighbour checks, three accesses per store mean that characters share no
    // status read: two take six accesses, not five.
    EXPECT_EQ(stores, r.console.size());
    // Read, store, read: nothing else, per character.
    EXPECT_EQ(r.uart.size(), 3 * stores);
}

TEST(ConsoleOnTheBoard, StatusHeldClearHangsBeforeTheFirstStore) {
    sim::board_options o = options_for(demo_image());
    o.line_status_held_clear = true;
    // The wait has no exit while the status is held clear, so this budget is what ends the run.
    o.budget = 3'000'000;
    sim::board b(o);
    sim::run_result r = b.run();
    EXPECT_EQ(r.outcome, sim::outcome::budget_exhausted);
    EXPECT_TRUE(r.console.empty());
    ASSERT_FALSE(r.uart.empty());
    for (const sim::uart_access& a : r.uart) {
        ASSERT_EQ(a.kind, sim::uart_access::read);
        ASSERT_EQ(a.offset, sim::uart_line_status);
    }
    // The main routine was entered, so the hang belongs to console output and not to start-up.
    EXPECT_TRUE(r.main_entry);
}

}  // namespace
