// LZMA decoding of the payload into the load area. The output is the dictionary: every
// match and every matched byte is read back from bytes this call has already written.
//
// Contract: reads only [job.in, job.in_end); writes only the counters of the workspace and
// [job.out, job.out + min(kernel_size, out_limit)); reads output only at or after job.out
// and below the output count. Makes no call while it runs and keeps no state past return.
//
// One form of the code for every build: the board's loader, the host tests, the fuzzer and
// the tools all run the same loops. They are shaped for the board's in-order core, where
// every instruction counts and a plain branch is cheaper than a branch-free select.

#include "decompress/lzma_decoder.h"

#include "decompress/lzma_model.h"

namespace {

using namespace lzma;

// ---- The state machine: 0..6 after a literal, 7..11 after a match, rep or short rep ----
constexpr uint32_t state_after_literal(uint32_t state) {
    return state < 4 ? 0 : state < 10 ? state - 3 : state - 6;
}
constexpr uint32_t state_after_match(uint32_t state) { return state < first_match_state ? 7 : 10; }
constexpr uint32_t state_after_rep(uint32_t state) { return state < first_match_state ? 8 : 11; }
constexpr uint32_t state_after_short_rep(uint32_t state) { return state < first_match_state ? 9 : 11; }

// The format's transition tables, row by row, against the functions above.
constexpr bool state_machine_is_the_formats() {
    constexpr uint32_t after_literal[states] = {0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 4, 5};
    constexpr uint32_t after_match[states] = {7, 7, 7, 7, 7, 7, 7, 10, 10, 10, 10, 10};
    constexpr uint32_t after_rep[states] = {8, 8, 8, 8, 8, 8, 8, 11, 11, 11, 11, 11};
    constexpr uint32_t after_short_rep[states] = {9, 9, 9, 9, 9, 9, 9, 11, 11, 11, 11, 11};
    for (uint32_t s = 0; s < states; s++) {
        if (state_after_literal(s) != after_literal[s] || state_after_match(s) != after_match[s] ||
            state_after_rep(s) != after_rep[s] || state_after_short_rep(s) != after_short_rep[s])
            return false;
    }
    return true;
}
static_assert(state_machine_is_the_formats(), "state transitions");

// ---- Counter updates (11-bit probabilities, adaptation shift 5) ----
// After a 0: p + (2048 - p) / 32, computed as p - ((p - 2017) >> 5) with a signed shift,
// which is the same counter with an immediate operand in place of a register kept for 2048.
constexpr uint32_t adapt_zero_offset = bit_model_total - ((1u << move_bits) - 1);  // 2017
constexpr uint32_t prob_after_zero(uint32_t p) {
    return p - static_cast<uint32_t>(static_cast<int32_t>(p - adapt_zero_offset) >> move_bits);
}
constexpr uint32_t prob_after_one(uint32_t p) { return p - (p >> move_bits); }

constexpr bool zero_update_is_the_formats() {
    for (uint32_t p = 1; p < bit_model_total; p++) {
        if (prob_after_zero(p) != p + ((bit_model_total - p) >> move_bits)) return false;
    }
    return true;
}
static_assert(zero_update_is_the_formats(), "update after a 0");

// The match copy moves 4-byte words on every build, so that the host runs the board's copy.
using copy_word = uint32_t;
// Loads and stores at any alignment, without a library call (lwl/lwr and swl/swr on MIPS).
struct __attribute__((packed, may_alias)) unaligned_word {
    copy_word value;
};

}  // namespace

#define LZMA_UNLIKELY(condition) __builtin_expect(!!(condition), 0)

// ---- The range decoder ----
// Macros, not functions: they update range, code and the input position in place, and
// the normalisation, which every bit opens with, leaves by `goto data_error` on exhausted
// input, a jump no function could take. Each bit normalises first, so that after the last
// symbol at most one normalisation is left pending (the final test at the end).

