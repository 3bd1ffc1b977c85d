// The ways the campaign damages a payload stream in place: the stream keeps its length and
// its place in the image, only bytes change.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace campaign {

enum class corruption {
    bit_flips,           // one to three bits anywhere in the range-coded data
    bit_flips_at_start,  // ... in its first 16 bytes (the range decoder's start among them)
    bit_flips_at_end,    // ... in its last 16 bytes
    random_run,          // 1 to 64 random bytes
    zero_run,            // 1 to 64 zero bytes
    ones_run,            // 1 to 64 bytes of 0xFF
    zeroed_tail,         // the last 1 to 64 bytes zeroed: a stream cut short, padded
    chunk_copy,          // 2 to 256 bytes copied from elsewhere in the data
    properties_byte,     // any value, 225 and above included
    dictionary_size,     // any value, 0 and all ones included
    declared_size,       // 0, around the true size, the load area's size and above it
    unknown_size_mark,   // all 64 bits of the size set
};
constexpr int corruption_kinds = 12;

const char* corruption_name(corruption kind);

struct damage {
    corruption kind;
    size_t offset;      // first byte changed, from the stream's start
    std::string what;   // the change in words, for a failure report
};

// Damages `stream` (a whole .lzma stream: header and data) in place.
damage corrupt(std::vector<uint8_t>& stream, corruption kind, std::mt19937_64& rng);

}  // namespace campaign
