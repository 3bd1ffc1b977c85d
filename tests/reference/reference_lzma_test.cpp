// The judge judged: the reference decoder against liblzma on real streams, against XZ Utils'
// test files, and on the loader's own rules (the room, the final byte, the first symbol).
#include <gtest/gtest.h>

#include <string>

#include "decompress/lzma_header.h"
#include "tests/decoder/lzma_oracle.h"
#include "tests/decoder/lzma_test_encoder.h"
#include "tests/decoder/xz_files.h"
#include "tests/reference/reference_lzma.h"

namespace {

using reference_lzma::outcome;


// Takes range-coded data without a header, so size and room can be set apart from each other.
reference_lzma::result decode(uint32_t lc, uint32_t lp, uint32_t pb, const bytes& data, uint32_t kernel_size,
                              uint32_t room) {
    return reference_lzma::decode({lc, lp, pb, kernel_size, room}, data.data(), data.size());
}

TEST(reference_lzma, decodes_what_liblzma_encodes) {
    struct payload_case {
        const char* what;
        bytes payload;
        uint32_t lc, lp, pb;
    };
    // The rows cover lc, lp and pb at 0 and lp and pb at their limit of 4. lc + lp stays within 4,
    // the most liblzma accepts.
    const payload_case cases[] = {
        {"libc", mips_payload(mips_libc, 0x20000, 300000), 1, 2, 2},
        {"libstdc++", mips_payload(mips_libstdcxx, 0x10000, 100000), 0, 4, 4},
        {"text", text_payload(200000, 5), 4, 0, 0},
        {"random", random_payload(20000, 6), 3, 1, 1},
        {"zeros", bytes(100000, 0), 2, 2, 3},
        {"one byte", bytes(1, 0x42), 3, 0, 2},
    };
    for (const payload_case& c : cases) {
        SCOPED_TRACE(c.what);
        const uint32_t size = static_cast<uint32_t>(c.payload.size());
        const bytes raw = liblzma_encode_raw(c.payload, c.lc, c.lp, c.pb, 6);
        // Room and size are equal, so a match may fill the output to its very last byte.
        reference_lzma::result r = decode(c.lc, c.lp, c.pb, raw, size, size);
        EXPECT_EQ(r.outcome, outcome::success);
        EXPECT_TRUE(r.output == c.payload);

        // xz's own form: unknown size, ended by the marker.
        const bytes alone = liblzma_encode_alone(c.payload, c.lc, c.lp, c.pb, 6);
        // The low half of an unknown size is 0xFFFFFFFF, far above the room. The decoder therefore
        // takes the path that refuses a symbol past the room, and the end marker is what stops it.
        r = reference_lzma::decode_stream(alone.data(), alone.size(), size).decoded;
        EXPECT_EQ(r.outcome, outcome::success);
        EXPECT_TRUE(r.output == c.payload);
        // One byte less room: the last symbol would land at the room's end.
        r = reference_lzma::decode_stream(alone.data(), alone.size(), size - 1).decoded;
        EXPECT_EQ(r.outcome, outcome::data_error);
        // The exact size depends on the last symbol: a literal loses one byte, a match loses its
        // whole length, up to 273.
        EXPECT_LT(r.output.size(), c.payload.size());
        EXPECT_TRUE(std::equal(r.output.begin(), r.output.end(), c.payload.begin()));
    }
}

TEST(reference_lzma, xz_test_files_under_the_loaders_rules) {
    for (const xz_file_case& c : xz_file_cases) {
        SCOPED_TRACE(c.file);
        const bytes file = read_file(std::string(TARNISK_XZ_FILES_DIR "/") + c.file);
        ASSERT_GT(file.size(), lzma_header::size);
        const reference_lzma::result r = reference_lzma::decode_stream(file.data(), file.size(), 4096).decoded;
        EXPECT_EQ(r.outcome, c.decodes ? outcome::success : outcome::data_error);
        // Compared for failing files too: the text is then what the symbols before the error
        // produced.
        EXPECT_EQ(std::string(r.output.begin(), r.output.end()), c.text);
    }
}

// A whole stream: the header's fields as the loader takes them, before any decoding.
TEST(reference_lzma, whole_stream_header_read_as_the_loader_reads_it) {
    const bytes file = read_file(TARNISK_XZ_FILES_DIR "/good-known_size-with_eopm.lzma");
    ASSERT_GT(file.size(), lzma_header::size);
    // 0x5D is 93 = (2 * 5 + 0) * 9 + 3.
    ASSERT_EQ(file[0], 0x5D) << "lc 3, lp 0, pb 2";

    // The high half of the size is dropped.
    bytes high_half = file;
    // The low half, 13, is the length of "Hello\nWorld!\n", so decoding has to end there although
    // the full field names more than 4 GiB.
    lzma_header::write_declared_size(high_half.data(), uint64_t{1} << 32 | 13);
    reference_lzma::stream_result r = reference_lzma::decode_stream(high_half.data(), high_half.size(), 4096);
    EXPECT_EQ(r.settings.lc, 3u);
    EXPECT_EQ(r.settings.lp, 0u);
    EXPECT_EQ(r.settings.pb, 2u);
    EXPECT_EQ(r.settings.kernel_size, 13u);
    EXPECT_EQ(r.settings.room, 4096u);
    EXPECT_EQ(r.decoded.outcome, outcome::success);
    EXPECT_EQ(std::string(r.decoded.output.begin(), r.decoded.output.end()), "Hello\nWorld!\n");

    // Properties of 225 and more name no lc/lp/pb: refused, nothing decoded.
    for (uint8_t properties : {225, 255}) {
        SCOPED_TRACE(static_cast<int>(properties));
        bytes bad = file;
        // 225 is 9 * 5 * 5, the first value past the largest lc, lp and pb; 255 is the top of the
        // byte.
        bad[0] = properties;
        r = reference_lzma::decode_stream(bad.data(), bad.size(), 4096);
        EXPECT_EQ(r.decoded.outcome, outcome::bad_properties);
        EXPECT_TRUE(r.decoded.output.empty());
        EXPECT_EQ(r.settings.lc + r.settings.lp + r.settings.pb, 0u);
        // The size is taken from the header even when the properties are refused.
        EXPECT_EQ(r.settings.kernel_size, 13u);
    }
}

// Rules of the loader that the format alone leaves open, each a row.
TEST(reference_lzma, loader_rules) {
    // Each row gives the symbols to encode, the limits to decode them under, and how many bytes
    // must come out.
    struct rule_case {
        const char* fact;
        void (*symbols)(lzma_test_encoder&);
        uint32_t kernel_size, room;
        outcome expected;
        size_t produced;
    };
    // Where the size fits the room, a match is cut: two literals and a match of 50 stop at 9.
    // Where it does not, the match is refused whole: 2 + 7 passes a room of 8, so only the two
    // literals remain. Filling the room exactly, 4 + 4, is still good if the marker follows. With
    // kernel_size 0 the literal is never decoded.
    const rule_case cases[] = {
        {"short rep first", [](lzma_test_encoder& e) { e.short_rep(); }, 10, 10, outcome::data_error, 0},
        {"rep match first", [](lzma_test_encoder& e) { e.rep_match(2, 4); }, 10, 10, outcome::data_error, 0},
        {"rep0 one past the output", [](lzma_test_encoder& e) { e.literals("abc"); e.match(4, 2); }, 10, 10,
         outcome::data_error, 3},
        {"rep0 equal to the output", [](lzma_test_encoder& e) { e.literals("abc"); e.match(3, 4); }, 7, 10,
         outcome::success, 7},
        {"match cut at kernel_size", [](lzma_test_encoder& e) { e.literals("ab"); e.match(2, 50); }, 9, 9,
         outcome::success, 9},
        {"early end marker", [](lzma_test_encoder& e) { e.literals("ab"); e.end_marker(); }, 9, 9, outcome::success,
         2},
        {"size above the room: a match past the room", [](lzma_test_encoder& e) { e.literals("ab"); e.match(2, 7); },
         9, 8, outcome::data_error, 2},
        {"size above the room: marker at the room's end",
         [](lzma_test_encoder& e) { e.literals("abcd"); e.match(1, 4); e.end_marker(); }, 9, 8, outcome::success, 8},
        {"room 0, marker first", [](lzma_test_encoder& e) { e.end_marker(); }, 1, 0, outcome::success, 0},
        {"room 0, a literal", [](lzma_test_encoder& e) { e.literal('x'); }, 1, 0, outcome::data_error, 0},
        {"kernel_size 0", [](lzma_test_encoder& e) { e.literal('x'); }, 0, 0, outcome::success, 0},
    };
    for (const rule_case& c : cases) {
        SCOPED_TRACE(c.fact);
        // The same lc, lp and pb are passed to decode() below, as there is no header to carry
        // them.
        lzma_test_encoder e(3, 0, 2);
        c.symbols(e);
        bytes data = e.finish();
        data[0] = 0x9C;  // the first start byte is dropped, whatever it holds
        const reference_lzma::result r = decode(3, 0, 2, data, c.kernel_size, c.room);
        EXPECT_EQ(r.outcome, c.expected);
        // Stops the test on a wrong size, because the comparison after it reads as many bytes of
        // the encoder's output as the decoder produced. The encoder's output may be longer, as for
        // the cut match.
        ASSERT_EQ(r.output.size(), c.produced);
        EXPECT_TRUE(std::equal(r.output.begin(), r.output.end(), e.output().begin()));
    }
    // With size 0 there is no symbol to decode, so the missing start byte alone causes the error.
    EXPECT_EQ(decode(3, 0, 2, bytes(4, 0), 0, 0).outcome, outcome::data_error) << "four start bytes";
}

// After the last symbol, a range below 2^24 asks for one more input byte, which need only exist.
TEST(reference_lzma, final_byte_needed_only_when_range_is_low) {
    // Counts of streams that ended with a low range and with a high one; the loop goes on until it
    // has three of each or reaches 300 literals.
    int low = 0, high = 0;
    for (int n = 1; n < 300 && (low < 3 || high < 3); n++) {
        lzma_test_encoder e(0, 0, 0);
        // Steps of 53 vary the bytes, so that streams of different lengths leave different ranges
        // behind.
        for (int i = 0; i < n; i++) e.literal(static_cast<uint8_t>(i * 53));
        // Asked before finish(), while the last literal is still the last thing coded.
        const bool range_low = e.last_bit_left_range_low();
        const bytes full = e.finish();
        const uint32_t size = static_cast<uint32_t>(e.output().size());
        if (range_low) {
            low++;
            // Without its last byte the stream still decodes in full, and only the test after the
            // last symbol fails.
            const reference_lzma::result cut = decode(0, 0, 0, bytes(full.begin(), full.end() - 1), size, size);
            EXPECT_EQ(cut.outcome, outcome::data_error) << n;
            EXPECT_EQ(cut.output, e.output()) << "every symbol was decoded before the final test";
            bytes other = full;
            // Flips every bit of that byte: success shows that its value plays no part.
            other.back() ^= 0xFF;
            EXPECT_EQ(decode(0, 0, 0, other, size, size).outcome, outcome::success) << n;
        } else {
            high++;
        }
        EXPECT_EQ(decode(0, 0, 0, full, size, size).outcome, outcome::success) << n;
    }
    // Without these two, a loop that never met one of the cases would pass without having tested
    // it.
    EXPECT_GE(low, 3);
    EXPECT_GE(high, 3);
}

}  // namespace
