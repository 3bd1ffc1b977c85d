// One variant booted on the board and judged: what the loader must do with a stream (the
// reference decoder's verdict), and every way the boot can fall short of it (its ending,
// its console, its variables, its cache operations, each byte of RAM).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/trace.h"

namespace campaign {

// The real image the variants are made from, and where its stream lies.
struct target_image {
    std::vector<uint8_t> image, loader_elf;
    size_t blob_file_offset;    // of the blob's first byte in the image file (the segment's)
    size_t stream_file_offset;  // of the stream's first byte, the blob's tail
    std::vector<uint8_t> stream;
    uint32_t stream_start;      // link address of the stream's first byte
    uint32_t copy_end;          // start of the loader variables
    uint32_t stack_top;         // where the workspace begins
};

// Reads the image and finds its stream through the loader's link; throws std::runtime_error
// when the stream the link names is not the one the image holds.
target_image target_from(const std::vector<uint8_t>& image, const std::vector<uint8_t>& loader_elf);

// The image with `stream` (of the original's length) in place of its own.
std::vector<uint8_t> image_with_stream(const target_image& target, const std::vector<uint8_t>& stream);

enum class ending { kernel_entry, data_error, bad_properties };
const char* ending_name(ending e);

// What the loader must do with a stream.
struct expectation {
    ending end;
    uint32_t kernel_size;             // low half of the header's size
    uint32_t lc, lp, pb;              // 0 with bad properties: the split never happens
    std::vector<uint8_t> output;      // what decoding leaves from the load address
};

expectation expect_for(const std::vector<uint8_t>& stream);

struct judgement {
    sim::run_result result;
    std::vector<std::string> problems;  // empty when the boot did all it must and nothing else
};

// Boots the image that carries `stream`, up to kernel entry or a halt, and compares.
judgement boot_and_judge(const target_image& target, const std::vector<uint8_t>& stream, const expectation& expected);

}  // namespace campaign
