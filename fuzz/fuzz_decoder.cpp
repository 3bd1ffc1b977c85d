// libFuzzer target: a whole .lzma file through the header step and the decoder, judged on
// every input by the reference decoder (tests/reference), with liblzma as a third opinion
// where its stricter rules let it decode. AddressSanitizer watches every buffer the decoder
// is given: the input and the output room are each an allocation of exactly their size,
// and the workspace ends where the allocation ends, its unused front poisoned.
//
// The output room comes from the header's dictionary size, which the loader ignores:
//   top bit 0:   dictionary size mod (max_room + 1)     (xz's 4 KiB gives 4096)
//   top bits 10: its low 6 bits, 0..63                   (small rooms, 0 among them)
//   top bits 11: kernel_size + its low byte as -128..127 (rooms around the declared size)
// TARNISK_FUZZ_STATS=1 prints, at exit, which lc/lp/pb and which rooms were decoded.
#include <sanitizer/asan_interface.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "decompress/loader_variables.h"
#include "decompress/lzma_header.h"
#include "decompress/lzma_decoder.h"
#include "decompress/payload_header.h"
#include "fuzz/fuzz_stats.h"
#include "tests/reference/reference_lzma.h"

#if TARNISK_FUZZ_LIBLZMA
#include <lzma.h>
#endif

loader_variables loader_vars;