// range < range_top, tested as range's top byte being zero.
#define LZMA_NORMALIZE()                                    \
    do {                                                    \
        if (LZMA_UNLIKELY((range >> range_top_bits) == 0)) { \
            if (in == in_end) goto data_error;              \
            range <<= 8;                                    \
            code = (code << 8) | *in++;                     \
        }                                                   \
    } while (0)

// Opens an adaptive bit on counter *prob; `code < bound` then means the bit is 0, and
// exactly one of LZMA_BIT_ZERO and LZMA_BIT_ONE must follow. The counter is loaded before
// the normalisation, which does not touch it: on the board the load then fills the
// branch delay slot instead of a nop.
#define LZMA_BIT_BOUND(prob)                                 \
    do {                                                     \
        prob_value = *(prob);                                \
        LZMA_NORMALIZE();                                    \
        bound = (range >> bit_model_bits) * prob_value;      \
    } while (0)

#define LZMA_BIT_ZERO(prob)                     \
    do {                                        \
        range = bound;                          \
        *(prob) = prob_after_zero(prob_value);  \
    } while (0)

#define LZMA_BIT_ONE(prob)                      \
    do {                                        \
        range -= bound;                         \
        code -= bound;                          \
        *(prob) = prob_after_one(prob_value);   \
    } while (0)

// One level of a bit tree whose node n has the children 2n and 2n + 1. `node` points at
// the counter of node n, so the step is a move away from the root by n (+ the bit): no
// index has to be turned into an address on every bit.
#define LZMA_TREE_STEP(tree, node)         \
    do {                                   \
        LZMA_BIT_BOUND(node);              \
        if (code < bound) {                \
            LZMA_BIT_ZERO(node);           \
            node += node - (tree);         \
        } else {                           \
            LZMA_BIT_ONE(node);            \
            node += node - (tree) + 1;     \
        }                                  \
    } while (0)

// A whole tree of `levels` bits, most significant first; `symbol` gets the bits. Two
// bits a turn, so `levels` must be even.
#define LZMA_TREE(tree, levels, symbol)                                        \
    do {                                                                       \
        static_assert((levels) % 2 == 0, "a tree walked two bits a turn");    \
        uint32_t* const tree_ = (tree);                                        \
        uint32_t* const leaves_ = tree_ + (1u << (levels));                    \
        uint32_t* node_ = tree_ + 1;                                           \
        do {                                                                   \
            LZMA_TREE_STEP(tree_, node_);                                      \
            LZMA_TREE_STEP(tree_, node_);                                      \
        } while (node_ < leaves_);                                             \
        symbol = static_cast<uint32_t>(node_ - leaves_);                       \
    } while (0)

// One bit of a matched literal, on the counter of the matched tree its match bit selects;
// at the first bit that differs from the match byte, goes to `differ`. The match byte is
// kept shifted so that its next bit, masked, is at once the byte offset of the selected
// matched tree from the first one.
#define LZMA_MATCHED_STEP(differ)                                                           \
    do {                                                                                    \
        const uint32_t match_bit = match_byte & literal_tree_bytes;                        \
        match_byte <<= 1;                                                                   \
        prob = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(node + literal_tree_size) + \
                                           match_bit);                                      \
        LZMA_BIT_BOUND(prob);                                                               \
        if (code < bound) {                                                                 \
            LZMA_BIT_ZERO(prob);                                                            \
            node += node - coder;                                                           \
            if (match_bit) goto differ;                                                     \
        } else {                                                                            \
            LZMA_BIT_ONE(prob);                                                             \
            node += node - coder + 1;                                                       \
            if (!match_bit) goto differ;                                                    \
        }                                                                                   \
    } while (0)

