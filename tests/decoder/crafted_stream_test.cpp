// Hand-made streams, one fact each: built symbol by symbol with the test encoder, so each
// fixture is a few bytes and names the case it shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <random>
#include <string>

#include "decompress/lzma_model.h"
#include "tests/decoder/case_name.h"
#include "tests/decoder/decoder_harness.h"
#include "tests/decoder/lzma_test_encoder.h"

namespace {

using bytes = std::vector<uint8_t>;

// As kernel_size this tells the decoder that no size is declared, so the output ends at an end
// marker.
constexpr uint32_t unknown_size = 0xFFFFFFFFu;
constexpr uint32_t use_output_size = 0xFFFFFFFEu;  // kernel_size = what the symbols produce
// Same value as unknown_size, but it belongs to the produced column, so the two do not clash.
constexpr uint32_t all_output = 0xFFFFFFFFu;       // produced = everything the symbols produce

// One row of the table. A row must keep produced within out_limit, because the test compares that
// many bytes of the output area.
struct crafted_case {
    const char* fact;
    std::function<void(lzma_test_encoder&)> symbols;
    uint32_t kernel_size;
    uint32_t out_limit;
    lzma_outcome outcome;
    uint32_t produced;  // bytes expected in the output area, a prefix of the symbols' output
};

constexpr auto ok = lzma_outcome::success;
constexpr auto bad = lzma_outcome::data_error;

// Sizes follow from adding up the symbols: the longest match row gives 2 + 273 + 273 = 548 bytes.
// A declared size cuts a match short (4 + 20 stops at 10), while a match that overruns the room
// with no declared size is refused whole: 4 + 5 passes 8, so 4 bytes are expected and not 8.
const crafted_case crafted_cases[] = {
    {"end marker first: success, nothing written", [](auto& e) { e.end_marker(); }, 100, 100, ok, 0},
    {"end marker first, unknown size", [](auto& e) { e.end_marker(); }, unknown_size, 64, ok, 0},
    {"short rep as first symbol", [](auto& e) { e.short_rep(); }, 10, 10, bad, 0},
    {"rep match 0 as first symbol", [](auto& e) { e.rep_match(0, 2); }, 10, 10, bad, 0},
    {"rep match 3 as first symbol", [](auto& e) { e.rep_match(3, 5); }, 10, 10, bad, 0},
    {"match distance 1 as first symbol", [](auto& e) { e.match(1, 2); }, 10, 10, bad, 0},
    {"match with rep0 equal to the output count copies from byte 0",
     [](auto& e) { e.literals("abc"); e.match(3, 5); }, use_output_size, 64, ok, 8},
    {"match with rep0 one more than the output count",
     [](auto& e) { e.literals("abc"); e.match(4, 5); }, 8, 64, bad, 3},
    {"rep match with rep1 = 1 at output 1 is fine, short rep after it too",
     [](auto& e) { e.literal('q'); e.rep_match(1, 3); e.short_rep(); }, use_output_size, 64, ok, 5},
    {"distance 1, length 10 repeats the previous byte",
     [](auto& e) { e.literal('x'); e.match(1, 10); }, use_output_size, 64, ok, 11},
    {"longest match, length 273",
     [](auto& e) { e.literals("ab"); e.match(2, 273); e.rep_match(0, 273); }, use_output_size, 1024, ok, 548},
    {"kernel_size reached inside a match: cut, success",
     [](auto& e) { e.literals("abcd"); e.match(4, 20); e.literal('z'); }, 10, 64, ok, 10},
    {"kernel_size reached inside a match at the room's exact end",
     [](auto& e) { e.literals("abcd"); e.match(4, 20); }, 10, 10, ok, 10},
    {"end marker before kernel_size: success with fewer bytes",
     [](auto& e) { e.literals("hello"); e.end_marker(); }, 100, 100, ok, 5},
    {"declared size and end marker: stops at the size without the marker",
     [](auto& e) { e.literals("hello"); e.end_marker(); }, 5, 5, ok, 5},
    {"stream stops short of kernel_size without a marker",
     [](auto& e) { e.literals("hello"); }, 100, 100, bad, 5},
    {"kernel_size 0: no symbol decoded", [](auto& e) { e.literals("hello"); }, 0, 16, ok, 0},
    {"unknown size, end marker right at the room's end",
     [](auto& e) { e.literals("12345678"); e.end_marker(); }, unknown_size, 8, ok, 8},
    {"unknown size, a match that fills the room exactly, then the marker",
     [](auto& e) { e.literals("1234"); e.match(4, 4); e.end_marker(); }, unknown_size, 8, ok, 8},
    {"unknown size, a literal at the room's end",
     [](auto& e) { e.literals("123456789"); e.end_marker(); }, unknown_size, 8, bad, 8},
    {"unknown size, a match running past the room",
     [](auto& e) { e.literals("1234"); e.match(4, 5); e.end_marker(); }, unknown_size, 8, bad, 4},
    {"unknown size, a short rep at the room's end",
     [](auto& e) { e.literals("12345678"); e.short_rep(); e.end_marker(); }, unknown_size, 8, bad, 8},
    {"unknown size, a rep match at the room's end",
     [](auto& e) { e.literals("12345678"); e.rep_match(0, 2); e.end_marker(); }, unknown_size, 8, bad, 8},
    {"declared size above the room: a cut kernel is an error, not a success",
     [](auto& e) { e.literals("123456789"); }, 9, 8, bad, 8},
    {"declared size above the room: an early end marker is still a success",
     [](auto& e) { e.literals("1234"); e.end_marker(); }, 9, 8, ok, 4},
    {"empty room, unknown size, end marker first", [](auto& e) { e.end_marker(); }, unknown_size, 0, ok, 0},
    {"empty room, unknown size, a literal", [](auto& e) { e.literal(1); }, unknown_size, 0, bad, 0},
    {"every distance slot, rep 1 to 3 and matched literals",
     [](auto& e) {
         // 300 literals give enough history for the largest distance below, 299.
         for (int i = 0; i < 300; i++) e.literal(static_cast<uint8_t>(i * 7));
         // Distances are coded less one: 1 to 4 are slots 0 to 3 with no further bits, while 299
         // becomes 298 and takes slot 16. Lengths run from 3 to 10, and the literal after a match
         // is coded against a match byte.
         for (uint32_t d : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 12u, 16u, 24u, 33u, 64u, 100u, 128u, 200u, 256u, 299u})
             e.match(d, 2 + d % 9), e.literal(static_cast<uint8_t>(d));
         e.rep_match(1, 4); e.rep_match(2, 5); e.rep_match(3, 6); e.rep_match(0, 7);
         // The short rep leaves a match state, so 'm' is coded against the match byte and 'n' as a
         // plain literal.
         e.short_rep(); e.literal('m'); e.literal('n');
     }, use_output_size, 1024, ok, all_output},
    {"matched literals that first differ from the match byte at each bit, or never",
     [](auto& e) {
         e.literals("\xA5\x3C");
         e.match(2, 2);  // rep0 = 2 from here on
         for (uint32_t first_difference = 0; first_difference <= 8; first_difference++) {
             for (uint8_t match_byte : {0xA5, 0x3C, 0x00, 0xFF}) {
                 e.literal(match_byte), e.literal(0x5A);
                 e.rep_match(0, 2);  // the next literal is matched against match_byte
                 // Example: first_difference 2 gives flip 0x20, and the next line also flips 0x1F
                 // & 0x55 = 0x15, so 0xA5 becomes 0x90: the top two bits agree, the third differs,
                 // and the lower ones are a mix. At 8 flip is 0 and the literal equals the match
                 // byte.
                 const uint8_t flip = first_difference < 8 ? 0x80 >> first_difference : 0;
                 e.literal(static_cast<uint8_t>(match_byte ^ flip ^ (flip ? (flip - 1) & 0x55 : 0)));
             }
         }
     }, use_output_size, 1024, ok, all_output},
};