namespace {

constexpr uint32_t max_room = 1u << 13;
constexpr uint8_t out_fill = 0xA5;
constexpr uint32_t max_counters = lzma_workspace_counters(8, 4);
constexpr uint32_t counter_min = 31, counter_max = 2017;

uint32_t room_for(uint32_t dictionary_size, uint32_t kernel_size) {
    switch (dictionary_size >> 30) {
        case 2: return dictionary_size & 63;
        case 3: {
            const int64_t room = int64_t{kernel_size} + static_cast<int8_t>(dictionary_size & 0xFF);
            return room < 0 ? 0 : room > max_room ? max_room : static_cast<uint32_t>(room);
        }
        default: return dictionary_size % (max_room + 1);
    }
}

// One allocation of the largest workspace, made once: setting up a large one per input
// would cost more than the decoding. The decoder's counters are placed at its end, and
// everything in front of them is poisoned, so a counter outside them is still caught.
uint32_t* workspace_for(uint32_t counters) {
    static uint32_t* const all = new uint32_t[max_counters];
    static uint32_t poisoned = 0;  // counters in front of the last input's workspace
    const uint32_t front = max_counters - counters;
    if (front != poisoned) {
        ASAN_UNPOISON_MEMORY_REGION(all, sizeof(uint32_t) * max_counters);
        ASAN_POISON_MEMORY_REGION(all, sizeof(uint32_t) * front);
        poisoned = front;
    }
    return all + front;
}

// Features of their own for libFuzzer: an input that reaches a new lc/lp/pb, or a new kind
// of room, is kept in the corpus although it runs through the same code as the others.
// Per room: a class of its size, whether the declared size fits it, and the outcome.
constexpr size_t room_features = fuzz_stats::room_classes * 2 * 2;
__attribute__((used, section("__libfuzzer_extra_counters")))
uint8_t extra_features[lzma_header::properties_limit + room_features];

void mark_features(uint32_t properties, uint32_t room, uint32_t kernel_size, bool success) {
    extra_features[properties] = 1;
    extra_features[lzma_header::properties_limit + fuzz_stats::room_class(room) * 4 + (kernel_size <= room) * 2 +
                   success] = 1;
}

// Bookkeeping, not code under test: left out of libFuzzer's coverage, whose comparison
// tracing would make this loop over up to 3 million counters the slowest part of a run.
__attribute__((noinline, no_sanitize("coverage"))) bool counters_in_range(const uint32_t* counters, uint32_t count) {
    for (uint32_t i = 0; i < count; i++)
        if (counters[i] < counter_min || counters[i] > counter_max) return false;
    return true;
}

[[noreturn]] void fail(const char* why) {
    std::fprintf(stderr, "fuzz_decoder: %s\n", why);
    std::abort();
}

#if TARNISK_FUZZ_LIBLZMA
// liblzma's decoding under its stricter rules; true only if it ends the stream cleanly
// having produced exactly `size` bytes (or, for an unknown size, ending at a marker).
bool liblzma_decodes(const uint8_t* data, size_t data_size, uint32_t lc, uint32_t lp, uint32_t pb,
                     uint64_t size, uint8_t* output, size_t room, size_t& produced) {
    lzma_options_lzma options{};
    options.dict_size = max_room;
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

// Whatever liblzma decodes cleanly within the room, the reference decodes the same. (Its
// rules are stricter: first byte zero, code zero at the end, no marker before the size.)
void judge_by_liblzma(const uint8_t* input, uint32_t in_size, const reference_lzma::stream_settings& s,
                      const reference_lzma::result& reference) {
    if (in_size == 0 || input[0] != 0) return;  // liblzma insists on the zero that encoders write
    const uint64_t declared = s.kernel_size <= s.room ? s.kernel_size : UINT64_MAX;
    std::unique_ptr<uint8_t[]> out(new uint8_t[s.room + 1]);
    size_t produced = 0;
    if (!liblzma_decodes(input, in_size, s.lc, s.lp, s.pb, declared, out.get(), s.room, produced)) return;
    fuzz_stats::count_liblzma_judged();
    if (reference.outcome != reference_lzma::outcome::success) fail("liblzma decodes a stream the reference refuses");
    if (reference.output.size() != produced ||
        (produced != 0 && std::memcmp(reference.output.data(), out.get(), produced) != 0))
        fail("liblzma and the reference produce different bytes");
}
#endif

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_stats::start_if_asked();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* file, size_t size) {
    if (size < lzma_header::size) return 0;  // the boot only ever sees a whole header
    std::unique_ptr<uint8_t[]> stream(new uint8_t[size]);
    std::memcpy(stream.get(), file, size);

    // The header step, against the header's fields read here.
    loader_vars = loader_variables{};
    const uint32_t properties = file[lzma_header::properties_offset];
    const uint32_t kernel_size = lzma_header::declared_size_low(file);
    const header_outcome header = read_payload_header(stream.get(), stream.get() + size);
    const lzma_properties& props = loader_vars.lzma_properties;
    if (loader_vars.kernel_size != kernel_size ||
        loader_vars.payload_cursor != stream.get() + lzma_header::size ||
        loader_vars.payload_remaining != size - lzma_header::size)
        fail("the header step left the wrong size or input bounds");
    if (header == header_outcome::properties_invalid) {
        if (properties < lzma_header::properties_limit || props.lc || props.lp || props.pb)
            fail("properties refused wrongly, or split although refused");
        return 0;
    }
    if (properties >= lzma_header::properties_limit || props.lc != properties % 9 || props.lp != properties / 9 % 5 ||
        props.pb != properties / 45)
        fail("properties accepted wrongly, or split wrongly");
    const uint32_t lc = props.lc, lp = props.lp, pb = props.pb;
    const uint32_t room = room_for(lzma_header::read_le32(file + lzma_header::dictionary_size_offset), kernel_size);

    // Input and output room moved to allocations of their own exact size.
    const uint32_t in_size = loader_vars.payload_remaining;
    std::unique_ptr<uint8_t[]> input(new uint8_t[in_size]);
    std::memcpy(input.get(), loader_vars.payload_cursor, in_size);
    std::unique_ptr<uint8_t[]> out(new uint8_t[room]);
    std::memset(out.get(), out_fill, room);
    const uint32_t counters = lzma_workspace_counters(lc, lp);
    uint32_t* const workspace = workspace_for(counters);

    const lzma_decode_job job = {lc, lp, pb, input.get(), input.get() + in_size, out.get(), kernel_size, room,
                                 workspace};
    const lzma_outcome outcome = lzma_decode(job);
    if (outcome != lzma_outcome::success && outcome != lzma_outcome::data_error) fail("an outcome of neither kind");
    if (!counters_in_range(workspace, counters)) fail("a counter outside 31..2017");

    // The judge: the same outcome, and exactly the reference's bytes written (on a data
    // error those of the symbols before the failing one, which itself writes nothing);
    // the rest of the room untouched.
    const reference_lzma::stream_result reference = reference_lzma::decode_stream(file, size, room);
    const std::vector<uint8_t>& expected = reference.decoded.output;
    const bool success = outcome == lzma_outcome::success;
    if (success != (reference.decoded.outcome == reference_lzma::outcome::success))
        fail(success ? "the loader accepts a stream the reference refuses"
                     : "the loader refuses a stream the reference accepts");
    const size_t produced = expected.size();
    if (produced > room) fail("the reference produced more than the room");
    if (produced != 0 && std::memcmp(out.get(), expected.data(), produced) != 0)
        fail("the loader's bytes differ from the reference's");
    for (size_t i = produced; i < room; i++)
        if (out[i] != out_fill) fail("the loader wrote past the reference's last byte");
    mark_features(properties, room, kernel_size, success);
    fuzz_stats::count(lc, lp, pb, room, kernel_size, success, produced);

#if TARNISK_FUZZ_LIBLZMA
    judge_by_liblzma(input.get(), in_size, reference.settings, reference.decoded);
#endif
    return 0;
}
