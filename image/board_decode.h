// A payload stream decoded on the host as the board decodes it: the loader's header rules
// and its own decoder, the input from the 14th byte to the stream's end, the output at
// position 0 of a room as large as the board's load area.
#pragma once

#include <cstdint>
#include <vector>

#include "decompress/lzma_decoder.h"

struct board_decoding {
    lzma_outcome outcome;
    std::vector<uint8_t> output;  // every byte the decoder wrote, from the load address up
};

// Only for a stream of at least a whole header whose properties byte is valid.
board_decoding decode_as_the_board(const std::vector<uint8_t>& stream);

// Whether a stream that fails on the board would, given more room, write past the load
// area's end: it holds more than the load area takes. Only for a stream whose properties
// byte is valid.
bool outgrows_the_load_area(const std::vector<uint8_t>& stream);

// Where the decoder of a stream that ends in a data error stopped.
struct decode_stop {
    uint64_t bytes_read;  // stream bytes, header included, the decoder had taken
    bool ran_out;         // it read the whole stream and wanted more
};

// The decoder reports only its outcome; this finds the shortest input that leaves the
// decoder exactly where the whole stream leaves it (the same output, the same counters),
// which is as far as it read. Only for a stream that decode_as_the_board fails.
decode_stop locate_data_error(const std::vector<uint8_t>& stream);
