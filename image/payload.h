// The payload stream: a raw kernel compressed into the legacy .lzma format, or a ready
// stream taken byte for byte. Both are checked against what the loader can hold.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct payload_options {
    uint32_t lc = 1, lp = 2, pb = 2;
    uint32_t preset = 6;
    bool extreme = false;
};

constexpr uint64_t unknown_size_mark = ~uint64_t{0};
constexpr uint32_t stream_header_size = 13;

// Each returns an empty string on success, else the reason (without the file name).
std::string compress_kernel(const std::vector<uint8_t>& kernel, const payload_options& options,
                            std::vector<uint8_t>& stream);
std::string check_ready_stream(const std::vector<uint8_t>& stream);

// The header's uncompressed size (all 64 bits).
uint64_t stream_declared_size(const std::vector<uint8_t>& stream);
