/*
 * Turns the symbols a test picks into LZMA range-coded bytes and keeps, beside them, the output
 * those symbols stand for. A symbol's bits are coded first and output_ grows after them, because
 * state_ and pos_state() select the counters and must still describe the moment before the symbol,
 * as they do in the decoder. The bits go through bit() or direct_bits(), which narrow low_ and
 * range_, and normalize() hands settled bytes to shift_low(). One object codes one stream, closed
 * by a single finish().
 */
#include "tests/decoder/lzma_test_encoder.h"

#include "decompress/lzma_decoder.h"
#include "decompress/lzma_header.h"
#include "decompress/lzma_model.h"

#include <algorithm>
#include <cstddef>

using namespace lzma;

lzma_test_encoder::lzma_test_encoder(uint32_t lc, uint32_t lp, uint32_t pb)
    : lc_(lc), lp_(lp), pb_(pb), probs_(lzma_workspace_counters(lc, lp), bit_model_initial) {}

// Moves the top byte of low_ towards bytes_. A 0xFF byte is only counted in cache_size_, since a
// later carry could still ripple through it. With cache_ 0x12, two 0xFF bytes waiting and a carry,
// 0x13 0x00 0x00 is written.
void lzma_test_encoder::shift_low() {
    // A carry out of low's 32 bits still has to reach the bytes held back in the cache.
    if (static_cast<uint32_t>(low_) < 0xFF000000u || (low_ >> 32) != 0) {
        uint8_t carry = static_cast<uint8_t>(low_ >> 32);
        uint8_t held = cache_;
        do {
            bytes_.push_back(static_cast<uint8_t>(held + carry));
            held = 0xFF;
        } while (--cache_size_ != 0);
        cache_ = static_cast<uint8_t>(low_ >> 24);
    }
    cache_size_++;
    low_ = (low_ & 0x00FFFFFFu) << 8;
}

void lzma_test_encoder::normalize() {
    // Taken before the loop, which brings the range back to range_top or more and so hides the
    // answer.
    last_bit_left_range_low_ = range_ < range_top;
    while (range_ < range_top) {
        range_ <<= 8;
        shift_low();
    }
}

void lzma_test_encoder::bit(uint32_t counter, uint32_t value) {
    // at() throws on a counter outside the workspace, so a wrong index stops the test instead of
    // corrupting memory.
    uint32_t& p = probs_.at(counter);
    uint32_t bound = (range_ >> bit_model_bits) * p;
    if (value == 0) {
        range_ = bound;
        // Must match the decoder's update step for step, or all later bounds differ. With LZMA's
        // total of 2048 and shift of 5, 1024 becomes 1056 after a 0 and 992 after a 1.
        p += (bit_model_total - p) >> move_bits;
    } else {
        low_ += bound;
        range_ -= bound;
        p -= p >> move_bits;
    }
    normalize();
}

void lzma_test_encoder::direct_bits(uint32_t value, uint32_t count) {
    while (count-- != 0) {
        range_ >>= 1;
        if ((value >> count) & 1) low_ += range_;
        normalize();
    }
}

// Codes the highest bit first, with the bits so far behind a leading 1 as the index. Value 5 in 3
// bits uses base + 1, + 3 and + 6.
void lzma_test_encoder::tree(uint32_t base, uint32_t bits, uint32_t value) {
    uint32_t node = 1;
    while (bits-- != 0) {
        uint32_t b = (value >> bits) & 1;
        bit(base + node, b);
        node = (node << 1) | b;
    }
}

// The same walk with the lowest bit first: value 6 in 3 bits uses base + 1, + 2 and + 5.
void lzma_test_encoder::reverse_tree(uint32_t base, uint32_t bits, uint32_t value) {
    uint32_t node = 1;
    for (uint32_t i = 0; i < bits; i++) {
        uint32_t b = (value >> i) & 1;
        bit(base + node, b);
        node = (node << 1) | b;
    }
}

uint32_t lzma_test_encoder::pos_state() const {
    return static_cast<uint32_t>(output_.size()) & ((1u << pb_) - 1);
}

// Must run before copy(), because pos_state() reads the size of output_. A len below match_len_min
// would wrap to a huge value.
void lzma_test_encoder::length(uint32_t coder, uint32_t len) {
    uint32_t l = len - match_len_min;
    if (l < len_low_symbols) {
        bit(coder + len_choice, 0);
        tree(coder + len_low + (pos_state() << len_low_bits), len_low_bits, l);
    } else if (l < len_low_symbols + len_mid_symbols) {
        bit(coder + len_choice, 1);
        bit(coder + len_choice2, 0);
        tree(coder + len_mid + (pos_state() << len_mid_bits), len_mid_bits, l - len_low_symbols);
    } else {
        bit(coder + len_choice, 1);
        bit(coder + len_choice2, 1);
        tree(coder + len_high, len_high_bits, l - len_low_symbols - len_mid_symbols);
    }
}

void lzma_test_encoder::copy(uint32_t distance, uint32_t len) {
    // One byte at a time, so a copy may read what it has just written: "ab" with distance 2 and
    // len 5 appends "ababa".
    for (uint32_t i = 0; i < len; i++) {
        size_t pos = output_.size();
        output_.push_back(distance <= pos ? output_[pos - distance] : 0);
    }
}

