// The payload decoder: one LZMA stream (the range-coded data after the 13-byte header)
// decoded in a single pass into an output buffer that is also its dictionary.
//
// Contract: reads only bytes in [in, in_end); writes only bytes in
// [out, out + min(kernel_size, out_limit)) and the counters in [workspace,
// workspace + lzma_workspace_counters(lc, lp)); never reads output before `out`.
#pragma once

#include <stdint.h>

#include "decompress/lzma_model.h"

enum class lzma_outcome : uint32_t { success, data_error };

struct lzma_decode_job {
    uint32_t lc, lp, pb;      // already checked: lc <= 8, lp <= 4, pb <= 4
    const uint8_t* in;        // first byte of the range-coded data
    const uint8_t* in_end;    // one past the last input byte
    uint8_t* out;             // output position 0
    uint32_t kernel_size;     // bytes the stream is to produce (the header's size)
    uint32_t out_limit;       // room at `out`; a stream that needs more is a data error
    uint32_t* workspace;      // room for lzma_workspace_counters(lc, lp) counters
};

extern "C" lzma_outcome lzma_decode(const lzma_decode_job& job);
