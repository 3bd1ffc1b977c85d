/*
 * Damages an .lzma stream in place, with each choice taken from the caller's random generator. The
 * public corrupt function selects the range or header field for a kind, and the helpers change the
 * bytes and describe the change for a report. No state is kept here; the generator advances with
 * each draw, so a result depends on the draws made before it. The size damage starts from the size
 * the header declares, so the stream passed in should still carry its true one.
 */
#include "tests/campaign/corruptions.h"

#include <algorithm>
#include <cstdio>

#include "boot/layout.h"

namespace campaign {
namespace {

// One properties byte, four bytes of dictionary size and eight of declared size make 13; the
// range-coded data starts right after them.
constexpr size_t header_size = 13;
constexpr size_t properties_at = 0, dictionary_at = 1, size_at = 5;
constexpr size_t near_end = 16;
constexpr size_t longest_run = 64;
constexpr size_t longest_chunk = 256;

// Low must not exceed high: uniform_int_distribution has no defined result for an empty range, so
// callers choose bounds that hold for their stream.
size_t pick(std::mt19937_64& rng, size_t low, size_t high) {  // low..high inclusive
    return std::uniform_int_distribution<size_t>(low, high)(rng);
}

std::string hex(uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
    return text;
}

void put_le(std::vector<uint8_t>& stream, size_t at, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; i++) stream[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Reads only the low half of the eight-byte size. Each byte is widened to 32 bits unsigned before
// the shift, so a top byte of 0x80 or more does not run into the sign bit of an int.
uint32_t get_le32(const std::vector<uint8_t>& stream, size_t at) {
    uint32_t value = 0;
    for (int i = 0; i < 4; i++) value |= uint32_t{stream[at + i]} << (8 * i);
    return value;
}

damage flip_bits(std::vector<uint8_t>& stream, corruption kind, size_t first, size_t last, std::mt19937_64& rng) {
    const size_t flips = pick(rng, 1, 3);
    // The offset starts past the end, so the first flip always replaces it and the minimum ends at
    // the lowest byte touched. Flipping bit 3 of byte 20 and then bit 0 of byte 15 reports offset
    // 15, with both flips listed in the order drawn.
    damage d{kind, stream.size(), ""};
    for (size_t i = 0; i < flips; i++) {
        const size_t at = pick(rng, first, last);
        const int bit = static_cast<int>(pick(rng, 0, 7));
        stream[at] ^= static_cast<uint8_t>(1u << bit);
        d.offset = std::min(d.offset, at);
        d.what += (d.what.empty() ? "bit " : ", bit ") + std::to_string(bit) + " of byte " + std::to_string(at);
    }
    return d;
}

damage fill_run(std::vector<uint8_t>& stream, corruption kind, size_t at, size_t length, std::mt19937_64& rng) {
    // Cuts a run that would pass the end: starting 10 bytes before it, a length of 64 becomes 10.
    length = std::min(length, stream.size() - at);
    for (size_t i = 0; i < length; i++)
        stream[at + i] = kind == corruption::zero_run || kind == corruption::zeroed_tail ? 0
                         : kind == corruption::ones_run                                 ? 0xFF
                                                                                        : static_cast<uint8_t>(rng());
    return {kind, at, std::to_string(length) + " bytes from byte " + std::to_string(at)};
}

// Picks one of ten cases with equal chance, mostly at or next to a boundary where a size check can
// be off by one. The drawn ranges are non-empty only for a true size from 2 to three below the
// load area, which the caller must provide.
uint64_t damaged_size(uint32_t true_size, std::mt19937_64& rng) {
    const uint64_t load_area = layout::load_area_size;
    switch (pick(rng, 0, 9)) {
        case 0: return 0;
        case 1: return 1;
        case 2: return pick(rng, 2, true_size);
        case 3: return true_size - 1;
        case 4: return true_size + 1;
        case 5: return pick(rng, true_size + 2, load_area - 1);
        case 6: return load_area;
        case 7: return load_area + 1;
        case 8: return pick(rng, load_area + 2, 0xFFFFFFFEu);
        // The low 32 bits still hold the true size: 0x1000 becomes 0x100001000.
        default: return (uint64_t{1} << 32) + true_size;  // a high half the loader drops
    }
}

}  // namespace

const char* corruption_name(corruption kind) {
    switch (kind) {
        case corruption::bit_flips: return "bit-flips";
        case corruption::bit_flips_at_start: return "bit-flips-at-start";
        case corruption::bit_flips_at_end: return "bit-flips-at-end";
        case corruption::random_run: return "random-run";
        case corruption::zero_run: return "zero-run";
        case corruption::ones_run: return "ones-run";
        case corruption::zeroed_tail: return "zeroed-tail";
        case corruption::chunk_copy: return "chunk-copy";
        case corruption::properties_byte: return "properties-byte";
        case corruption::dictionary_size: return "dictionary-size";
        case corruption::declared_size: return "declared-size";
        case corruption::unknown_size_mark: return "unknown-size-mark";
    }
    return "?";
}

// The stream must be long enough for the widest draw: a chunk of 256 bytes after the 13-byte
// header needs 269 bytes. With fewer, a subtraction below could fall inside the header or wrap
// around.
damage corrupt(std::vector<uint8_t>& stream, corruption kind, std::mt19937_64& rng) {
    const size_t last = stream.size() - 1;
    switch (kind) {
        case corruption::bit_flips: return flip_bits(stream, kind, header_size, last, rng);
        case corruption::bit_flips_at_start:
            // Both bounds are inclusive, so this covers bytes 13 to 28.
            return flip_bits(stream, kind, header_size, header_size + near_end - 1, rng);
        case corruption::bit_flips_at_end: return flip_bits(stream, kind, stream.size() - near_end, last, rng);
        case corruption::random_run:
        case corruption::zero_run:
        case corruption::ones_run:
            return fill_run(stream, kind, pick(rng, header_size, last), pick(rng, 1, longest_run), rng);
        case corruption::zeroed_tail: {
            const size_t length = pick(rng, 1, longest_run);
            // The start is counted back from the end by the drawn length, so the run ends exactly
            // at the last byte and fill_run has nothing to cut.
            return fill_run(stream, kind, stream.size() - length, length, rng);
        }
        case corruption::chunk_copy: {
            const size_t length = pick(rng, 2, longest_chunk);
            const size_t from = pick(rng, header_size, stream.size() - length);
            const size_t to = pick(rng, header_size, stream.size() - length);
            // The temporary vector lives until the end of the statement, so the copy reads the old
            // bytes even where source and target overlap.
            std::copy_n(std::vector<uint8_t>(stream.begin() + from, stream.begin() + from + length).begin(), length,
                        stream.begin() + to);
            return {kind, to, std::to_string(length) + " bytes from byte " + std::to_string(from) + " to byte " +
                                  std::to_string(to)};
        }
        case corruption::properties_byte: {
            const uint8_t value = static_cast<uint8_t>(pick(rng, 0, 255));
            stream[properties_at] = value;
            return {kind, properties_at, "properties " + std::to_string(value)};
        }
        case corruption::dictionary_size: {
            const uint64_t choice = pick(rng, 0, 2);
            // Only the third choice takes another number from the generator, keeping its low 32
            // bits.
            const uint32_t value = choice == 0 ? 0 : choice == 1 ? 0xFFFFFFFFu : static_cast<uint32_t>(rng());
            put_le(stream, dictionary_at, value, 4);
            return {kind, dictionary_at, "dictionary size " + hex(value)};
        }
        case corruption::declared_size: {
            // The declared size must be read before the next line overwrites it, as the values
            // around the true size are computed from it.
            const uint64_t value = damaged_size(get_le32(stream, size_at), rng);
            put_le(stream, size_at, value, 8);
            return {kind, size_at, "declared size " + hex(value)};
        }
        case corruption::unknown_size_mark:
            put_le(stream, size_at, ~uint64_t{0}, 8);
            return {kind, size_at, "size unknown"};
    }
    // A value outside the enumeration ends here with the stream unchanged.
    return {kind, 0, "?"};
}

}  // namespace campaign