extern "C" lzma_outcome lzma_decode(const lzma_decode_job& job) {
    uint32_t* const probs = job.workspace;
    const uint8_t* in = job.in;
    const uint8_t* const in_end = job.in_end;
    uint8_t* const out = job.out;
    // Nothing is ever written at or past `stop`. When the declared size does not fit the
    // room, the stream may still end early with a marker, but a byte at the room's end is
    // an error: a cut-off kernel must not look like a good one.
    const uint32_t kernel_size = job.kernel_size;
    const bool cut_is_error = kernel_size > job.out_limit;
    uint8_t* const stop = out + (cut_is_error ? job.out_limit : kernel_size);
    uint8_t* dst = out;  // the next output byte; dst - out is the output count

    // A literal's coder is chosen by the low lp bits of its position above the high lc bits
    // of the previous byte: ((position << 8 | previous byte) & mask) >> (8 - lc). The mask
    // here also drops the low 8 - lc bits, so that one multiplication by the coder size
    // shifted right by 8 - lc gives the coder's offset in bytes.
    uint8_t* const literal_coders = reinterpret_cast<uint8_t*>(probs + literal);
    const uint32_t literal_mask = (((1u << job.lp) - 1) << 8 | 0xFF) & (0xFFFFFFFFu << (8 - job.lc));
    const uint32_t literal_scale = (literal_coder_size * sizeof(uint32_t)) >> (8 - job.lc);
    const uint32_t pos_mask = (1u << job.pb) - 1;

    uint32_t range = 0xFFFFFFFFu;
    uint32_t code = 0;
    uint32_t bound, prob_value;
    uint32_t* prob;
    uint32_t state = 0;
    // rep0 is read by every copy, short rep and matched literal; the three older distances
    // only when a match or a rep match reorders them, so they are kept in memory, which on
    // the board leaves registers for the loop's invariants.
    uint32_t rep0 = 1;
    uint32_t reps[4] = {1, 1, 1, 1};  // reps[1..3]; reps[0] is a scratch slot
    uint32_t prev_byte = 0;

    {
        const uint32_t counters = lzma_workspace_counters(job.lc, job.lp);
        for (uint32_t i = 0; i < counters; i++) probs[i] = bit_model_initial;
    }

    // The first of the five bytes falls out of code's 32 bits: whatever it is, it is dropped.
    for (uint32_t i = 0; i < range_start_bytes; i++) {
        if (in == in_end) goto data_error;
        code = (code << 8) | *in++;
    }

    // At `stop` only an end marker can follow when the room is too small; every other
    // symbol there fails below.
    while (dst != stop || cut_is_error) {
        const uint32_t count = static_cast<uint32_t>(dst - out);
        const uint32_t pos_state = count & pos_mask;
        uint32_t* len_coder;
        uint32_t len;

        // ---- is_match: a 0 for a literal, a 1 for a match or a rep of some kind ----
        prob = probs + is_match + (state << pos_states_bits) + pos_state;
        LZMA_BIT_BOUND(prob);
        if (code < bound) {
            LZMA_BIT_ZERO(prob);
            if (dst == stop) goto data_error;
            uint32_t* const coder = reinterpret_cast<uint32_t*>(
                literal_coders + ((count << 8 | prev_byte) & literal_mask) * literal_scale);
            uint32_t* const leaves = coder + literal_tree_size;
            uint32_t* node = coder + 1;
            // The next state is set here, where each path knows which half it is in.
            if (LZMA_UNLIKELY(state >= first_match_state)) goto matched_literal;
            state = state_after_literal(state);

            // ---- literal: eight bits down the coder's plain tree, two a turn ----
        literal_even:
            do {
                LZMA_TREE_STEP(coder, node);
            literal_odd:
                LZMA_TREE_STEP(coder, node);
            } while (node < leaves);
        literal_done:
            prev_byte = static_cast<uint32_t>(node - leaves);
            *dst++ = static_cast<uint8_t>(prev_byte);
            continue;

            // ---- matched literal: the matched trees while the bits equal the byte at rep0 ----
        matched_literal:
            state = state_after_literal(state);
            {
                // From the first difference on, the rest of the byte is the plain tree's.
                // The match byte's bit 7 starts at the bit worth literal_tree_bytes.
                static_assert(literal_tree_bytes == 0x80u << 3, "match byte shift");
                uint32_t match_byte = static_cast<uint32_t>(*(dst - rep0)) << 3;
                // Two bits a turn, as in the plain tree. A difference after an odd number
                // of bits leaves an odd number to go, and the plain tree is entered at its
                // second step; after an even number, at its first, unless the byte is done.
                for (;;) {
                    LZMA_MATCHED_STEP(literal_odd);
                    LZMA_MATCHED_STEP(matched_differ_even);
                    if (node >= leaves) goto literal_done;
                }
            }
        matched_differ_even:
            if (node < leaves) goto literal_even;
            goto literal_done;
        }
        LZMA_BIT_ONE(prob);

        // ---- is_rep: a 0 for a match with a new distance, a 1 for one of the four reps ----
        prob = probs + is_rep + state;
        LZMA_BIT_BOUND(prob);
        if (code < bound) {
            // ---- match: a new distance follows the length; the distances age by one ----
            LZMA_BIT_ZERO(prob);
            reps[3] = reps[2];
            reps[2] = reps[1];
            reps[1] = rep0;
            len_coder = probs + match_len;
            state = state_after_match(state);
        } else {
            LZMA_BIT_ONE(prob);
            prob = probs + is_rep_g0 + state;
            LZMA_BIT_BOUND(prob);
            if (code < bound) {
                LZMA_BIT_ZERO(prob);
                prob = probs + is_rep0_long + (state << pos_states_bits) + pos_state;
                LZMA_BIT_BOUND(prob);
                if (code < bound) {
                    // ---- short rep: one byte from rep0, never at output position 0 ----
                    LZMA_BIT_ZERO(prob);
                    if (dst == out || dst == stop) goto data_error;
                    prev_byte = *(dst - rep0);
                    *dst++ = static_cast<uint8_t>(prev_byte);
                    state = state_after_short_rep(state);
                    continue;
                }
                LZMA_BIT_ONE(prob);  // rep match 0: rep0 with a length
            } else {
                // ---- rep match 1, 2 or 3: that distance moves to the front ----
                LZMA_BIT_ONE(prob);
                // A 0 on is_rep_g1 picks rep1; else a 0 on is_rep_g2 picks rep2, a 1 rep3.
                uint32_t which = 1;
                prob = probs + is_rep_g1 + state;
                for (;;) {
                    LZMA_BIT_BOUND(prob);
                    if (code < bound) {
                        LZMA_BIT_ZERO(prob);
                        break;
                    }
                    LZMA_BIT_ONE(prob);
                    if (++which == 3) break;
                    prob += is_rep_g2 - is_rep_g1;
                }
                const uint32_t distance = reps[which];
                reps[0] = rep0;
                do {
                    reps[which] = reps[which - 1];
                } while (--which != 0);
                rep0 = distance;
            }
            // ---- rep match (any of the four): its length from the rep-match coder ----
            len_coder = probs + rep_len;
            state = state_after_rep(state);
        }

        // ---- length: 2..273, a choice bit or two, then a low, middle or high tree ----
        {
            uint32_t* tree;
            uint32_t* leaves;
            prob = len_coder + len_choice;
            LZMA_BIT_BOUND(prob);
            if (code < bound) {
                LZMA_BIT_ZERO(prob);
                tree = len_coder + len_low + (pos_state << len_low_bits);
                leaves = tree + len_low_symbols;
                len = match_len_min;
            } else {
                LZMA_BIT_ONE(prob);
                prob = len_coder + len_choice2;
                LZMA_BIT_BOUND(prob);
                if (code < bound) {
                    LZMA_BIT_ZERO(prob);
                    tree = len_coder + len_mid + (pos_state << len_mid_bits);
                    leaves = tree + len_mid_symbols;
                    len = match_len_min + len_low_symbols;
                } else {
                    LZMA_BIT_ONE(prob);
                    tree = len_coder + len_high;
                    leaves = tree + (1u << len_high_bits);
                    len = match_len_min + len_low_symbols + len_mid_symbols;
                }
            }
            // The low and middle trees have 3 levels and the high one 8: one bit a turn.
            uint32_t* node = tree + 1;
            do {
                LZMA_TREE_STEP(tree, node);
            } while (node < leaves);
            len += static_cast<uint32_t>(node - leaves);
        }

        if (len_coder == probs + match_len) {
            // ---- distance slot: a 6-bit tree chosen by the length (2, 3, 4, 5 or more) ----
            const uint32_t len_state = len - match_len_min < dist_states - 1 ? len - match_len_min : dist_states - 1;
            uint32_t slot;
            LZMA_TREE(probs + dist_slot + (len_state << dist_slot_bits), dist_slot_bits, slot);
            uint32_t distance = slot;
            if (slot >= dist_model_start) {
                // Slots 4 and up: the top two bits 1x, then footer_bits more.
                const uint32_t footer_bits = (slot >> 1) - 1;
                distance = 2 | (slot & 1);
                uint32_t* reverse_tree;
                uint32_t reverse_bits;
                if (slot < dist_model_end) {
                    // Slots 4..13: all footer bits from the slot's own reverse tree.
                    distance <<= footer_bits;
                    reverse_tree = probs + dist_special + distance - slot - 1;
                    reverse_bits = footer_bits;
                } else {
                    // ---- direct bits: the middle of the distance at probability one half ----
                    // (Loops here and below are written bottom-tested: they run at least
                    // once, and the board's compiler at -Os would not rotate them.)
                    uint32_t i = footer_bits - align_bits;
                    do {
                        i--;  // first, where it fills the normalisation's delay slot
                        LZMA_NORMALIZE();
                        range >>= 1;
                        distance <<= 1;
                        if (code >= range) {
                            code -= range;
                            distance |= 1;
                        }
                    } while (i != 0);
                    // Then the low four bits from the align reverse tree.
                    distance <<= align_bits;
                    reverse_tree = probs + align;
                    reverse_bits = align_bits;
                }
                // ---- reverse tree: least significant bit first, bit i worth 1 << i ----
                uint32_t* node = reverse_tree + 1;
                const uint32_t top = 1u << reverse_bits;
                uint32_t weight = 1;
                do {
                    LZMA_BIT_BOUND(node);
                    if (code < bound) {
                        LZMA_BIT_ZERO(node);
                        node += node - reverse_tree;
                    } else {
                        LZMA_BIT_ONE(node);
                        node += node - reverse_tree + 1;
                        distance += weight;
                    }
                    weight <<= 1;
                } while (weight != top);
            }
            // ---- end marker: distance 0xFFFFFFFF, whose count from 1 wraps to 0 ----
            if (distance == 0xFFFFFFFFu) break;
            rep0 = distance + 1;
        }

        // ---- copy: len bytes from rep0 back, as if byte by byte, so short distances repeat ----
        if (rep0 > count) goto data_error;
        {
            const uint32_t room = static_cast<uint32_t>(stop - dst);
            if (LZMA_UNLIKELY(len > room)) {
                if (cut_is_error) goto data_error;
                len = room;
            }
            uint8_t* const end = dst + len;
            if (rep0 >= sizeof(copy_word) && len >= sizeof(copy_word)) {
                // A word at a time: with rep0 >= 4 each source word is complete before it
                // is read, so this equals the byte-by-byte copy. The last word ends at
                // `end`; it may rewrite bytes just written (all four when len is 4), with
                // the same values.
                uint8_t* const last = end - sizeof(copy_word);
                const uint8_t* src = dst - rep0;
                do {
                    reinterpret_cast<unaligned_word*>(dst)->value =
                        reinterpret_cast<const unaligned_word*>(src)->value;
                    dst += sizeof(copy_word);
                    src += sizeof(copy_word);
                } while (dst < last);
                reinterpret_cast<unaligned_word*>(last)->value =
                    reinterpret_cast<const unaligned_word*>(last - rep0)->value;
                dst = end;
            } else {
                const uint8_t* src = dst - rep0;
                do {
                    *dst++ = *src++;
                } while (dst != end);
            }
            prev_byte = dst[-1];
        }
    }

    // ---- final normalisation test: a byte the last symbol left owing must exist, untaken ----
    if (range < range_top && in == in_end) goto data_error;
    return lzma_outcome::success;

data_error:
    return lzma_outcome::data_error;
}
