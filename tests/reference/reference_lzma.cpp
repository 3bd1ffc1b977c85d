/*
 * Decodes LZMA data bit by bit into a growing vector and applies the loader's limits on input and
 * room as it goes. decode_stream splits the header and passes the rest to decode, which builds a
 * decoder and runs it symbol by symbol until kernel_size bytes exist or an end marker comes. Every
 * symbol draws its bits from one range_decoder, so probabilities, state and the four rep distances
 * must change in the same order as in the encoder. A bad_stream thrown on the way ends the run,
 * and the output gathered until then becomes the result.
 */
#include "tests/reference/reference_lzma.h"

#include <array>
#include <stdexcept>

#include "decompress/lzma_header.h"

namespace reference_lzma {
namespace {

// Thrown wherever the stream turns out bad; decode() catches it and keeps what the
// symbols before it produced.
struct bad_stream {};

constexpr uint32_t probability_one = 2048;  // probabilities are in units of 1/2048
constexpr uint32_t initial_probability = probability_one / 2;
constexpr uint32_t adaptation_shift = 5;
// Below this the top byte of the range is zero, so shifting in one input byte loses nothing.
constexpr uint32_t top_of_range = 1u << 24;
// Slot 63 reaches it: 3 << 30, plus 26 direct one bits shifted left by 4, plus 15 from the align
// tree. Adding 1 to make a rep distance would wrap it to 0, so it is tested before that.
constexpr uint32_t end_marker_distance = 0xFFFFFFFFu;

using probability = uint16_t;

// The range decoder, normalising before every bit as the loader does.
class range_decoder {
public:
    // Five bytes pass through a 32-bit code_, which pushes the first one out at the top. With
    // fewer than five the constructor throws bad_stream.
    range_decoder(const uint8_t* data, size_t size) : data_(data), size_(size) {
        for (int i = 0; i < 5; i++) code_ = (code_ << 8) | next_byte();
    }

    // `p` is the chance of a 0. From 1024 a 0 moves it to 1056 and a 1 to 992. The shift by 5
    // rounds down, which keeps it within 31..2017, so neither side of the split is ever empty.
    uint32_t bit(probability& p) {
        normalize();
        const uint32_t bound = (range_ >> 11) * p;
        if (code_ < bound) {
            range_ = bound;
            p = static_cast<probability>(p + ((probability_one - p) >> adaptation_shift));
            return 0;
        }
        range_ -= bound;
        code_ -= bound;
        p = static_cast<probability>(p - (p >> adaptation_shift));
        return 1;
    }

    // Splits the range in half and adapts nothing; it serves the middle bits of far distances.
    uint32_t direct_bit() {
        normalize();
        range_ >>= 1;
        if (code_ >= range_) {
            code_ -= range_;
            return 1;
        }
        return 0;
    }

    // After the last symbol: the normalisation still owed must find its byte.
    bool final_byte_present() const { return range_ >= top_of_range || position_ < size_; }

private:
    // One shift is enough: a bit leaves at least 31/2048 of the range, about 2^17.9 or more, and
    // eight more bits bring that above 2^24. It runs before a bit, not after, so a byte can still
    // be owed when the last symbol is done.
    void normalize() {
        if (range_ < top_of_range) {
            range_ <<= 8;
            code_ = (code_ << 8) | next_byte();
        }
    }
    uint32_t next_byte() {
        if (position_ == size_) throw bad_stream{};
        return data_[position_++];
    }

    // Borrowed from the caller, whose buffer must outlive the decoder.
    const uint8_t* data_;
    size_t size_;
    size_t position_ = 0;
    uint32_t range_ = 0xFFFFFFFFu;
    uint32_t code_ = 0;
};

// A tree of 2^bits probabilities, index 0 unused.
template <size_t bits>
struct bit_tree {
    std::array<probability, size_t{1} << bits> node;

    bit_tree() { node.fill(initial_probability); }