void lzma_test_encoder::literal(uint8_t byte) {
    uint32_t pos = static_cast<uint32_t>(output_.size());
    bit(is_match + (state_ << pos_states_bits) + pos_state(), 0);
    uint32_t prev = pos ? output_.back() : 0;
    // The low lp_ bits of the position and the high lc_ bits of the previous byte choose the
    // coder: lc 1, lp 2, position 5 and previous byte 0xC0 give 1 * 2 + 1 = 3. The lzma:: is
    // needed because the method's name hides the constant.
    uint32_t coder = lzma::literal + literal_coder_size * (((pos & ((1u << lp_) - 1)) << lc_) + (prev >> (8 - lc_)));
    uint32_t symbol = 1;
    bool matched = state_ >= first_match_state;
    uint32_t match_byte = rep_[0] <= pos ? output_[pos - rep_[0]] : 0;
    for (int i = 7; i >= 0; i--) {
        uint32_t b = (byte >> i) & 1;
        // After a match, the byte at rep_[0] steers the counters until the first differing bit.
        // For 0x43 against 0x41 that is bit 1, so only bit 0 uses the plain set.
        if (matched) {
            uint32_t match_bit = (match_byte >> i) & 1;
            bit(coder + 0x100 + (match_bit << 8) + symbol, b);
            matched = b == match_bit;
        } else {
            bit(coder + symbol, b);
        }
        symbol = (symbol << 1) | b;
    }
    output_.push_back(byte);
    // Literals lead back to state 0 in steps: 7, 4, 1, 0 after a match from a literal state.
    state_ = state_ < 4 ? 0 : state_ < 10 ? state_ - 3 : state_ - 6;
}

void lzma_test_encoder::literals(const char* text) {
    while (*text) literal(static_cast<uint8_t>(*text++));
}

void lzma_test_encoder::match(uint32_t distance, uint32_t len) {
    bit(is_match + (state_ << pos_states_bits) + pos_state(), 1);
    bit(is_rep + state_, 0);
    length(match_len, len);
    uint32_t value = distance - 1;  // 0xFFFFFFFF for the end marker
    uint32_t len_state = len - match_len_min < dist_states - 1 ? len - match_len_min : dist_states - 1;
    uint32_t slot = value;
    if (value >= dist_model_start) {
        uint32_t top = 31;
        while (!(value >> top)) top--;
        // The slot is the top bit's position and the bit below it. Value 100 has top 6 and next
        // bit 1, so slot 13, with base 96 and 4 left for the 5 footer bits.
        slot = (top << 1) | ((value >> (top - 1)) & 1);
    }
    tree(dist_slot + (len_state << dist_slot_bits), dist_slot_bits, slot);
    if (slot >= dist_model_start) {
        uint32_t footer_bits = (slot >> 1) - 1;
        uint32_t base = (2 | (slot & 1)) << footer_bits;
        uint32_t reduced = value - base;
        if (slot < dist_model_end) {
            // The minus 1 offsets the tree's first node being 1, which packs the small trees:
            // slots 4, 5 and 6 start at dist_special + 0, + 1 and + 2.
            reverse_tree(dist_special + base - slot - 1, footer_bits, reduced);
        } else {
            direct_bits(reduced >> align_bits, footer_bits - align_bits);
            reverse_tree(align, align_bits, reduced & ((1u << align_bits) - 1));
        }
    }
    rep_[3] = rep_[2];
    rep_[2] = rep_[1];
    rep_[1] = rep_[0];
    rep_[0] = distance;
    state_ = state_ < first_match_state ? 7 : 10;
    if (distance != 0) copy(distance, len);
}

void lzma_test_encoder::end_marker() { match(0, match_len_min); }

void lzma_test_encoder::rep_match(uint32_t index, uint32_t len) {
    bit(is_match + (state_ << pos_states_bits) + pos_state(), 1);
    bit(is_rep + state_, 1);
    if (index == 0) {
        bit(is_rep_g0 + state_, 0);
        bit(is_rep0_long + (state_ << pos_states_bits) + pos_state(), 1);
    } else {
        bit(is_rep_g0 + state_, 1);
        if (index == 1) {
            bit(is_rep_g1 + state_, 0);
        } else {
            bit(is_rep_g1 + state_, 1);
            bit(is_rep_g2 + state_, index == 3);
        }
        uint32_t distance = rep_[index];
        // Moves the chosen distance to the front and keeps the order of the rest: {5, 9, 7, 3}
        // with index 2 becomes {7, 5, 9, 3}.
        for (uint32_t i = index; i > 0; i--) rep_[i] = rep_[i - 1];
        rep_[0] = distance;
    }
    length(rep_len, len);
    state_ = state_ < first_match_state ? 8 : 11;
    copy(rep_[0], len);
}

void lzma_test_encoder::short_rep() {
    bit(is_match + (state_ << pos_states_bits) + pos_state(), 1);
    bit(is_rep + state_, 1);
    bit(is_rep_g0 + state_, 0);
    bit(is_rep0_long + (state_ << pos_states_bits) + pos_state(), 0);
    state_ = state_ < first_match_state ? 9 : 11;
    copy(rep_[0], 1);
}

std::vector<uint8_t> lzma_test_encoder::finish() {
    // Pushes out the cached byte and what is left in low_; a second call would append further
    // bytes.
    for (uint32_t i = 0; i < range_start_bytes; i++) shift_low();
    return bytes_;
}

std::vector<uint8_t> lzma_file(uint32_t lc, uint32_t lp, uint32_t pb, uint64_t size,
                               const std::vector<uint8_t>& data, uint32_t dict_size) {
    std::vector<uint8_t> file(lzma_header::size + data.size());
    lzma_header::write_header(file.data(), lzma_header::properties_byte(lc, lp, pb), dict_size, size);
    std::copy(data.begin(), data.end(), file.begin() + lzma_header::size);
    return file;
}
