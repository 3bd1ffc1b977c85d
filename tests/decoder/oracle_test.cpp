// liblzma encodes, we decode: the output must be the input, byte for byte, for every
// payload kind and every lc/lp/pb that liblzma's encoder accepts.
#include <gtest/gtest.h>

#include <lzma.h>

#include <string>

#include "boot/layout.h"
#include "decompress/payload_header.h"
#include "tests/decoder/decoder_harness.h"
#include "tests/decoder/lzma_oracle.h"
#include "tests/decoder/lzma_test_encoder.h"
#include "tests/fakes/fakes.h"

namespace {

constexpr uint32_t load_area = layout::load_area_size;

// Raw stream with the true size in the header, decoded as the loader does it, and by liblzma.
void expect_round_trip_raw(const bytes& payload, uint32_t lc, uint32_t lp, uint32_t pb, uint32_t preset,
                           const std::string& what) {
    SCOPED_TRACE(what + " lc=" + std::to_string(lc) + " lp=" + std::to_string(lp) + " pb=" + std::to_string(pb));
    const bytes data = liblzma_encode_raw(payload, lc, lp, pb, preset);
    decode_run run = decode_stream(lc, lp, pb, data, payload.size(), payload.size());
    EXPECT_EQ(run.outcome, lzma_outcome::success);
    EXPECT_TRUE(run.guards_intact);
    EXPECT_TRUE(run.area == payload);
    bytes reference;
    ASSERT_TRUE(liblzma_decode_raw(data.data(), data.size(), lc, lp, pb, payload.size(), reference));
    EXPECT_TRUE(reference == run.area);
}

// A .lzma file from liblzma's alone encoder: "unknown size" in the header, end marker.
void expect_round_trip_alone(const bytes& payload, uint32_t lc, uint32_t lp, uint32_t pb, uint32_t preset,
                             const std::string& what) {
    SCOPED_TRACE(what + " (alone) lc=" + std::to_string(lc) + " lp=" + std::to_string(lp) + " pb=" + std::to_string(pb));
    fake::reset();
    const bytes file = liblzma_encode_alone(payload, lc, lp, pb, preset);
    ASSERT_EQ(read_payload_header(file.data(), file.data() + file.size()), header_outcome::properties_valid);
    ASSERT_EQ(loader_vars.kernel_size, 0xFFFFFFFFu);
    const auto& props = loader_vars.lzma_properties;
    ASSERT_EQ(props.lc * 100 + props.lp * 10 + props.pb, lc * 100 + lp * 10 + pb);
    bytes data(loader_vars.payload_cursor, loader_vars.payload_cursor + loader_vars.payload_remaining);
    // Room for exactly the payload: the marker right at the room's end is still a success.
    decode_run run = decode_stream(lc, lp, pb, data, loader_vars.kernel_size, payload.size());
    EXPECT_EQ(run.outcome, lzma_outcome::success);
    EXPECT_TRUE(run.guards_intact);
    EXPECT_TRUE(run.area == payload);
    if (!payload.empty()) {
        // One byte less room: the last byte would land at the room's end, an error.
        decode_run cramped = decode_stream(lc, lp, pb, data, loader_vars.kernel_size, payload.size() - 1);
        EXPECT_EQ(cramped.outcome, lzma_outcome::data_error);
        EXPECT_TRUE(cramped.guards_intact);
    }
}

bytes mixed_payload(size_t size, uint32_t seed) {
    // Code, text and noise in one stream, so that every coder sees traffic.
    bytes p = mips_payload(mips_libc, 0x20000 + seed * 4096, size / 2);
    bytes t = text_payload(size / 3, seed);
    bytes r = random_payload(size - p.size() - t.size(), seed);
    p.insert(p.end(), t.begin(), t.end());
    p.insert(p.end(), r.begin(), r.end());
    return p;
}

TEST(oracle, every_lc_lp_pb_that_liblzma_encodes) {
    uint32_t seed = 0;
    for (uint32_t lc = 0; lc <= 4; lc++)
        for (uint32_t lp = 0; lc + lp <= 4; lp++)
            for (uint32_t pb = 0; pb <= 4; pb++) {
                const bytes payload = mixed_payload(12000 + 1000 * (seed % 7), seed);
                expect_round_trip_raw(payload, lc, lp, pb, 6, "mixed");
                if (seed % 5 == 0) expect_round_trip_alone(payload, lc, lp, pb, 6, "mixed");
                seed++;
            }
}

TEST(oracle, small_sizes_and_payload_kinds) {
    for (size_t size : {0, 1, 2, 3, 17, 255, 4096, 65537}) {
        const std::string n = std::to_string(size);
        expect_round_trip_raw(text_payload(size, 1), 3, 0, 2, 6, "text " + n);
        expect_round_trip_raw(bytes(size, 0), 3, 0, 2, 6, "zeros " + n);
        expect_round_trip_raw(random_payload(size, 2), 0, 0, 0, 6, "random " + n);
        expect_round_trip_raw(mips_payload(mips_libstdcxx, 0x10000, size), 1, 2, 2, 9, "libstdc++ " + n);
        expect_round_trip_alone(mips_payload(mips_libc, 0x40000, size), 1, 2, 2, 6, "libc " + n);
        expect_round_trip_alone(text_payload(size, 3), 0, 4, 4, 6, "text " + n);
    }
}

// The big ones: the boot's own settings on real MIPS code, and liblzma's default lc/lp/pb.
TEST(oracle, large_payloads) {
    const bytes libc = mips_payload(mips_libc, 0, 2u << 20);
    expect_round_trip_raw(libc, 1, 2, 2, 9 | LZMA_PRESET_EXTREME, "libc 2 MiB");
    expect_round_trip_alone(mips_payload(mips_libstdcxx, 0, 1u << 20), 3, 0, 2, 6, "libstdc++ 1 MiB");
    expect_round_trip_raw(text_payload(1u << 20, 9), 3, 0, 2, 6, "text 1 MiB");
    expect_round_trip_raw(bytes(3u << 20, 0), 1, 2, 2, 6, "zeros 3 MiB");
}

// The declared size inside the room, the room the board's load area: the boot's own call.
TEST(oracle, boot_shaped_call_with_the_full_load_area) {
    const bytes payload = mips_payload(mips_libc, 0x1000, 100000);
    const bytes file = lzma_file(1, 2, 2, payload.size(), liblzma_encode_raw(payload, 1, 2, 2, 6));
    fake::reset();
    ASSERT_EQ(read_payload_header(file.data(), file.data() + file.size()), header_outcome::properties_valid);
    bytes data(loader_vars.payload_cursor, loader_vars.payload_cursor + loader_vars.payload_remaining);
    decode_run run = decode_stream(1, 2, 2, data, loader_vars.kernel_size, load_area);
    EXPECT_EQ(run.outcome, lzma_outcome::success);
    EXPECT_TRUE(run.guards_intact);
    EXPECT_TRUE(std::equal(payload.begin(), payload.end(), run.area.begin()));
    EXPECT_EQ(run.area[payload.size()], area_fill);
}

}  // namespace
