// The legacy .lzma header that opens the payload stream: 13 bytes, every field of more than
// one byte little-endian. The loader's header step, the image tools and the tests read and
// write it through these, so that its layout is written down once.
//
//   offset 0   1 byte   properties: lc + 9 * lp + 45 * pb
//   offset 1   4 bytes  dictionary size (the loader's dictionary is its own output)
//   offset 5   8 bytes  uncompressed size; the loader takes the low 4 bytes as kernel_size
#pragma once

#include <stdint.h>

namespace lzma_header {

constexpr uint32_t properties_offset = 0;
constexpr uint32_t dictionary_size_offset = 1;
constexpr uint32_t dictionary_size_bytes = 4;
constexpr uint32_t declared_size_offset = dictionary_size_offset + dictionary_size_bytes;
constexpr uint32_t declared_size_bytes = 8;
constexpr uint32_t size = declared_size_offset + declared_size_bytes;
static_assert(size == 13, "the .lzma header is 13 bytes");

// The properties byte packs three counts, each below its own limit; a byte at or above the
// product of the limits names no valid combination.
constexpr uint32_t lc_limit = 9;
constexpr uint32_t lp_limit = 5;
constexpr uint32_t pb_limit = 5;
constexpr uint32_t properties_limit = lc_limit * lp_limit * pb_limit;  // 225

// The uncompressed size of a stream that declares none and ends with an end marker.
constexpr uint64_t unknown_size = ~uint64_t{0};

struct coder_bits {
    uint32_t lc;  // literal context bits
    uint32_t lp;  // literal position bits
    uint32_t pb;  // position bits
};

// Only for a byte below properties_limit.
constexpr coder_bits split_properties(uint32_t byte) {
    const uint32_t below_pb = byte % (lc_limit * lp_limit);
    return {below_pb % lc_limit, below_pb / lc_limit, byte / (lc_limit * lp_limit)};
}

// Only for lc, lp and pb each below its limit.
constexpr uint8_t properties_byte(uint32_t lc, uint32_t lp, uint32_t pb) {
    return static_cast<uint8_t>(lc + lc_limit * (lp + lp_limit * pb));
}

// A little-endian 32-bit field.
inline uint32_t read_le32(const uint8_t* at) {
    return uint32_t{at[0]} | uint32_t{at[1]} << 8 | uint32_t{at[2]} << 16 | uint32_t{at[3]} << 24;
}

// The low 32 bits of the uncompressed size of a whole header: what the loader decodes.
inline uint32_t declared_size_low(const uint8_t* header) { return read_le32(header + declared_size_offset); }

// All 64 bits of the uncompressed size of a whole header.
inline uint64_t declared_size(const uint8_t* header) {
    const uint32_t high_half = read_le32(header + declared_size_offset + sizeof(uint32_t));
    return uint64_t{high_half} << 32 | declared_size_low(header);
}

// A little-endian field of `bytes` bytes.
inline void write_le(uint8_t* at, uint64_t value, uint32_t bytes) {
    for (uint32_t i = 0; i < bytes; i++) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

inline void write_declared_size(uint8_t* header, uint64_t size_value) {
    write_le(header + declared_size_offset, size_value, declared_size_bytes);
}

// Fills the `size` bytes at `header`.
inline void write_header(uint8_t* header, uint8_t properties, uint32_t dictionary_size, uint64_t size_value) {
    header[properties_offset] = properties;
    write_le(header + dictionary_size_offset, dictionary_size, dictionary_size_bytes);
    write_declared_size(header, size_value);
}

}  // namespace lzma_header
