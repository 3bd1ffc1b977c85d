// libFuzzer target: a whole .lzma file through the header step and the decoder, with
// AddressSanitizer watching every buffer the decoder is given (input, output room and
// workspace are each an allocation of exactly their size), and liblzma as a second opinion.
#include <lzma.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "decompress/loader_variables.h"
#include "decompress/lzma_decoder.h"
#include "decompress/payload_header.h"

loader_variables loader_vars;

namespace {

constexpr uint32_t out_limit = 1u << 13;
constexpr uint8_t out_fill = 0xA5;

// liblzma's decoding under its stricter rules; true only if it ends the stream cleanly
// having produced exactly `size` bytes (or, for an unknown size, ending at a marker).
bool liblzma_decodes(const uint8_t* data, size_t data_size, uint32_t lc, uint32_t lp, uint32_t pb,
                     uint64_t size, uint8_t* output, size_t room, size_t& produced) {
    lzma_options_lzma options{};
    options.dict_size = out_limit;
    options.lc = lc;
    options.lp = lp;
    options.pb = pb;
    options.ext_flags = LZMA_LZMA1EXT_ALLOW_EOPM;
    lzma_set_ext_size(options, size);
    lzma_filter filters[] = {{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    lzma_stream stream = LZMA_STREAM_INIT;
    if (lzma_raw_decoder(&stream, filters) != LZMA_OK) return false;
    stream.next_in = data;
    stream.avail_in = data_size;
    stream.next_out = output;
    stream.avail_out = room;
    lzma_ret ret = lzma_code(&stream, LZMA_FINISH);
    produced = stream.total_out;
    lzma_end(&stream);
    return ret == LZMA_STREAM_END;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* file, size_t size) {
    if (size < 13) return 0;  // the boot only ever sees a whole header
    std::unique_ptr<uint8_t[]> stream(new uint8_t[size]);
    std::memcpy(stream.get(), file, size);

    loader_vars = loader_variables{};
    if (read_payload_header(stream.get(), stream.get() + size) == header_outcome::properties_invalid) {
        if (loader_vars.lzma_properties.lc | loader_vars.lzma_properties.lp | loader_vars.lzma_properties.pb) abort();
        return 0;
    }
    const uint32_t lc = loader_vars.lzma_properties.lc, lp = loader_vars.lzma_properties.lp,
                   pb = loader_vars.lzma_properties.pb;
    // Large workspaces take long to set up under the sanitizers; keep a few in play
    // (224, lc + lp = 12, among them) and spend the runs on the rest.
    if (lc + lp > 4 && file[0] % 8 != 0) return 0;
    if (lc + lp > 8 && size % 32 != 0) return 0;

    // Input moved to an allocation of its own exact size, so a read at in_end is caught.
    const uint32_t in_size = loader_vars.payload_remaining;
    std::unique_ptr<uint8_t[]> input(new uint8_t[in_size ? in_size : 1]);
    std::memcpy(input.get(), loader_vars.payload_cursor, in_size);
    std::unique_ptr<uint8_t[]> out(new uint8_t[out_limit]);
    std::memset(out.get(), out_fill, out_limit);
    const uint32_t counters = lzma_workspace_counters(lc, lp);
    std::unique_ptr<uint32_t[]> workspace(new uint32_t[counters]);

    const lzma_decode_job job = {lc, lp, pb, input.get(), input.get() + in_size, out.get(),
                                 loader_vars.kernel_size, out_limit, workspace.get()};
    const lzma_outcome outcome = lzma_decode(job);
    if (outcome != lzma_outcome::success && outcome != lzma_outcome::data_error) abort();
    for (uint32_t i = 0; i < counters; i++)
        if (workspace[i] < 31 || workspace[i] > 2017) abort();

    // Differential: whatever liblzma decodes cleanly within the room, we decode the same.
    // (Its rules are stricter: first byte zero, code zero at the end, no marker before
    // the size. A stream it accepts must be one the loader accepts with the same bytes.)
    uint64_t declared = loader_vars.kernel_size;
    if (declared > out_limit) declared = UINT64_MAX;  // only a marker can end it in the room
    std::unique_ptr<uint8_t[]> reference(new uint8_t[out_limit]);
    size_t produced = 0;
    if (in_size > 0 && input[0] == 0 &&  // liblzma insists on the zero that encoders write
        liblzma_decodes(input.get(), in_size, lc, lp, pb, declared, reference.get(), out_limit, produced) &&
        produced <= out_limit) {
        if (outcome != lzma_outcome::success) abort();
        if (std::memcmp(out.get(), reference.get(), produced) != 0) abort();
        for (size_t i = produced; i < out_limit; i++)
            if (out[i] != out_fill) abort();
    }
    return 0;
}