    // `m` starts at the root, 1, and steps to child 2m or 2m + 1. With three bits 1, 0, 1 it goes
    // 1, 3, 6, 13, and taking off the leading 8 gives 5.
    uint32_t decode(range_decoder& rc) {
        uint32_t m = 1;
        for (size_t i = 0; i < bits; i++) m = 2 * m + rc.bit(node[m]);
        return m - (1u << bits);
    }
    // Walks the tree the same way but takes the first bit as the lowest: bits 1, 1, 0 give 3 here
    // and 6 in decode().
    uint32_t decode_reverse(range_decoder& rc) {
        uint32_t m = 1, value = 0;
        for (size_t i = 0; i < bits; i++) {
            const uint32_t b = rc.bit(node[m]);
            m = 2 * m + b;
            value |= b << i;
        }
        return value;
    }
};

// The reverse trees of distance slots 4..13, each of its own size: kept apart here rather
// than packed in one array as the format's tables do.
struct special_distances {
    // Each tree has as many bits as its slots leave open, (slot >> 1) - 1: one for slots 4 and 5,
    // five for 12 and 13.
    bit_tree<1> slot_4_5[2];
    bit_tree<2> slot_6_7[2];
    bit_tree<3> slot_8_9[2];
    bit_tree<4> slot_10_11[2];
    bit_tree<5> slot_12_13[2];

    uint32_t decode(range_decoder& rc, uint32_t slot) {
        const uint32_t odd = slot & 1;
        switch (slot >> 1) {
            case 2: return slot_4_5[odd].decode_reverse(rc);
            case 3: return slot_6_7[odd].decode_reverse(rc);
            case 4: return slot_8_9[odd].decode_reverse(rc);
            case 5: return slot_10_11[odd].decode_reverse(rc);
            case 6: return slot_12_13[odd].decode_reverse(rc);
        }
        // decode_distance() calls this for slots 4 to 13 only. A logic_error is not caught as
        // bad_stream, so a wrong call is not mistaken for bad data.
        throw std::logic_error("no special distance tree for this slot");
    }
};

// Three ranges of length: low gives 2..9, mid 10..17, high 18..273. low and mid have a tree per
// pos_state, which stays below 16 because pb is at most 4.
struct length_decoder {
    probability choice = initial_probability;
    probability choice2 = initial_probability;
    bit_tree<3> low[16];
    bit_tree<3> mid[16];
    bit_tree<8> high;

    // The match length, 2..273.
    uint32_t decode(range_decoder& rc, uint32_t pos_state) {
        if (rc.bit(choice) == 0) return 2 + low[pos_state].decode(rc);
        if (rc.bit(choice2) == 0) return 2 + 8 + mid[pos_state].decode(rc);
        return 2 + 16 + high.decode(rc);
    }
};

struct literal_coder {
    // Three sets of 0x100: the first for plain decoding, the other two for bits decoded beside a
    // match bit of 0 or 1.
    std::array<probability, 0x300> p;
    literal_coder() { p.fill(initial_probability); }

    uint8_t decode_plain(range_decoder& rc) {
        uint32_t symbol = 1;
        while (symbol < 0x100) symbol = 2 * symbol + rc.bit(p[symbol]);
        return static_cast<uint8_t>(symbol - 0x100);
    }
    // Uses the byte at rep0 as a guess until a bit differs from it, then goes on with the plain
    // set. For match byte 0x61 and literal 0x63 the first six bits agree, the seventh differs, and
    // the last comes from the plain set.
    uint8_t decode_matched(range_decoder& rc, uint8_t match_byte) {
        uint32_t symbol = 1;
        for (int i = 7; i >= 0; i--) {
            const uint32_t match_bit = (match_byte >> i) & 1;
            const uint32_t bit = rc.bit(p[0x100 + (match_bit << 8) + symbol]);
            symbol = 2 * symbol + bit;
            if (bit != match_bit) break;
        }
        while (symbol < 0x100) symbol = 2 * symbol + rc.bit(p[symbol]);
        return static_cast<uint8_t>(symbol - 0x100);
    }
};

enum class symbol_kind { literal, match, short_rep, rep_match, end_marker };

struct decoder {
    explicit decoder(const stream_settings& s, const uint8_t* data, size_t size)
        : settings(s), rc(data, size), literal(size_t{1} << (s.lc + s.lp)) {
        for (auto& row : is_match) row.fill(initial_probability);
        for (auto& row : is_rep0_long) row.fill(initial_probability);
        is_rep.fill(initial_probability);
        is_rep_g0.fill(initial_probability);
        is_rep_g1.fill(initial_probability);
        is_rep_g2.fill(initial_probability);
    }

