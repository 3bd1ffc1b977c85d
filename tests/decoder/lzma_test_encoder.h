// A symbol-level LZMA encoder for tests: the caller chooses every literal, match, rep,
// short rep and end marker, and gets the range-coded bytes that make the decoder see
// exactly those symbols. It checks nothing, so it can write streams that no real
// encoder would (a rep as the first symbol, a distance past the output, lc + lp = 12).
#pragma once

#include <cstdint>
#include <vector>

class lzma_test_encoder {
public:
    lzma_test_encoder(uint32_t lc, uint32_t lp, uint32_t pb);

    void literal(uint8_t byte);
    void literals(const char* text);
    // distance counted from 1 (1 = the last byte); len 2..273.
    void match(uint32_t distance, uint32_t len);
    // rep match with rep0..rep3 (index 0..3); len 2..273.
    void rep_match(uint32_t index, uint32_t len);
    void short_rep();
    void end_marker();

    // The range coder's flush: the data the decoder reads, without any header.
    std::vector<uint8_t> finish();

    // What a decoder following these symbols writes (bytes that a copy from before the
    // start would give are 0 here; such streams are errors anyway).
    const std::vector<uint8_t>& output() const { return output_; }
    // True when the last bit encoded left the range below 2^24: a decoder that
    // normalises before each bit still owes one byte after the last symbol.
    bool last_bit_left_range_low() const { return last_bit_left_range_low_; }

private:
    void bit(uint32_t counter, uint32_t value);
    void direct_bits(uint32_t value, uint32_t count);
    void tree(uint32_t base, uint32_t bits, uint32_t value);
    void reverse_tree(uint32_t base, uint32_t bits, uint32_t value);
    void length(uint32_t coder, uint32_t len);
    void normalize();
    void shift_low();
    void copy(uint32_t distance, uint32_t len);
    uint32_t pos_state() const;

    uint32_t lc_, lp_, pb_;
    std::vector<uint32_t> probs_;
    uint64_t low_ = 0;
    uint32_t range_ = 0xFFFFFFFFu;
    uint8_t cache_ = 0;
    uint64_t cache_size_ = 1;
    bool last_bit_left_range_low_ = false;
    std::vector<uint8_t> bytes_;

    uint32_t state_ = 0;
    uint32_t rep_[4] = {1, 1, 1, 1};
    std::vector<uint8_t> output_;
};

// A 13-byte .lzma header followed by `data`.
std::vector<uint8_t> lzma_file(uint32_t lc, uint32_t lp, uint32_t pb, uint64_t size,
                               const std::vector<uint8_t>& data, uint32_t dict_size = 1u << 23);
