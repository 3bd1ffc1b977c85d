// The random choices of one variant. Each variant draws from its own sequence, made from
// the campaign's seed and the variant's number alone, so that any variant can be made again
// without the ones before it, on any host (no standard-library distribution is involved).
#pragma once

#include <cstdint>

namespace campaign {

class draws {
public:
    draws(uint64_t seed, uint64_t variant)
        : state_(seed * 0x9E3779B97F4A7C15ull ^ (variant + 1) * 0xD1B54A32D192ED03ull) {}

    // splitmix64: every output is a fresh mix of an evenly stepped state.
    uint64_t next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // A value in [0, n), n > 0. The modulo's bias is far below what a campaign can see.
    uint64_t below(uint64_t n) { return next() % n; }
    // A value in [low, high].
    uint64_t between(uint64_t low, uint64_t high) { return low + below(high - low + 1); }

private:
    uint64_t state_;
};

}  // namespace campaign
