#include "decompress/payload_header.h"

#include "decompress/loader_variables.h"
#include "decompress/lzma_header.h"

extern "C" __attribute__((noinline)) uint32_t read_payload_byte() {
    uint32_t byte = *loader_vars.payload_cursor;
    loader_vars.payload_cursor++;
    loader_vars.payload_remaining--;
    return byte;
}

header_outcome read_payload_header(const uint8_t* stream_start, const uint8_t* stream_end) {
    loader_vars.payload_cursor = stream_start;
    loader_vars.payload_remaining = static_cast<uint32_t>(stream_end - stream_start);

    // The whole header is read before anything in it is judged.
    uint8_t header[lzma_header::size];
    for (uint8_t& byte : header) byte = static_cast<uint8_t>(read_payload_byte());

    // The dictionary size is not used: the decoder's dictionary is its own output. The high
    // half of the size is dropped: it cannot describe anything that fits the load area.
    loader_vars.kernel_size = lzma_header::declared_size_low(header);

    const uint32_t properties = header[lzma_header::properties_offset];
    if (properties >= lzma_header::properties_limit) return header_outcome::properties_invalid;

    const lzma_header::coder_bits bits = lzma_header::split_properties(properties);
    loader_vars.lzma_properties.lc = bits.lc;
    loader_vars.lzma_properties.lp = bits.lp;
    loader_vars.lzma_properties.pb = bits.pb;
    return header_outcome::properties_valid;
}
