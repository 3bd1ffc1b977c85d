#include "decompress/payload_header.h"

#include "decompress/loader_variables.h"

extern "C" __attribute__((noinline)) uint32_t read_payload_byte() {
    uint32_t byte = *loader_vars.payload_cursor;
    loader_vars.payload_cursor++;
    loader_vars.payload_remaining--;
    return byte;
}

header_outcome read_payload_header(const uint8_t* stream_start, const uint8_t* stream_end) {
    loader_vars.payload_cursor = stream_start;
    loader_vars.payload_remaining = static_cast<uint32_t>(stream_end - stream_start);

    // Properties byte and dictionary size; the dictionary size is not used, since the
    // decoder's dictionary is its own output.
    uint8_t properties_block[5];
    for (uint8_t& byte : properties_block) byte = static_cast<uint8_t>(read_payload_byte());

    uint32_t size_low = 0;
    for (uint32_t shift = 0; shift < 32; shift += 8) size_low |= read_payload_byte() << shift;
    loader_vars.kernel_size = size_low;

    // The high half of the size cannot describe anything that fits the load area.
    for (int i = 0; i < 4; i++) read_payload_byte();

    uint32_t properties = properties_block[0];
    if (properties >= lzma_properties_limit) return header_outcome::properties_invalid;

    loader_vars.lzma_properties.pb = properties / 45;
    properties %= 45;
    loader_vars.lzma_properties.lp = properties / 9;
    loader_vars.lzma_properties.lc = properties % 9;
    return header_outcome::properties_valid;
}
