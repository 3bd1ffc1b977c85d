#include "image/board_decode.h"

#include <algorithm>

#include "boot/layout.h"
#include "decompress/lzma_header.h"
#include "decompress/lzma_model.h"

namespace {

// Everything a run of the decoder leaves behind.
struct decoder_run {
    lzma_outcome outcome;
    std::vector<uint8_t> out;
    std::vector<uint32_t> workspace;

    bool operator==(const decoder_run& other) const {
        return outcome == other.outcome && out == other.out && workspace == other.workspace;
    }
};

// One run over `data_bytes` bytes of range-coded data (the stream's own, or a shorter or
// longer input to probe the decoder with), the output room filled with `fill` before. The
// job is the one the boot sequence builds: the header's lc, lp, pb and low 32 bits of the
// size, and the load area as the room, unless a larger room is asked for.
void run_decoder(const std::vector<uint8_t>& stream, const uint8_t* data, size_t data_bytes, uint8_t fill,
                 decoder_run& r, uint32_t room = layout::load_area_size) {
    const uint8_t* header = stream.data();
    const uint32_t kernel_size = lzma_header::declared_size_low(header);
    const lzma_header::coder_bits bits = lzma_header::split_properties(header[lzma_header::properties_offset]);
    // The decoder writes no more than min(kernel_size, out_limit) bytes; one byte more gives
    // the buffer an address when that is 0, and is never written.
    r.out.assign(std::min(kernel_size, room) + size_t{1}, fill);
    r.workspace.assign(lzma_workspace_counters(bits.lc, bits.lp), 0);
    const lzma_decode_job job{bits.lc,     bits.lp,     bits.pb,
                              data,        data + data_bytes,
                              r.out.data(), kernel_size, room,
                              r.workspace.data()};
    r.outcome = lzma_decode(job);
}

const uint8_t* range_coded_data(const std::vector<uint8_t>& stream) { return stream.data() + lzma_header::size; }
size_t range_coded_size(const std::vector<uint8_t>& stream) { return stream.size() - lzma_header::size; }

// The whole stream decoded into `room`, its output cut to the bytes the decoder wrote:
// what it writes does not depend on what the room held before, so the first byte on which
// two runs over different fills disagree is the first it did not write.
decoder_run run_over_the_stream(const std::vector<uint8_t>& stream, uint32_t room) {
    decoder_run zeros, ones;
    run_decoder(stream, range_coded_data(stream), range_coded_size(stream), 0x00, zeros, room);
    run_decoder(stream, range_coded_data(stream), range_coded_size(stream), 0xFF, ones, room);
    zeros.out.resize(std::mismatch(zeros.out.begin(), zeros.out.end(), ones.out.begin()).first - zeros.out.begin());
    return zeros;
}

}  // namespace

board_decoding decode_as_the_board(const std::vector<uint8_t>& stream) {
    decoder_run run = run_over_the_stream(stream, layout::load_area_size);
    return {run.outcome, std::move(run.out)};
}

bool outgrows_the_load_area(const std::vector<uint8_t>& stream) {
    // One longest match more room than the board's lets through the symbol that did not fit.
    constexpr uint32_t longest_match =
        lzma::match_len_min + lzma::len_low_symbols + lzma::len_mid_symbols + (1u << lzma::len_high_bits) - 1;
    constexpr uint32_t room = layout::load_area_size + longest_match;
    return run_over_the_stream(stream, room).out.size() > layout::load_area_size;
}

decode_stop locate_data_error(const std::vector<uint8_t>& stream) {
    const uint8_t* data = range_coded_data(stream);
    const size_t size = range_coded_size(stream);
    decoder_run whole, probe;
    run_decoder(stream, data, size, 0x00, whole);

    // A decoder that ran out goes on when it is given more: a few bytes more than it read
    // move at least one counter or the outcome.
    constexpr size_t extra_bytes = 16;
    std::vector<uint8_t> longer(data, data + size);
    longer.resize(size + extra_bytes, 0);
    run_decoder(stream, longer.data(), longer.size(), 0x00, probe);
    if (!(probe == whole)) return {stream.size(), true};

    // Inputs of `read` bytes or more leave the decoder where the whole stream does; every
    // shorter one stops it earlier, where it asks for the byte it lacks.
    size_t low = 0, read = size;  // the fewest bytes it read lie in [low, read]
    while (low < read) {
        const size_t middle = low + (read - low) / 2;
        run_decoder(stream, data, middle, 0x00, probe);
        if (probe == whole)
            read = middle;
        else
            low = middle + 1;
    }
    return {lzma_header::size + uint64_t{read}, false};
}