    const stream_settings settings;
    range_decoder rc;
    std::array<std::array<probability, 16>, 12> is_match, is_rep0_long;
    std::array<probability, 12> is_rep, is_rep_g0, is_rep_g1, is_rep_g2;
    bit_tree<6> distance_slot[4];
    special_distances special;
    bit_tree<4> align;
    length_decoder match_length, rep_length;
    std::vector<literal_coder> literal;

    // 0..6 after a literal, 7..11 after a match or rep, so `state < 7` asks whether the last
    // symbol was a literal.
    uint32_t state = 0;
    // Distances counted from 1: 1 is the last byte produced.
    uint32_t rep0 = 1, rep1 = 1, rep2 = 1, rep3 = 1;
    std::vector<uint8_t> output;

    uint32_t count() const { return static_cast<uint32_t>(output.size()); }
    uint32_t pos_state() const { return count() & ((1u << settings.pb) - 1); }
    // Callers establish the distance first; the throw marks an error in this decoder, not in the
    // stream.
    uint8_t byte_back(uint32_t distance) const {
        if (distance == 0 || distance > count()) throw std::logic_error("distance not checked");
        return output[count() - distance];
    }
    bool size_fits_room() const { return settings.kernel_size <= settings.room; }

    void put(uint8_t byte) { output.push_back(byte); }
    // A byte is about to be produced: only when it stays inside the room.
    void require_room(uint32_t bytes) const {
        // Added in 64 bits so that the sum cannot wrap.
        if (uint64_t{count()} + bytes > settings.room) throw bad_stream{};
    }

    void decode_literal() {
        const uint32_t prev = output.empty() ? 0 : output.back();
        // The low lp bits of the position, then the top lc bits of the previous byte. With lc 1
        // and lp 2, position 5 after byte 0x80 gives (1 << 1) + 1 = 3.
        const uint32_t context = ((count() & ((1u << settings.lp) - 1)) << settings.lc) + (prev >> (8 - settings.lc));
        literal_coder& coder = literal[context];
        const uint8_t byte = state < 7 ? coder.decode_plain(rc) : coder.decode_matched(rc, byte_back(rep0));
        require_room(1);
        put(byte);
        state = state < 4 ? 0 : state < 10 ? state - 3 : state - 6;
    }

    uint32_t decode_distance(uint32_t length) {
        // Lengths 2, 3 and 4 have a slot tree each; 5 and up share the fourth.
        const uint32_t length_state = length - 2 < 3 ? length - 2 : 3;
        const uint32_t slot = distance_slot[length_state].decode(rc);
        if (slot < 4) return slot;
        const uint32_t footer_bits = (slot >> 1) - 1;
        // The slot gives the top two bits and the number of bits below them. Slot 10 starts at 32
        // with four bits to come, slot 14 at 128 with six: two direct, then four from align.
        uint32_t distance = (2 | (slot & 1)) << footer_bits;
        if (slot < 14) return distance + special.decode(rc, slot);
        uint32_t direct = 0;
        for (uint32_t i = 0; i < footer_bits - 4; i++) direct = (direct << 1) | rc.direct_bit();
        return distance + (direct << 4) + align.decode_reverse(rc);
    }