// Failure messages name the case by its fact.
void PrintTo(const crafted_case& c, std::ostream* os) { *os << c.fact; }

class crafted_stream : public ::testing::TestWithParam<crafted_case> {};

// Encodes the row's symbols, decodes the stream, and checks outcome, guards and the whole output
// area. The lc, lp and pb given to the encoder must be the ones given to decode_stream, as a raw
// stream does not carry them.
TEST_P(crafted_stream, decodes_as_stated) {
    const crafted_case& c = GetParam();
    lzma_test_encoder encoder(3, 0, 2);
    c.symbols(encoder);
    const bytes data = encoder.finish();
    const bytes& symbols_output = encoder.output();
    uint32_t kernel_size = c.kernel_size == use_output_size ? symbols_output.size() : c.kernel_size;
    uint32_t produced = c.produced == all_output ? symbols_output.size() : c.produced;

    decode_run run = decode_stream(3, 0, 2, data, kernel_size, c.out_limit);
    EXPECT_EQ(run.outcome, c.outcome) << c.fact;
    EXPECT_TRUE(run.guards_intact) << c.fact;
    // Stops the test here, since the iterators below would run past the end of symbols_output.
    ASSERT_LE(produced, symbols_output.size());
    // Exactly `produced` bytes are the symbols' output; the rest of the area is untouched.
    EXPECT_TRUE(std::equal(symbols_output.begin(), symbols_output.begin() + produced, run.area.begin())) << c.fact;
    EXPECT_TRUE(std::all_of(run.area.begin() + produced, run.area.end(), [](uint8_t b) { return b == area_fill; }))
        << c.fact;
}

