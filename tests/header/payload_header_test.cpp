// The .lzma header's layout, and the header step: 13 reads through read_payload_byte, then
// the properties byte.
#include <gtest/gtest.h>

#include <vector>

#include "decompress/lzma_header.h"
#include "decompress/payload_header.h"
#include "tests/fakes/fakes.h"

namespace {

using bytes = std::vector<uint8_t>;

// Three bytes follow the 13 of the header, so a reader that takes too many or too few leaves a
// remainder other than 3.
bytes header(uint8_t properties, uint32_t dict_size, uint64_t size) {
    bytes h(lzma_header::size);
    lzma_header::write_header(h.data(), properties, dict_size, size);
    for (uint8_t byte : {0x00, 0x11, 0x22}) h.push_back(byte);  // the first bytes of range-coded data
    return h;
}

TEST(lzma_header, fields_stand_where_the_format_puts_them_least_significant_byte_first) {
    const bytes h = header(0x6D, 0x00800000, 0x0102030405060708ull);
    EXPECT_EQ(bytes(h.begin(), h.begin() + lzma_header::size),
              (bytes{0x6D, 0x00, 0x00, 0x80, 0x00, 0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01}));
    EXPECT_EQ(lzma_header::declared_size(h.data()), 0x0102030405060708ull);
    // Only the low four size bytes count here, so the upper 0x01020304 must not show.
    EXPECT_EQ(lzma_header::declared_size_low(h.data()), 0x05060708u);
    EXPECT_EQ(lzma_header::declared_size(header(0, 0, lzma_header::unknown_size).data()), ~0ull);
}

TEST(lzma_header, every_valid_properties_byte_splits_and_packs_back) {
    for (uint32_t byte = 0; byte < lzma_header::properties_limit; byte++) {
        const lzma_header::coder_bits bits = lzma_header::split_properties(byte);
        EXPECT_LT(bits.lc, 9u);
        EXPECT_LT(bits.lp, 5u);
        EXPECT_LT(bits.pb, 5u);
        // Checks the split by plain arithmetic, so that a split and a pack with the same mistake
        // cannot pass together. For 0x6D, 109 = 1 + 9 * 2 + 45 * 2.
        EXPECT_EQ(bits.lc + 9 * bits.lp + 45 * bits.pb, byte);
        EXPECT_EQ(lzma_header::properties_byte(bits.lc, bits.lp, bits.pb), byte);
    }
    // The loop above trusts the constant for its own end, so its value is pinned here: 9 * 5 * 5.
    EXPECT_EQ(lzma_header::properties_limit, 225u);
}

struct properties_case {
    uint8_t byte;
    uint32_t lc, lp, pb;
};

// Includes the edges: 44 is the last byte with pb 0, 45 the first with pb 1, and 224 the highest
// valid one.
const properties_case accepted[] = {
    {0, 0, 0, 0}, {44, 8, 4, 0}, {45, 0, 0, 1}, {0x5D, 3, 0, 2}, {0x6D, 1, 2, 2}, {224, 8, 4, 4},
};

TEST(payload_header, accepted_properties_split_into_lc_lp_pb) {
    for (const properties_case& c : accepted) {
        fake::reset();
        const bytes h = header(c.byte, 1u << 23, 1000);
        // The plus promotes the byte to int; a uint8_t would be printed as a character.
        EXPECT_EQ(read_payload_header(h.data(), h.data() + h.size()), header_outcome::properties_valid) << +c.byte;
        EXPECT_EQ(loader_vars.lzma_properties.lc, c.lc) << +c.byte;
        EXPECT_EQ(loader_vars.lzma_properties.lp, c.lp) << +c.byte;
        EXPECT_EQ(loader_vars.lzma_properties.pb, c.pb) << +c.byte;
        EXPECT_EQ(loader_vars.kernel_size, 1000u);
    }
}

TEST(payload_header, every_properties_byte_from_225_is_refused_after_all_13_reads) {
    // The counter is wider than a byte because a uint8_t would wrap after 255 and never end the
    // loop.
    for (uint32_t byte = 225; byte <= 255; byte++) {
        fake::reset();
        const bytes h = header(static_cast<uint8_t>(byte), 1u << 23, 777);
        EXPECT_EQ(read_payload_header(h.data(), h.data() + h.size()), header_outcome::properties_invalid) << byte;
        EXPECT_EQ(loader_vars.payload_cursor, h.data() + 13);
        EXPECT_EQ(loader_vars.payload_remaining, h.size() - 13);
        EXPECT_EQ(loader_vars.kernel_size, 777u);
        // These bytes would all split to pb 5, so zeros, as reset() left them, show that no
        // refused value was stored.
        EXPECT_EQ(loader_vars.lzma_properties.lc, 0u);
        EXPECT_EQ(loader_vars.lzma_properties.lp, 0u);
        EXPECT_EQ(loader_vars.lzma_properties.pb, 0u);
    }
}

TEST(payload_header, size_bytes_count_unsigned_and_the_high_half_is_dropped) {
    struct size_case {
        uint64_t size;
        // Read as signed bytes and added up, FD and C1 would count as -3 and -63 * 256 and give
        // 20234493.
        uint32_t kernel_size;
    } cases[] = {
        {20300285, 20300285},                 // FD C1 35 01: bytes of 0x80 and more
        {(1ull << 32) + 16, 16},              // a non-zero high half
        {0xFFFFFFFFFFFFFFFFull, 0xFFFFFFFFu}, // the "unknown size" mark, taken as is
        {0, 0},
    };
    for (const size_case& c : cases) {
        fake::reset();
        const bytes h = header(0x6D, 1u << 23, c.size);
        EXPECT_EQ(read_payload_header(h.data(), h.data() + h.size()), header_outcome::properties_valid);
        EXPECT_EQ(loader_vars.kernel_size, c.kernel_size);
    }
    // Ties the first case to its bytes: the size starts at offset 5, after the properties byte and
    // four dictionary bytes.
    const bytes h = header(0x6D, 0, 20300285);
    EXPECT_EQ(bytes(h.begin() + 5, h.begin() + 9), (bytes{0xFD, 0xC1, 0x35, 0x01}));
}

TEST(payload_header, any_dictionary_size_is_accepted) {
    // Covers both ends of the 32-bit range and sizes that are not sensible dictionaries, since the
    // header step must not judge this field.
    for (uint32_t dict : {0u, 1u, 4096u, 0x80000000u, 0xFFFFFFFFu}) {
        fake::reset();
        const bytes h = header(0x5D, dict, 13);
        EXPECT_EQ(read_payload_header(h.data(), h.data() + h.size()), header_outcome::properties_valid) << dict;
    }
}

TEST(payload_header, leaves_the_cursor_at_the_14th_byte_and_the_stream_end_in_place) {
    fake::reset();
    const bytes h = header(0x6D, 1u << 23, 5);
    const uint8_t* end = h.data() + h.size();
    read_payload_header(h.data(), end);
    EXPECT_EQ(loader_vars.payload_cursor, h.data() + 13);
    EXPECT_EQ(*loader_vars.payload_cursor, 0x00);
    EXPECT_EQ(loader_vars.payload_remaining, h.size() - 13);
    // Cursor and remainder move in opposite directions by the same 13, so their sum must still be
    // the stream's end.
    EXPECT_EQ(loader_vars.payload_cursor + loader_vars.payload_remaining, end);
}

TEST(payload_header, read_payload_byte_never_sign_extends) {
    fake::reset();
    const uint8_t stream[] = {0x80, 0xFF, 0x7F};
    loader_vars.payload_cursor = stream;
    loader_vars.payload_remaining = 3;
    // The return value is wider than a byte, so a sign-extended 0x80 would come back as
    // 0xFFFFFF80. The third byte stays unread to show that each call takes exactly one.
    EXPECT_EQ(read_payload_byte(), 0x80u);
    EXPECT_EQ(read_payload_byte(), 0xFFu);
    EXPECT_EQ(loader_vars.payload_remaining, 1u);
    EXPECT_EQ(loader_vars.payload_cursor, stream + 2);
}

}  // namespace
