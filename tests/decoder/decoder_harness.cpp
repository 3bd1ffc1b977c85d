/*
 * Puts the output area and the workspace each between two runs of a known value, lets the decoder
 * work on raw pointers into the middle, and copies out both areas and whether the four runs
 * survived. The buffers live for one call, so nothing in decode_run points back into them.
 */
#include "tests/decoder/decoder_harness.h"

#include <algorithm>

namespace {
constexpr size_t guard_bytes = 256;
constexpr uint8_t guard_byte = 0x5A;
constexpr uint32_t guard_word = 0xDEADBEEFu;
}  // namespace

decode_run decode_stream(uint32_t lc, uint32_t lp, uint32_t pb, const std::vector<uint8_t>& data,
                         uint32_t kernel_size, uint32_t out_limit) {
    // The input sits in a buffer of its own exact size: a read past its end is out of bounds.
    std::vector<uint8_t> input(data);
    // With out_limit 0 the area is empty, yet its pointer still lies between the guards.
    std::vector<uint8_t> out(guard_bytes + out_limit + guard_bytes, guard_byte);
    std::fill(out.begin() + guard_bytes, out.begin() + guard_bytes + out_limit, area_fill);
    const size_t counters = lzma_workspace_counters(lc, lp);
    // guard_bytes counts elements here, so a workspace guard is 256 words, or 1024 bytes.
    std::vector<uint32_t> workspace(guard_bytes + counters + guard_bytes, guard_word);

    lzma_decode_job job = {lc, lp, pb,
                           input.data(), input.data() + input.size(),
                           out.data() + guard_bytes, kernel_size, out_limit,
                           workspace.data() + guard_bytes};
    decode_run run;
    run.outcome = lzma_decode(job);
    run.area.assign(out.begin() + guard_bytes, out.begin() + guard_bytes + out_limit);
    run.counters.assign(workspace.begin() + guard_bytes, workspace.begin() + guard_bytes + counters);
    run.guards_intact =
        std::all_of(out.begin(), out.begin() + guard_bytes, [](uint8_t b) { return b == guard_byte; }) &&
        std::all_of(out.end() - guard_bytes, out.end(), [](uint8_t b) { return b == guard_byte; }) &&
        std::all_of(workspace.begin(), workspace.begin() + guard_bytes, [](uint32_t w) { return w == guard_word; }) &&
        std::all_of(workspace.end() - guard_bytes, workspace.end(), [](uint32_t w) { return w == guard_word; });
    return run;
}
