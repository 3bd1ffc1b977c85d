// A second LZMA decoder, for judging the loader's: written to be read against the format
// page, not to be fast, and sharing no code or table with the loader's decoder. It follows
// the loader's own rules around the format:
//   - the first of the five start bytes is dropped, whatever it is;
//   - decoding ends when kernel_size bytes exist or at an end marker, whichever is first;
//   - then, if the range is below 2^24, one more input byte must exist (it is not taken);
//   - a short rep with no output yet, a distance beyond the output, or input running out
//     where a byte is needed, is a data error;
//   - the output room: when kernel_size fits it, a match running past kernel_size is cut
//     there; when it does not, a byte that would land at the room's end is a data error
//     (an end marker within the room still ends the stream well).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace reference_lzma {

// bad_properties only from decode_stream: a header whose properties byte names no lc/lp/pb.
enum class outcome { success, data_error, bad_properties };

struct stream_settings {
    uint32_t lc, lp, pb;   // lc <= 8, lp <= 4, pb <= 4
    uint32_t kernel_size;  // the header's size, low 32 bits
    uint32_t room;         // bytes of output space
};

struct result {
    reference_lzma::outcome outcome;
    // On success, every byte produced. On a data error, the bytes of the symbols before the
    // failing one: the failing symbol itself produces nothing.
    std::vector<uint8_t> output;
};

// `data` is the range-coded data, after the 13-byte header.
result decode(const stream_settings& settings, const uint8_t* data, size_t size);

// A whole .lzma stream as the loader takes it: the header's lc, lp, pb and the low half of
// its size, the data after it decoded into `room` bytes. A properties byte of 225 or more
// is refused before any decoding: bad_properties, lc, lp and pb 0, no output. The header is
// read through the .lzma header module, as the loader's header step reads it; the fuzz
// target checks that step's split of the properties with arithmetic of its own.
struct stream_result {
    stream_settings settings;
    result decoded;
};
stream_result decode_stream(const uint8_t* stream, size_t size, uint32_t room);

}  // namespace reference_lzma
