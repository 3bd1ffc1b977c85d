#include "image/payload.h"

#include <lzma.h>

#include <algorithm>

#include "boot/layout.h"
#include "decompress/lzma_header.h"
#include "image/board_decode.h"

namespace {

// The size must exceed the load area, or the subtraction would wrap; both callers test that first.
std::string too_large(const char* what, uint64_t size) {
    return std::string(what) + " is " + std::to_string(size) + " bytes, larger than the load area (" +
           std::to_string(layout::load_area_size) + " bytes) by " + std::to_string(size - layout::load_area_size) +
           " bytes";
}

// What the board does with a stream that yields no kernel.
const char boots_itself_again[] =
    ": the loader would print \"done!\" and jump into the load area, where the image itself still lies, and "
    "boot it again, in a loop";
const char halts_on_data_error[] = ": the loader would halt with \"data error!\"";

std::string data_error_reason(const std::vector<uint8_t>& stream, const board_decoding& decoding) {
    const std::string into_the_kernel = std::to_string(decoding.output.size()) + " bytes into the kernel";
    const decode_stop stop = locate_data_error(stream);
    const std::string read = "after reading " + std::to_string(stop.bytes_read) + " of its " +
                             std::to_string(stream.size()) + " bytes";
    if (outgrows_the_load_area(stream))
        return "it decodes to more than the load area holds (" + std::to_string(layout::load_area_size) +
               " bytes) without an end marker, " + read + halts_on_data_error;
    if (stop.ran_out)
        return "it ends after its " + std::to_string(stream.size()) + " bytes while the decoder still needs input, " +
               into_the_kernel + " (cut short?)" + halts_on_data_error;
    return "the loader's decoder finds a data error " + read + ", " + into_the_kernel + halts_on_data_error;
}

}  // namespace

std::string compress_kernel(const std::vector<uint8_t>& kernel, const payload_options& options,
                            std::vector<uint8_t>& stream) {
    if (kernel.empty()) return "the kernel file is empty";
    if (kernel.size() > layout::load_area_size) return too_large("the kernel", kernel.size());
    if (options.lc > 4 || options.lp > 4 || options.pb > 4 || options.lc + options.lp > 4)
        return "lc, lp and pb must each be 0..4 with lc + lp at most 4 (the encoder's limit)";

    lzma_options_lzma lzma;
    if (lzma_lzma_preset(&lzma, options.preset | (options.extreme ? LZMA_PRESET_EXTREME : 0)))
        return "unsupported preset " + std::to_string(options.preset);
    lzma.lc = options.lc;
    lzma.lp = options.lp;
    lzma.pb = options.pb;
    // The dictionary never needs to be larger than the kernel; a smaller one saves the
    // encoder's memory and changes nothing for the loader, whose dictionary is its output.
    while (lzma.dict_size / 2 >= kernel.size() && lzma.dict_size / 2 >= LZMA_DICT_SIZE_MIN) lzma.dict_size /= 2;
    // The extended LZMA1 encoder writes no end marker: the header carries the true size.
    lzma.ext_flags = 0;
    lzma_filter filters[] = {{LZMA_FILTER_LZMA1EXT, &lzma}, {LZMA_VLI_UNKNOWN, nullptr}};

    stream.assign(lzma_header::size, 0);
    lzma_header::write_header(stream.data(), lzma_header::properties_byte(options.lc, options.lp, options.pb),
                              lzma.dict_size, kernel.size());

    std::vector<uint8_t> coded(kernel.size() + kernel.size() / 2 + 4096);
    size_t coded_size = 0;
    lzma_ret ret = lzma_raw_buffer_encode(filters, nullptr, kernel.data(), kernel.size(), coded.data(),
                                          &coded_size, coded.size());
    if (ret != LZMA_OK) return "liblzma failed to compress the kernel (error " + std::to_string(ret) + ")";
    stream.insert(stream.end(), coded.begin(), coded.begin() + coded_size);
    return "";
}

std::string check_stream_layout(const std::vector<uint8_t>& stream) {
    if (stream.empty()) return "the stream file is empty";
    if (stream.size() < lzma_header::size)
        return "the stream is " + std::to_string(stream.size()) + " bytes, shorter than its " +
               std::to_string(lzma_header::size) + "-byte header";
    const uint64_t size = lzma_header::declared_size(stream.data());
    if (size != lzma_header::unknown_size && size > layout::load_area_size)
        return too_large("the kernel that the stream declares", size);
    return "";
}

std::string check_stream_boots(const std::vector<uint8_t>& stream, std::vector<uint8_t>* decoded) {
    std::string why = check_stream_layout(stream);
    if (!why.empty()) return why;

    const uint32_t properties = stream[lzma_header::properties_offset];
    if (properties >= lzma_header::properties_limit)
        return "its properties byte (offset " + std::to_string(lzma_header::properties_offset) + ") is " +
               std::to_string(properties) + ", not below " + std::to_string(lzma_header::properties_limit) +
               ": the loader would halt with \"Incorrect LZMA stream properties!\"";
    if (lzma_header::declared_size_low(stream.data()) == 0)
        return "it declares a kernel of 0 bytes" + std::string(boots_itself_again);

    board_decoding decoding = decode_as_the_board(stream);
    if (decoding.outcome == lzma_outcome::data_error) return data_error_reason(stream, decoding);
    if (decoding.output.empty())
        return "it decodes to no kernel: its first symbol is the end marker" + std::string(boots_itself_again);
    if (decoded) *decoded = std::move(decoding.output);
    return "";
}

std::string check_stream_gives_kernel(const std::vector<uint8_t>& stream, const std::vector<uint8_t>& kernel) {
    std::vector<uint8_t> decoded;
    std::string why = check_stream_boots(stream, &decoded);
    if (!why.empty()) return "the stream compressed from it does not boot: " + why;
    if (decoded.size() != kernel.size())
        return "the loader's decoder gives back " + std::to_string(decoded.size()) + " bytes of the compressed "
               "stream, not the kernel's " + std::to_string(kernel.size());
    const size_t differs = std::mismatch(decoded.begin(), decoded.end(), kernel.begin()).first - decoded.begin();
    if (differs != kernel.size())
        return "the loader's decoder gives back bytes of the compressed stream that differ from the kernel at offset " +
               std::to_string(differs);
    return "";
}
