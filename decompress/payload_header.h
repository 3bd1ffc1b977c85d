// The header step: the payload stream's 13-byte .lzma header read through read_payload_byte.
#pragma once

#include <stdint.h>

enum class header_outcome : uint32_t { properties_valid, properties_invalid };

// The next stream byte, unsigned; moves the cursor on and lowers the remaining count.
// Does not test the count: its one caller reads the header, which every stream holds.
extern "C" uint32_t read_payload_byte();

// Points the loader variables at the stream [start, end), reads the whole header through
// read_payload_byte, records kernel_size and, only after all 13 reads, tests and splits the
// properties byte into lzma_properties.
header_outcome read_payload_header(const uint8_t* stream_start, const uint8_t* stream_end);
