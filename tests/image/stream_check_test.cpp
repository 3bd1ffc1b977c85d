// The build's decoding of a stream as the board decodes it: what it writes, where a data
// error stops it, and the comparison with the kernel a stream was made from.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "boot/layout.h"
#include "decompress/lzma_header.h"
#include "image/board_decode.h"
#include "image/payload.h"
#include "tests/decoder/lzma_test_encoder.h"

namespace {

using bytes = std::vector<uint8_t>;

// The encoder that codes the symbols and the header that lzma_file writes take the same three
// values; if they differed, a decoder would pick other probabilities than the encoder did.
constexpr uint32_t lc = 1, lp = 2, pb = 2;

// The seed fixes the text, since the standard defines the output of mt19937 exactly: each run
// builds the same streams. The bytes are 'a' to 'z', drawn at random so that they do not compress
// away.
bytes random_text(size_t size, uint32_t seed) {
    std::mt19937 random(seed);
    bytes text(size);
    for (uint8_t& byte : text) byte = static_cast<uint8_t>('a' + random() % 26);
    return text;
}

struct crafted {
    bytes stream;
    size_t prefix_bytes;  // range-coded bytes the encoder had written before the symbol of interest
};

// A random letter out of 26 carries about 4.7 bits, so 2000 of them take some 1175 bytes. That is
// more than the 1000 the location test subtracts, which leaves a stop at the bad symbol clearly
// apart from one at the end.
constexpr size_t literals_after = 2000;

// `count` random literals, then whatever `then` encodes, then more literals.
template <typename Then>
crafted literals_then(size_t count, Then then) {
    lzma_test_encoder e(lc, lp, pb);
    for (uint8_t byte : random_text(count, 7)) e.literal(byte);
    // Finishing a copy measures the literals alone and leaves `e` open for more symbols. The count
    // therefore includes the bytes that finish() writes to close the copy.
    lzma_test_encoder prefix = e;
    const size_t prefix_bytes = prefix.finish().size();
    then(e);
    for (uint8_t byte : random_text(literals_after, 8)) e.literal(byte);
    return {lzma_file(lc, lp, pb, e.output().size(), e.finish()), prefix_bytes};
}

TEST(BoardDecode, WritesWhatTheDecoderProducesAndNothingElse) {
    struct write_case {
        const char* fact;
        uint64_t declared;
        bool end_marker;
        lzma_outcome outcome;
        size_t written;
    };
    // Each row writes the five bytes of "hello". In the last row the decoder still wants 95 bytes
    // when its input runs out, and the five already written stay in the output.
    const write_case cases[] = {
        {"declared size, no end marker", 5, false, lzma_outcome::success, 5},
        {"end marker before the declared size", 100, true, lzma_outcome::success, 5},
        {"no size declared, end marker", lzma_header::unknown_size, true, lzma_outcome::success, 5},
        {"declared size not reached, no end marker", 100, false, lzma_outcome::data_error, 5},
    };
    for (const write_case& c : cases) {
        SCOPED_TRACE(c.fact);
        lzma_test_encoder e(lc, lp, pb);
        e.literals("hello");
        if (c.end_marker) e.end_marker();
        const board_decoding d = decode_as_the_board(lzma_file(lc, lp, pb, c.declared, e.finish()));
        EXPECT_EQ(d.outcome, c.outcome);
        EXPECT_EQ(d.output, bytes(e.output().begin(), e.output().begin() + c.written));
    }
}

TEST(BoardDecode, NoSizeDeclaredMeansTheLoadAreaIsTheRoom) {
    // The board's room is the load area: an end marker right at its end still boots, one
    // byte more does not.
    for (bool one_more : {false, true}) {
        SCOPED_TRACE(one_more);
        lzma_test_encoder e(lc, lp, pb);
        e.literal('k');
        uint32_t left = layout::load_area_size - 1;
        // One literal gives this match its byte to copy, and the match sets the distance that the
        // rep matches below reuse.
        e.match(1, 2);
        // 273 is the longest length one symbol can hold. The remainder, 0 to 272, takes one more
        // rep match, or a short rep when it is 1, because the shortest match is 2 bytes.
        for (left -= 2; left >= 273; left -= 273) e.rep_match(0, 273);
        if (left >= 2) e.rep_match(0, left);
        if (left == 1) e.short_rep();
        if (one_more) e.short_rep();
        e.end_marker();
        const bytes stream = lzma_file(lc, lp, pb, lzma_header::unknown_size, e.finish());
        const board_decoding d = decode_as_the_board(stream);
        EXPECT_EQ(d.outcome, one_more ? lzma_outcome::data_error : lzma_outcome::success);
        // The size is the same in both rounds: the byte too many is refused, not written, and the
        // full area before it is kept.
        EXPECT_EQ(d.output.size(), layout::load_area_size);
        EXPECT_EQ(outgrows_the_load_area(stream), one_more);
    }
}

TEST(BoardDecode, ADataErrorIsLocatedAtTheSymbolThatCausesIt) {
    struct error_case {
        const char* fact;
        uint32_t literals;
        void (*symbol)(lzma_test_encoder&);
    };
    // In the first row distance 4001 is one more than the 4000 bytes written, the nearest distance
    // that fails. The last row has no output at all to repeat from.
    const error_case cases[] = {
        {"a match reaching before the first byte", 4000, [](lzma_test_encoder& e) { e.match(4001, 10); }},
        {"a match reaching before the first byte, early", 3, [](lzma_test_encoder& e) { e.match(100, 2); }},
        {"a rep match as the first symbol", 0, [](lzma_test_encoder& e) { e.rep_match(2, 5); }},
    };
    for (const error_case& c : cases) {
        SCOPED_TRACE(c.fact);
        const crafted s = literals_then(c.literals, c.symbol);
        ASSERT_EQ(decode_as_the_board(s.stream).outcome, lzma_outcome::data_error);
        const decode_stop stop = locate_data_error(s.stream);
        EXPECT_FALSE(stop.ran_out);
        // The decoder reads ahead of the encoder's last bytes by at most the five of its start.
        EXPECT_GE(stop.bytes_read, lzma_header::size + s.prefix_bytes - 5);
        // The symbol has to be read before its distance can be judged, so the stop may lie a
        // little past the prefix; eight bytes are allowed for that.
        EXPECT_LE(stop.bytes_read, lzma_header::size + s.prefix_bytes + 8);
        EXPECT_LT(stop.bytes_read, s.stream.size() - literals_after / 2) << "the rest of the stream was not read";
    }
}

TEST(BoardDecode, AStreamCutShortRunsOutAtItsEnd) {
    // Nothing is encoded between the two runs of literals, so this is a good stream of 5000
    // literals, and cutting it is the sole cause of the errors below.
    const crafted s = literals_then(3000, [](lzma_test_encoder&) {});
    // Keeping 0 or 3 bytes ends the input inside the five start bytes, 1000 ends it among the
    // literals, and the last value drops just one byte.
    for (size_t keep : {size_t{0}, size_t{3}, size_t{1000}, s.stream.size() - lzma_header::size - 1}) {
        SCOPED_TRACE(keep);
        const bytes cut(s.stream.begin(), s.stream.begin() + lzma_header::size + keep);
        ASSERT_EQ(decode_as_the_board(cut).outcome, lzma_outcome::data_error);
        const decode_stop stop = locate_data_error(cut);
        EXPECT_TRUE(stop.ran_out);
        // bytes_read counts from the start of the header, not from the range-coded data.
        EXPECT_EQ(stop.bytes_read, cut.size());
    }
    EXPECT_EQ(decode_as_the_board(s.stream).outcome, lzma_outcome::success);
}

TEST(StreamCheck, TheDecodedBytesMustBeTheKernel) {
    lzma_test_encoder e(lc, lp, pb);
    e.literals("the kernel image");
    const bytes kernel = e.output();
    const bytes stream = lzma_file(lc, lp, pb, kernel.size(), e.finish());
    EXPECT_EQ(check_stream_gives_kernel(stream, kernel), "");

    bytes other = kernel;
    // One flipped bit in an image of equal length: the sizes agree, so the message has to name the
    // offset.
    other[4] ^= 1;
    EXPECT_EQ(check_stream_gives_kernel(stream, other),
              "the loader's decoder gives back bytes of the compressed stream that differ from the kernel at offset 4");
    other = kernel;
    // The first 16 bytes still agree, so here the lengths are what the message reports.
    other.push_back('!');
    EXPECT_EQ(check_stream_gives_kernel(stream, other),
              "the loader's decoder gives back 16 bytes of the compressed stream, not the kernel's 17");
    // rfind with position 0 matches at the very start or not at all, so this tests the opening
    // words and leaves the rest of the message open.
    EXPECT_EQ(check_stream_gives_kernel(bytes(stream.begin(), stream.end() - 2), kernel).rfind(
                  "the stream compressed from it does not boot: it ends after its ", 0),
              0u);
}

}  // namespace
