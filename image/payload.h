// The payload stream: a raw kernel compressed into the legacy .lzma format, or a ready
// stream taken byte for byte. Both are checked against what the loader can hold and, by
// the loader's own decoder, against what it will do on the board.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct payload_options {
    uint32_t lc = 1, lp = 2, pb = 2;
    uint32_t preset = 6;
    bool extreme = false;
};

// Each returns an empty string on success, else the reason (without the file name).

std::string compress_kernel(const std::vector<uint8_t>& kernel, const payload_options& options,
                            std::vector<uint8_t>& stream);

// What the image needs of any stream: a whole header, and no declared kernel larger than
// the load area. Nothing is decoded: this alone lets through streams that will not boot.
std::string check_stream_layout(const std::vector<uint8_t>& stream);

// The layout, and that the board will decode a kernel of at least one byte and start it:
// valid properties, and the loader's decoder, run as on the board, ends in success having
// written something. `decoded`, if given, receives what it wrote.
std::string check_stream_boots(const std::vector<uint8_t>& stream, std::vector<uint8_t>* decoded = nullptr);

// check_stream_boots, and the bytes decoded are exactly the kernel.
std::string check_stream_gives_kernel(const std::vector<uint8_t>& stream, const std::vector<uint8_t>& kernel);
