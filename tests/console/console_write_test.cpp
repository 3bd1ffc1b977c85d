// console_write and uart_put_char against the recording UART.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "console/console_write.h"
#include "tests/fakes/fakes.h"

using namespace std::string_literals;

namespace {

std::vector<uint32_t> stored_words() {
    std::vector<uint32_t> words;
    for (const auto& e : fake::uart.events)
        if (e.kind == fake::uart_event::store) words.push_back(e.value);
    return words;
}

struct run_case {
    std::string bytes;  // what lies at the pointer
    int32_t count;
    uint32_t context;
    std::string sent;
};

TEST(console_write, sends_the_run_with_cr_after_each_lf_and_nothing_else_translated) {
    const run_case cases[] = {
        {"\0"s, 1, 0, ""},                // the print engine's closing write
        {"\0\0"s, 2, 0, "\0\0"s},         // NUL is only special as a run of one
        {"\0a"s, 2, 0, "\0a"s},
        {"\n", 1, 0, "\n\r"},
        {"a", 1, 0, "a"},
        {"a\nb", 3, 0, "a\n\rb"},
        {"\r\n", 2, 0, "\r\n\r"},
        {"\n\n", 2, 0, "\n\r\n\r"},
        {"\r", 1, 0, "\r"},
        {"abc", 2, 0, "ab"},              // the count, not a NUL, ends the run
        {"a\nb", 3, 0xFFFFFFFFu, "a\n\rb"},  // the context word changes nothing
        {"\0"s, 1, 0x12345678u, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes) + " count " + std::to_string(c.count));
        fake::reset();
        console_write(c.context, c.bytes.data(), c.count);
        EXPECT_EQ(fake::uart.console(), c.sent);
    }
}

TEST(console_write, a_count_of_zero_or_less_sends_nothing_and_reads_nothing) {
    // A null run: any read of it would fault.
    for (int32_t count : {0, -1, -256, INT32_MIN}) {
        SCOPED_TRACE(count);
        fake::reset();
        console_write(0, nullptr, count);
        EXPECT_TRUE(fake::uart.events.empty());
    }
}

TEST(console_write, every_byte_is_stored_sign_extended_with_a_status_wait_before_and_after) {
    std::string all;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    fake::reset();
    console_write(0, all.data(), static_cast<int32_t>(all.size()));

    std::vector<fake::uart_event> expected;
    auto put = [&](uint32_t word) {
        expected.push_back({fake::uart_event::status_read, 0x60});
        expected.push_back({fake::uart_event::store, word});
        expected.push_back({fake::uart_event::status_read, 0x60});
    };
    for (int b = 0; b < 256; ++b) {
        put(b < 0x80 ? static_cast<uint32_t>(b) : 0xFFFFFF00u | static_cast<uint32_t>(b));
        if (b == '\n') put('\r');
    }
    ASSERT_EQ(fake::uart.events.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(fake::uart.events[i].kind, expected[i].kind);
        EXPECT_EQ(fake::uart.events[i].value, expected[i].value);
    }
}

TEST(uart_put_char, waits_on_bit_0x20_alone_reading_the_status_anew_each_time) {
    fake::reset();
    // Before the store: every bit but 0x20, then nothing, then 0x20 alone. After it: the
    // "transmitter empty" bit 0x40 without 0x20 is still a wait.
    fake::uart.status_script = {0xDF, 0x00, 0x20, 0x40, 0xDF, 0x20};
    console_write(0, "x", 1);
    const std::vector<uint32_t> reads_then_store = {0xDF, 0x00, 0x20, 'x', 0x40, 0xDF, 0x20};
    std::vector<uint32_t> seen;
    for (const auto& e : fake::uart.events) seen.push_back(e.value);
    EXPECT_EQ(seen, reads_then_store);
    EXPECT_EQ(fake::uart.stores(), 1u);
    EXPECT_EQ(fake::uart.events[3].kind, fake::uart_event::store);
}

TEST(uart_put_char, a_port_that_never_empties_stops_output_before_or_after_the_store) {
    fake::reset();
    fake::uart.hold_status_clear = true;
    EXPECT_THROW(console_write(0, "ab", 2), fake::uart_hang);
    EXPECT_EQ(fake::uart.stores(), 0u);

    fake::reset();
    fake::uart.hold_clear_after_stores = 1;
    EXPECT_THROW(console_write(0, "ab", 2), fake::uart_hang);
    EXPECT_EQ(stored_words(), std::vector<uint32_t>{'a'});
}

}  // namespace