INSTANTIATE_TEST_SUITE_P(facts, crafted_stream, ::testing::ValuesIn(crafted_cases),
                         [](const auto& info) { return case_name(info.param.fact); });

// No end marker is written, so callers have to declare the size, 5.
bytes hello_stream() {
    lzma_test_encoder e(3, 0, 2);
    e.literals("hello");
    return e.finish();
}

// Too short an input fails even when kernel_size is 0, and the counters must have been set to
// their start value before that.
TEST(decoder_input, fewer_than_five_bytes_is_an_error_after_the_workspace_is_set) {
    for (size_t n = 0; n <= 4; n++) {
        bytes data(n, 0);
        for (uint32_t kernel_size : {0u, 5u}) {
            decode_run run = decode_stream(1, 2, 2, data, kernel_size, 16);
            EXPECT_EQ(run.outcome, lzma_outcome::data_error) << n;
            EXPECT_TRUE(std::all_of(run.counters.begin(), run.counters.end(), [](uint32_t c) { return c == 1024; }));
            // lc + lp = 3 gives 1846 + (768 << 3) = 7990 counters.
            EXPECT_EQ(run.counters.size(), 7990u);
            EXPECT_TRUE(run.guards_intact);
        }
    }
}

// The input is exactly the five start bytes, so a decoder that asked for a sixth byte would report
// data_error here.
TEST(decoder_input, kernel_size_zero_takes_the_five_start_bytes_only) {
    decode_run run = decode_stream(3, 0, 2, bytes{0, 0, 0, 0, 0}, 0, 16);
    EXPECT_EQ(run.outcome, lzma_outcome::success);
    EXPECT_TRUE(std::all_of(run.area.begin(), run.area.end(), [](uint8_t b) { return b == area_fill; }));
}

// The first start byte carries no part of the code value: the 32 bits the decoder works with come
// from the four after it.
TEST(decoder_input, any_first_start_byte_gives_the_same_output) {
    bytes data = hello_stream();
    for (int first : {0x00, 0x01, 0x7F, 0xFF}) {
        data[0] = static_cast<uint8_t>(first);
        decode_run run = decode_stream(3, 0, 2, data, 5, 5);
        EXPECT_EQ(run.outcome, lzma_outcome::success);
        EXPECT_EQ(std::string(run.area.begin(), run.area.end()), "hello");
    }
}

TEST(decoder_input, truncated_streams_are_errors_and_write_nothing_past_the_decoded_bytes) {
    lzma_test_encoder e(0, 0, 0);
    // Values 0 to 199 stay clear of area_fill (0xCC, 204), so the first fill byte found later
    // marks where writing stopped. The match then repeats 150 to 199 twice, for 300 bytes in all.
    for (int i = 0; i < 200; i++) e.literal(static_cast<uint8_t>(i));
    e.match(50, 100);
    const bytes full = e.finish();
    for (size_t n = 0; n < full.size(); n++) {
        bytes cut(full.begin(), full.begin() + n);
        decode_run run = decode_stream(0, 0, 0, cut, e.output().size(), e.output().size());
        if (run.outcome == lzma_outcome::success) {
            // Only the last byte may be missing, and only if the decoder did not need it.
            EXPECT_EQ(n, full.size() - 1);
        }
        EXPECT_TRUE(run.guards_intact);
        // What was written is a prefix of the right output (which holds no fill byte).
        size_t written = std::find(run.area.begin(), run.area.end(), area_fill) - run.area.begin();
        EXPECT_TRUE(std::equal(run.area.begin(), run.area.begin() + written, e.output().begin()));
    }
}

