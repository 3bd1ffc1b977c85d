// liblzma as the reference coder, and the payloads the decoder tests feed it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using bytes = std::vector<uint8_t>;

// Range-coded data as a raw LZMA1 stream without an end marker (the size goes in the header).
bytes liblzma_encode_raw(const bytes& input, uint32_t lc, uint32_t lp, uint32_t pb, uint32_t preset);
// A whole .lzma file from liblzma's "alone" encoder: unknown size, end marker.
bytes liblzma_encode_alone(const bytes& input, uint32_t lc, uint32_t lp, uint32_t pb, uint32_t preset);
// liblzma's decoding of raw data known to yield `size` bytes; false if it reports an error.
bool liblzma_decode_raw(const uint8_t* data, size_t data_size, uint32_t lc, uint32_t lp, uint32_t pb,
                        uint64_t size, bytes& output);

// Payload kinds.
bytes text_payload(size_t size, uint32_t seed);
bytes random_payload(size_t size, uint32_t seed);
// Big-endian MIPS code and data: a slice of the cross libc (or libstdc++) from `offset`.
bytes mips_payload(const char* library, size_t offset, size_t size);
constexpr const char* mips_libc = "/usr/mips-linux-gnu/lib/libc.so.6";
constexpr const char* mips_libstdcxx = "/usr/mips-linux-gnu/lib/libstdc++.so.6";

bytes read_file(const std::string& path);
