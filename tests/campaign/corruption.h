// The damage the campaign does to a payload stream: each kind names one way in which a
// stream can arrive broken (a flipped bit, a run of bad bytes, a header field out of its
// range), and each variant is one draw of one kind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/campaign/draws.h"

namespace campaign {

enum class corruption_kind {
    bit_flip,              // one bit anywhere in the stream, header included
    bit_flip_near_start,   // one bit in the first bytes: header, range coder start, first symbols
    bit_flip_near_end,     // one bit in the last bytes, where the final normalisation looks
    random_run,            // a run of random bytes in the range-coded data
    zero_run,              // a run of 0x00 bytes
    ones_run,              // a run of 0xFF bytes
    copied_chunk,          // a chunk of the data copied over another place of it
    properties_valid,      // another properties byte below 225
    properties_invalid,    // a properties byte of 225 or more
    dictionary,            // the dictionary size: 0, 1, all ones or any
    size_zero,             // the declared size 0
    size_below_true,       // a size from 1 to one below what the stream decodes to
    size_above_true,       // a size above the true size that still fits the load area (if any does)
    size_load_area,        // exactly the load area's size
    size_above_load_area,  // above the load area, the low half of the size at most 0xFFFFFFFE
    size_high_half,        // the true size with a high half that is not zero
    size_unknown,          // the mark of a stream that declares no size: all 64 bits set
};

const char* corruption_name(corruption_kind kind);

// The kinds in campaign order: variant v is of kind campaign_schedule()[v % size]. Kinds
// whose draw has little or no freedom (one size, one byte) stand in it once, the others
// several times.
const std::vector<corruption_kind>& campaign_schedule();

struct corruption {
    corruption_kind kind;
    size_t offset;       // first stream byte changed
    size_t length;       // bytes changed (the run, the chunk, the field)
    std::string detail;  // what was put there, in words
};

// Damages `stream` (a whole .lzma stream: header, then data) in place by one draw of `kind`.
// `true_size` is what the undamaged stream decodes to, whatever its header declares (the
// unknown-size mark, or more than an early end marker gives).
corruption corrupt(std::vector<uint8_t>& stream, corruption_kind kind, uint32_t true_size, draws& d);

}  // namespace campaign
