/*
 * Produces or checks a payload stream: a 13-byte header of properties byte, dictionary size and
 * kernel size, then raw LZMA1 data. Both public checks return an error text, empty on success, and
 * hold the kernel size against the load area. compress_kernel settles its options before writing
 * the header, because header and encoder must agree on them. check_ready_stream looks at the
 * header's size field only and does not decode the data.
 */
#include "image/payload.h"

#include <lzma.h>

#include "boot/layout.h"

namespace {

// The size must exceed the load area, or the subtraction would wrap; both callers test that first.
std::string too_large(const char* what, uint64_t size) {
    return std::string(what) + " is " + std::to_string(size) + " bytes, larger than the load area (" +
           std::to_string(layout::load_area_size) + " bytes) by " + std::to_string(size - layout::load_area_size) +
           " bytes";
}

// Appends the lowest byte first: 0x1234 in four bytes becomes 34 12 00 00.
void put_le(std::vector<uint8_t>& out, uint64_t value, unsigned bytes) {
    for (unsigned i = 0; i < bytes; i++) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

}  // namespace

uint64_t stream_declared_size(const std::vector<uint8_t>& stream) {
    uint64_t size = 0;
    // The size sits in bytes 5 to 12, after the properties byte and the dictionary size. Each byte
    // is widened before the shift, which reaches 56 bits. A stream under 13 bytes makes at()
    // throw.
    for (unsigned i = 0; i < 8; i++) size |= uint64_t{stream.at(5 + i)} << (8 * i);
    return size;
}

std::string compress_kernel(const std::vector<uint8_t>& kernel, const payload_options& options,
                            std::vector<uint8_t>& stream) {
    if (kernel.empty()) return "the kernel file is empty";
    if (kernel.size() > layout::load_area_size) return too_large("the kernel", kernel.size());
    // Testing each value alone first also keeps the sum lc + lp from wrapping on huge inputs.
    if (options.lc > 4 || options.lp > 4 || options.pb > 4 || options.lc + options.lp > 4)
        return "lc, lp and pb must each be 0..4 with lc + lp at most 4 (the encoder's limit)";

    lzma_options_lzma lzma;
    if (lzma_lzma_preset(&lzma, options.preset | (options.extreme ? LZMA_PRESET_EXTREME : 0)))
        return "unsupported preset " + std::to_string(options.preset);
    // Set after the preset call, which fills the whole structure and would overwrite them.
    lzma.lc = options.lc;
    lzma.lp = options.lp;
    lzma.pb = options.pb;
    // The dictionary never needs to be larger than the kernel; a smaller one saves the
    // encoder's memory and changes nothing for the loader, whose dictionary is its output.
    while (lzma.dict_size / 2 >= kernel.size() && lzma.dict_size / 2 >= LZMA_DICT_SIZE_MIN) lzma.dict_size /= 2;
    // The extended LZMA1 encoder writes no end marker: the header carries the true size.
    lzma.ext_flags = 0;
    lzma_filter filters[] = {{LZMA_FILTER_LZMA1EXT, &lzma}, {LZMA_VLI_UNKNOWN, nullptr}};

    stream.clear();
    stream.push_back(static_cast<uint8_t>(options.lc + 9 * options.lp + 45 * options.pb));
    // Written after the halving, so the header states the size the encoder uses: 8 MiB with a 3
    // MiB kernel becomes 4 MiB.
    put_le(stream, lzma.dict_size, 4);
    put_le(stream, kernel.size(), 8);

    // Data that does not compress can grow a little, hence the extra room. If it still ran out,
    // liblzma would return an error and not a shortened stream.
    std::vector<uint8_t> coded(kernel.size() + kernel.size() / 2 + 4096);
    size_t coded_size = 0;
    lzma_ret ret = lzma_raw_buffer_encode(filters, nullptr, kernel.data(), kernel.size(), coded.data(),
                                          &coded_size, coded.size());
    if (ret != LZMA_OK) return "liblzma failed to compress the kernel (error " + std::to_string(ret) + ")";
    stream.insert(stream.end(), coded.begin(), coded.begin() + coded_size);
    return "";
}

std::string check_ready_stream(const std::vector<uint8_t>& stream) {
    if (stream.empty()) return "the stream file is empty";
    if (stream.size() < stream_header_size)
        return "the stream is " + std::to_string(stream.size()) + " bytes, shorter than its " +
               std::to_string(stream_header_size) + "-byte header";
    uint64_t size = stream_declared_size(stream);
    // A stream of unknown size passes, as there is no figure to compare.
    if (size != unknown_size_mark && size > layout::load_area_size)
        return too_large("the kernel that the stream declares", size);
    return "";
}