// The last symbol leaves range below 2^24 in one stream and not in the other: the first then
// needs one more input byte to exist, of any value, without taking it.
TEST(final_normalisation, needs_one_byte_only_when_range_is_low) {
    int seen_low = 0, seen_high = 0;
    for (int n = 1; n < 200 && (seen_low < 3 || seen_high < 3); n++) {
        lzma_test_encoder e(0, 0, 0);
        for (int i = 0; i < n; i++) e.literal(static_cast<uint8_t>(i * 37));
        const bool low = e.last_bit_left_range_low();
        const bytes full = e.finish();
        const uint32_t size = e.output().size();
        // One byte goes out per normalisation plus five at the end. With range low the last of
        // them belongs to a normalisation that no further bit follows; otherwise the decoder needs
        // all of them to decode the final bit.
        bytes shorter(full.begin(), full.end() - 1);
        if (low) {
            seen_low++;
            EXPECT_EQ(decode_stream(0, 0, 0, shorter, size, size).outcome, lzma_outcome::data_error) << n;
            for (int last : {0x00, 0xFF}) {
                bytes other = full;
                other.back() = static_cast<uint8_t>(last);
                decode_run run = decode_stream(0, 0, 0, other, size, size);
                EXPECT_EQ(run.outcome, lzma_outcome::success) << n;
                EXPECT_EQ(run.area, e.output());
            }
        } else {
            seen_high++;
            EXPECT_EQ(decode_stream(0, 0, 0, shorter, size, size).outcome, lzma_outcome::data_error) << n;
            EXPECT_EQ(decode_stream(0, 0, 0, full, size, size).outcome, lzma_outcome::success) << n;
        }
    }
    // Without these checks the test could pass with one kind of stream not met at all.
    EXPECT_GE(seen_low, 3);
    EXPECT_GE(seen_high, 3);
}

// Random symbol sequences over lc/lp/pb settings that liblzma cannot encode, up to lc + lp = 12.
TEST(symbol_round_trip, random_symbols_with_every_literal_setting) {
    // A fixed seed gives the same symbols on the next run of the same build.
    std::mt19937 rng(1234);
    struct setting { uint32_t lc, lp, pb; };
    const setting settings[] = {{8, 4, 4}, {0, 4, 0}, {8, 0, 0}, {5, 3, 1}, {4, 4, 3}, {0, 0, 4}, {7, 2, 2}};
    for (const setting& s : settings) {
        lzma_test_encoder e(s.lc, s.lp, s.pb);
        // The four literals keep pos above 0, so rng() % pos below does not divide by zero.
        e.literals("seed");
        for (int i = 0; i < 3000; i++) {
            uint32_t pos = e.output().size();
            switch (rng() % 6) {
                case 0: case 1: e.literal(static_cast<uint8_t>(rng())); break;
                // Distance 1 to pos stays inside the output so far, and length covers the full 2
                // to 273.
                case 2: e.match(1 + rng() % pos, 2 + rng() % 272); break;
                case 3: e.rep_match(rng() % 4, 2 + rng() % 20); break;
                case 4: e.short_rep(); break;
                // Short distances make overlapping copies likely, such as distance 3 with length
                // 9.
                case 5: e.match(1 + rng() % std::min<uint32_t>(pos, 16), 2 + rng() % 8); break;
            }
        }
        // The marker adds no output, so one stream serves both decodes below.
        e.end_marker();
        const bytes data = e.finish();
        const uint32_t size = e.output().size();
        decode_run known = decode_stream(s.lc, s.lp, s.pb, data, size, size);
        EXPECT_EQ(known.outcome, lzma_outcome::success) << s.lc << s.lp << s.pb;
        EXPECT_EQ(known.area, e.output());
        EXPECT_TRUE(known.guards_intact);
        // The room is exactly full when the marker comes, which must still count as success.
        decode_run marked = decode_stream(s.lc, s.lp, s.pb, data, unknown_size, size);
        EXPECT_EQ(marked.outcome, lzma_outcome::success);
        EXPECT_EQ(marked.area, e.output());
        if (s.lc + s.lp == 12) {
            // 1846 + (768 << 12) = 3147574, reached by the {8, 4, 4} setting.
            EXPECT_EQ(known.counters.size(), 3147574u);
        }
    }
}

}  // namespace
