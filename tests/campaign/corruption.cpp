/*
 * Applies one piece of damage to an .lzma stream in memory, overwriting bytes and leaving its
 * length alone. The schedule maps a variant number to a kind; corrupt then checks its input, takes
 * its choices from the caller's draws and passes them to a helper that changes the bytes and
 * reports where, how many and what. Nothing but the constant schedule outlives a call, so the
 * result follows from the stream, the kind, the true size and the draws. The order and number of
 * draws count too: changing them gives other variants for the same seed.
 */
#include "tests/campaign/corruption.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "boot/layout.h"
#include "decompress/lzma_header.h"

namespace campaign {
namespace {

// Header fields: offset and width in the stream.
constexpr size_t properties_at = lzma_header::properties_offset;
constexpr size_t dictionary_at = lzma_header::dictionary_size_offset;
constexpr size_t dictionary_bytes = lzma_header::dictionary_size_bytes;
constexpr size_t size_at = lzma_header::declared_size_offset, size_bytes = lzma_header::declared_size_bytes;
constexpr size_t data_at = lzma_header::size;

// How far from either end a flip counts as "near" it: the header, the range coder's five
// start bytes and a few symbols at the front; the last symbols and the final test at the back.
constexpr size_t near_end_bytes = 32;
constexpr size_t longest_run = 64;

// Both values are passed as unsigned long long, so each placeholder in a format must be an ll one.
// A format with a single placeholder ignores b, and a text over 95 characters is cut.
std::string text(const char* format, unsigned long long a, unsigned long long b = 0) {
    char out[96];
    std::snprintf(out, sizeof out, format, a, b);
    return out;
}

// The lowest byte goes first: 0x01020304 in four bytes is stored as 04 03 02 01. The caller keeps
// at + bytes within the stream.
void put_little_endian(std::vector<uint8_t>& stream, size_t at, size_t bytes, uint64_t value) {
    for (size_t i = 0; i < bytes; i++) stream[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// An XOR with one set bit cannot leave the byte as it was: bit 3 of 0x41 gives 0x49. The position
// was drawn by the caller, so it comes before the bit in the sequence.
corruption flip_bit(std::vector<uint8_t>& stream, corruption_kind kind, size_t at, draws& d) {
    const unsigned bit = static_cast<unsigned>(d.below(8));
    stream[at] ^= static_cast<uint8_t>(1u << bit);
    return {kind, at, 1, text("bit %llu flipped, now 0x%02llx", bit, stream[at])};
}

// Only a random run uses up a draw here, one for each byte; the constant runs take none.
uint8_t run_byte(corruption_kind kind, draws& d) {
    switch (kind) {
        case corruption_kind::zero_run: return 0x00;
        case corruption_kind::ones_run: return 0xFF;
        default: return static_cast<uint8_t>(d.next());
    }
}

// A run somewhere in the data, cut at the stream's end.
corruption overwrite_run(std::vector<uint8_t>& stream, corruption_kind kind, draws& d) {
    const size_t at = d.between(data_at, stream.size() - 1);
    // With 10 bytes left from the start of the run, a draw of 64 becomes 10. Since at is at most
    // the last index, at least one byte remains.
    const size_t length = std::min<size_t>(d.between(1, longest_run), stream.size() - at);
    for (size_t i = 0; i < length; i++) stream[at + i] = run_byte(kind, d);
    return {kind, at, length, text("%llu bytes", length)};
}

corruption copy_chunk(std::vector<uint8_t>& stream, draws& d) {
    const size_t data = stream.size() - data_at;
    // Stopping one short of the whole data leaves at least two places where the chunk fits, so a
    // target other than the source exists. This needs two data bytes, which corrupt checks.
    const size_t length = d.between(1, std::min(longest_run, data - 1));
    const size_t from = d.between(data_at, stream.size() - length);
    // Drawn from one place fewer than there are, then moved past the source: with from at 50, a
    // draw of 49 stays and a draw of 50 becomes 51. The other places stay equally likely.
    size_t to = d.between(data_at, stream.size() - length - 1);
    if (to >= from) to++;  // never the chunk onto itself
    // Source and target may overlap, so the chunk is taken out first; otherwise the copy could
    // read bytes it had already overwritten.
    const std::vector<uint8_t> chunk(stream.begin() + from, stream.begin() + from + length);
    std::copy(chunk.begin(), chunk.end(), stream.begin() + to);
    return {corruption_kind::copied_chunk, to, length, text("%llu bytes from offset %llu", length, from)};
}

corruption set_size(std::vector<uint8_t>& stream, corruption_kind kind, uint64_t size) {
    lzma_header::write_declared_size(stream.data(), size);
    return {kind, size_at, size_bytes, text("size 0x%016llx", size)};
}

}  // namespace

const char* corruption_name(corruption_kind kind) {
    switch (kind) {
        case corruption_kind::bit_flip: return "bit-flip";
        case corruption_kind::bit_flip_near_start: return "bit-flip-near-start";
        case corruption_kind::bit_flip_near_end: return "bit-flip-near-end";
        case corruption_kind::random_run: return "random-run";
        case corruption_kind::zero_run: return "zero-run";
        case corruption_kind::ones_run: return "ff-run";
        case corruption_kind::copied_chunk: return "copied-chunk";
        case corruption_kind::properties_valid: return "properties-valid";
        case corruption_kind::properties_invalid: return "properties-invalid";
        case corruption_kind::dictionary: return "dictionary";
        case corruption_kind::size_zero: return "size-zero";
        case corruption_kind::size_below_true: return "size-below-true";
        case corruption_kind::size_above_true: return "size-above-true";
        case corruption_kind::size_load_area: return "size-load-area";
        case corruption_kind::size_above_load_area: return "size-above-load-area";
        case corruption_kind::size_high_half: return "size-high-half";
        case corruption_kind::size_unknown: return "size-unknown";
    }
    // Reached only by a value outside the enumeration, as each named kind returns above.
    return "?";
}

const std::vector<corruption_kind>& campaign_schedule() {
    using k = corruption_kind;
    // The 29 entries share no factor with the campaign's 8 shards, so a shard stepping by 8 meets
    // each entry once in 29 of its variants. An even length would confine a shard to part of the
    // list. Reordering the entries changes what a given variant number stands for.
    static const std::vector<corruption_kind> schedule = {
        k::bit_flip,       k::bit_flip_near_start, k::bit_flip_near_end, k::random_run,
        k::properties_valid, k::size_zero,         k::bit_flip,          k::zero_run,
        k::bit_flip_near_start, k::copied_chunk,   k::properties_invalid, k::size_below_true,
        k::bit_flip,       k::ones_run,            k::bit_flip_near_end, k::dictionary,
        k::size_above_true, k::size_load_area,     k::bit_flip,          k::random_run,
        k::bit_flip_near_start, k::copied_chunk,   k::properties_valid,  k::size_above_load_area,
        k::bit_flip_near_end, k::zero_run,         k::ones_run,          k::size_high_half,
        k::size_unknown,
    };
    return schedule;
}

corruption corrupt(std::vector<uint8_t>& stream, corruption_kind kind, uint32_t true_size, draws& d) {
    // Two data bytes are the least copy_chunk can work with; the single-byte and run draws need
    // only one.
    if (stream.size() < data_at + 2) throw std::invalid_argument("a stream to damage has a header and data");
    // With a true size of 1, size_below_true would draw from 1 to 0, which makes draws take a
    // modulo by zero.
    if (true_size < 2 || true_size > layout::load_area_size)
        throw std::invalid_argument("the stream to damage decodes to a size that fits the load area");
    // In a stream shorter than 32 bytes the window shrinks to the stream, so neither the front
    // index nor the one counted back from the end can leave it.
    const size_t near = std::min(near_end_bytes, stream.size());
    switch (kind) {
        case corruption_kind::bit_flip: return flip_bit(stream, kind, d.below(stream.size()), d);
        case corruption_kind::bit_flip_near_start: return flip_bit(stream, kind, d.below(near), d);
        case corruption_kind::bit_flip_near_end: return flip_bit(stream, kind, stream.size() - 1 - d.below(near), d);
        case corruption_kind::random_run:
        case corruption_kind::zero_run:
        case corruption_kind::ones_run: return overwrite_run(stream, kind, d);
        case corruption_kind::copied_chunk: return copy_chunk(stream, d);
        case corruption_kind::properties_valid:
        case corruption_kind::properties_invalid: {
            // The two ranges meet at the limit without overlapping. The valid one includes the
            // stream's own byte, so that draw can leave the stream unchanged.
            const uint64_t value = kind == corruption_kind::properties_valid
                                       ? d.below(lzma_header::properties_limit)
                                       : d.between(lzma_header::properties_limit, 0xFF);
            stream[properties_at] = static_cast<uint8_t>(value);
            return {kind, properties_at, 1,
                    text("properties 0x%02llx (%llu)", value, value)};
        }
        case corruption_kind::dictionary: {
            // The fourth entry is drawn even when another is picked, so this kind takes two draws
            // whatever the choice.
            const uint64_t choices[] = {0, 1, 0xFFFFFFFFu, d.below(uint64_t{1} << 32)};
            const uint64_t value = choices[d.below(4)];
            put_little_endian(stream, dictionary_at, dictionary_bytes, value);
            return {kind, dictionary_at, dictionary_bytes, text("dictionary size 0x%08llx", value)};
        }
        case corruption_kind::size_zero: return set_size(stream, kind, 0);
        case corruption_kind::size_below_true: return set_size(stream, kind, d.between(1, true_size - 1));
        // For a load area of 1000 bytes, a true size of 600 gives 601 to 999, 999 gives 1000, and
        // 1000 gives 1001.
        case corruption_kind::size_above_true:
            // A kernel that fills the load area leaves no room above it: one byte more, then.
            return set_size(stream, kind,
                            d.between(true_size + 1, std::max<uint64_t>(true_size + 1, layout::load_area_size - 1)));
        case corruption_kind::size_load_area: return set_size(stream, kind, layout::load_area_size);
        case corruption_kind::size_above_load_area: {
            // Mostly a plain 32-bit size; now and then with a high half as well, which is dropped.
            const uint64_t low = d.between(layout::load_area_size + 1, 0xFFFFFFFEu);
            const uint64_t high = d.below(4) == 0 ? d.between(1, 0xFFFFFFFFu) : 0;
            // The low half stops at 0xFFFFFFFE, so even a high half of all ones cannot turn this
            // into the unknown-size mark.
            return set_size(stream, kind, high << 32 | low);
        }
        case corruption_kind::size_high_half:
            // The shift binds before the OR: a high half of 3 with a true size of 0x1000 gives
            // 0x0000000300001000.
            return set_size(stream, kind, d.between(1, 0xFFFFFFFEu) << 32 | true_size);
        case corruption_kind::size_unknown: return set_size(stream, kind, lzma_header::unknown_size);
    }
    throw std::invalid_argument("no such corruption kind");
}

}  // namespace campaign