    // Copies `length` bytes from rep0 back, byte by byte, within the loader's limits.
    void copy_match(uint32_t length) {
        // Once this passes, rep0 stays valid, since the output only grows. Later short reps and
        // matched literals rely on that.
        if (rep0 > count()) throw bad_stream{};
        if (size_fits_room()) {
            // Never 0, because run() asks for a symbol only while count() is below kernel_size.
            const uint32_t left = settings.kernel_size - count();
            if (length > left) length = left;
        } else {
            require_room(length);
        }
        // byte_back() counts from the new end each time, so a copy may overlap itself: after "ab",
        // distance 2 and length 5 add "ababa".
        for (uint32_t i = 0; i < length; i++) put(byte_back(rep0));
    }

    // One symbol; false at an end marker.
    bool decode_symbol() {
        const uint32_t ps = pos_state();
        if (rc.bit(is_match[state][ps]) == 0) {
            decode_literal();
            return true;
        }
        uint32_t length;
        if (rc.bit(is_rep[state]) == 0) {
            // A new match: length, then distance.
            length = match_length.decode(rc, ps);
            const uint32_t distance = decode_distance(length);
            state = state < 7 ? 7 : 10;
            // Leaves before the reps move; the length decoded with the marker is not used.
            if (distance == end_marker_distance) return false;
            rep3 = rep2;
            rep2 = rep1;
            rep1 = rep0;
            rep0 = distance + 1;
        } else {
            if (rc.bit(is_rep_g0[state]) == 0) {
                // A 1 here falls through to the length below with rep0 unchanged.
                if (rc.bit(is_rep0_long[state][ps]) == 0) {
                    // Short rep: one byte from rep0.
                    if (count() == 0) throw bad_stream{};
                    require_room(1);
                    put(byte_back(rep0));
                    state = state < 7 ? 9 : 11;
                    return true;
                }
            } else {
                // Moves the chosen distance to the front and the ones before it back by one: from
                // 1, 2, 3, 4, choosing rep2 gives 3, 1, 2, 4.
                uint32_t distance;
                if (rc.bit(is_rep_g1[state]) == 0) {
                    distance = rep1;
                } else {
                    if (rc.bit(is_rep_g2[state]) == 0) {
                        distance = rep2;
                    } else {
                        distance = rep3;
                        rep3 = rep2;
                    }
                    rep2 = rep1;
                }
                rep1 = rep0;
                rep0 = distance;
            }
            length = rep_length.decode(rc, ps);
            state = state < 7 ? 8 : 11;
        }
        copy_match(length);
        return true;
    }

    void run() {
        while (count() < settings.kernel_size)
            if (!decode_symbol()) break;
        // Also tested after an end marker. With kernel_size 0 no bit has been read, the range is
        // still full and no byte is owed.
        if (!rc.final_byte_present()) throw bad_stream{};
    }
};

}  // namespace

result decode(const stream_settings& settings, const uint8_t* data, size_t size) {
    // Larger values would make the shift by 8 - lc wrap or index past the 16 position states.
    if (settings.lc > 8 || settings.lp > 4 || settings.pb > 4) throw std::invalid_argument("lc, lp or pb out of range");
    try {
        // Built outside the inner try, so that its output is still there to be moved out when a
        // symbol fails.
        decoder d(settings, data, size);
        try {
            d.run();
        } catch (const bad_stream&) {
            return {outcome::data_error, std::move(d.output)};
        }
        return {outcome::success, std::move(d.output)};
    } catch (const bad_stream&) {
        return {outcome::data_error, {}};  // fewer than five start bytes
    }
}

stream_result decode_stream(const uint8_t* stream, size_t size, uint32_t room) {
    if (size < lzma_header::size) throw std::invalid_argument("a stream holds a whole header");
    const uint32_t properties = stream[lzma_header::properties_offset];
    const uint32_t kernel_size = lzma_header::declared_size_low(stream);
    // Refused before the split; the size from the header is still reported.
    if (properties >= lzma_header::properties_limit)
        return {{0, 0, 0, kernel_size, room}, {outcome::bad_properties, {}}};
    const lzma_header::coder_bits bits = lzma_header::split_properties(properties);
    const stream_settings settings = {bits.lc, bits.lp, bits.pb, kernel_size, room};
    return {settings, decode(settings, stream + lzma_header::size, size - lzma_header::size)};
}

}  // namespace reference_lzma
