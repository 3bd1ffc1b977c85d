// The loader variables: eight 32-bit words at the fixed address that the link gives
// (the first cache-line boundary after the blob). Start-up zeroes them before the main
// routine runs; each is written before it is read.
#pragma once

#include <stdint.h>

#include "boot/layout.h"

// Literal context bits, literal position bits and position bits of the payload stream,
// and where the decoder keeps its probability counters.
struct lzma_properties {
    uint32_t lc;  // 0..8
    uint32_t lp;  // 0..4
    uint32_t pb;  // 0..4
    uint32_t* workspace;
};

struct loader_variables {
    uint32_t payload_remaining;         // stream bytes not yet read through read_payload_byte
    const uint8_t* payload_cursor;      // next unread stream byte; cursor + remaining = stream end
    struct lzma_properties lzma_properties;
    uint32_t kernel_size;               // low half of the header's uncompressed size
    uintptr_t kernel_load_address;      // where the kernel is decoded and entered
};

#if defined(TARNISK_TARGET)
static_assert(sizeof(loader_variables) == layout::loader_variables_size,
              "the loader variables are the block the link description reserves");
#endif

// Defined by the link description on the board; by the test on the host.
extern "C" loader_variables loader_vars;
