// Runs the decoder with guard zones around its output and its workspace, so that a test
// sees both what it wrote and anything it wrote where it must not.
#pragma once

#include <cstdint>
#include <vector>

#include "decompress/lzma_decoder.h"

struct decode_run {
    lzma_outcome outcome;
    std::vector<uint8_t> area;       // the out_limit bytes of the output area afterwards
    std::vector<uint32_t> counters;  // the workspace afterwards
    bool guards_intact;              // nothing written before or after the area or the workspace
};

constexpr uint8_t area_fill = 0xCC;

decode_run decode_stream(uint32_t lc, uint32_t lp, uint32_t pb, const std::vector<uint8_t>& data,
                         uint32_t kernel_size, uint32_t out_limit);
