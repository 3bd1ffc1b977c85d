// LZMA decoding of the payload into the load area. The output is the dictionary: every
// match and every matched byte is read back from bytes this call has already written.
//
// Contract: reads only [job.in, job.in_end); writes only the counters of the workspace and
// [job.out, job.out + min(kernel_size, out_limit)); reads output only at or after job.out
// and below the output count. Makes no call while it runs and keeps no state past return.

#include "decompress/lzma_decoder.h"

#include "decompress/lzma_model.h"

// The board's form of the hot loops (branches: every instruction counts on the in-order
// core) or the host's (branch-free: mispredictions cost more than instructions). The host
// tests build the board's form too, so the code that runs on the board is tested there.
#if defined(__mips__) || defined(TARNISK_DECODER_BOARD_FORM)
#define LZMA_BOARD_FORM 1
#else
#define LZMA_BOARD_FORM 0
#endif
// x86-64 hosts select with conditional moves; others, and the tests of the portable form,
// with masks.
#if defined(__x86_64__) && !defined(TARNISK_DECODER_PORTABLE_SELECT)
#define LZMA_CMOV_SELECT 1
#else
#define LZMA_CMOV_SELECT 0
#endif

#define LZMA_UNLIKELY(condition) __builtin_expect(!!(condition), 0)

// The range decoder, open-coded so that range, code and the input position stay in
// registers. Each bit normalises first, so that after the last symbol at most one
// normalisation is left pending (the final test below).
#define LZMA_NORMALIZE()                                  \
    if (LZMA_UNLIKELY((range >> 24) == 0)) {       \
        if (in == in_end) goto data_error;                \
        range <<= 8;                                      \
        code = (code << 8) | *in++;                       \
    }

// Opens an adaptive bit on counter *prob; `code < bound` then means the bit is 0, and
// exactly one of the two updates below must follow.
// The counter is loaded before the normalisation, which does not touch it: on the board
// the load then fills the branch delay slot instead of a nop.
#define LZMA_BIT_BOUND(prob)                              \
    prob_value = *(prob);                                 \
    LZMA_NORMALIZE();                                     \
    bound = (range >> lzma::bit_model_bits) * prob_value

// p + (2048 - p) / 32 written as p - ((p - 2017) >> 5), shifted as a signed value: the
// same counter, but with an immediate operand instead of a register kept for 2048.
#define LZMA_BIT_ZERO(prob)                               \
    range = bound;                                        \
    *(prob) = prob_value - static_cast<uint32_t>(         \
        static_cast<int32_t>(prob_value - lzma::adapt_zero_offset) >> lzma::move_bits)

#define LZMA_BIT_ONE(prob)                                \
    range -= bound;                                       \
    code -= bound;                                        \
    *(prob) = prob_value - (prob_value >> lzma::move_bits)

// One level of a bit tree whose node n has the children 2n and 2n + 1. `node` points at
// the counter of node n, so the step is a move away from the root by n (+ the bit): no
// index has to be turned into an address on every bit.
#define LZMA_TREE_STEP(tree, node)                        \
    LZMA_BIT_BOUND(node);                                 \
    if (code < bound) {                                   \
        LZMA_BIT_ZERO(node);                              \
        node += node - (tree);                            \
    } else {                                              \
        LZMA_BIT_ONE(node);                               \
        node += node - (tree) + 1;                        \
    }

// Tree bits on the host. On an out-of-order core, literal, length and slot bits are the
// least predictable branches of the decoder and a branch-free form pays; on the board's
// in-order core every instruction counts and the plain branch is shorter.
#if !LZMA_BOARD_FORM
// One bit on the counter at `prob`, whose value `p` is already loaded, into `bit` (0 or 1),
// with no branch but the normalisation's; `mask` is then all ones for a 1. Written with
// masks, as the compiler turns a chain of selects back into branches.
#define LZMA_HOST_BIT(prob, p, bit, mask)                                                \
    LZMA_NORMALIZE();                                                                    \
    bound = (range >> lzma::bit_model_bits) * (p);                                       \
    const uint32_t bit = code >= bound;                                                  \
    const uint32_t mask = 0u - bit;                                                      \
    range = (bound & ~mask) | ((range - bound) & mask);                                  \
    code -= bound & mask;                                                                \
    /* p - ((p - k) >> 5), arithmetic shift: k = 0 gives p - p / 32 (bit 1), and   */   \
    /* k = 2048 - 31 gives p + (2048 - p) / 32 (bit 0), both rounded as the format. */  \
    *(prob) = (p) - static_cast<uint32_t>(                                               \
        static_cast<int32_t>((p) - (lzma::adapt_zero_offset & ~mask)) >> lzma::move_bits)

// Picks `one` where `mask` is all ones, else `zero`.
#define LZMA_SELECT(mask, zero, one) ((zero) ^ (((zero) ^ (one)) & (mask)))

// A tree bit whose two children's counters are already loaded: the bit is decoded and the
// next counter selected. On x86-64 the selects are conditional moves, which the compiler
// will not emit for this pattern: each takes one cycle on the chain from one bit's
// multiplication to the next, where masks take three.
#if LZMA_CMOV_SELECT
#define LZMA_HOST_TREE_BIT(prob, p, zero, one, bit)                                      \
    LZMA_NORMALIZE();                                                                    \
    bound = (range >> lzma::bit_model_bits) * (p);                                       \
    const uint32_t bit = code >= bound;                                                  \
    {                                                                                    \
        uint32_t range_ = range - bound, code_ = code - bound;                           \
        uint32_t p_new_ = (p) - ((p) >> lzma::move_bits);                                \
        const uint32_t p_zero_ = (p) + ((lzma::bit_model_total - (p)) >> lzma::move_bits); \
        uint32_t next_ = (one);                                                          \
        __asm__("cmpl %[b], %[c]\n\t"                                                     \
                "cmovbl %[b], %[r]\n\t"                                                   \
                "cmovbl %[c], %[c1]\n\t"                                                  \
                "cmovbl %[p0], %[p1]\n\t"                                                 \
                "cmovbl %[z], %[n]"                                                      \
                : [r] "+&r"(range_), [c1] "+&r"(code_), [p1] "+&r"(p_new_), [n] "+&r"(next_) \
                : [b] "r"(bound), [c] "r"(code), [p0] "r"(p_zero_), [z] "r"(zero)         \
                : "cc");                                                                 \
        range = range_;                                                                  \
        code = code_;                                                                    \
        *(prob) = p_new_;                                                                \
        p = next_;                                                                       \
    }
#else
#define LZMA_HOST_TREE_BIT(prob, p, zero, one, bit)                                      \
    LZMA_HOST_BIT(prob, p, bit, bit##_mask_);                                            \
    p = LZMA_SELECT(bit##_mask_, zero, one)
#endif

// A tree of `levels` bits by node index. Both children's counters are loaded before the
// bit is known, so that the next multiplication waits for a select and not for a load;
// the last level has no children in the tree and loads none.
#define LZMA_HOST_TREE(tree, levels, symbol)                                             \
    {                                                                                    \
        uint32_t* const tree_ = (tree);                                                  \
        uintptr_t node_ = 1;                                                             \
        uint32_t p_ = tree_[1];                                                          \
        for (uint32_t i_ = 1; i_ < (levels); i_++) {                                     \
            const uint32_t zero_ = tree_[2 * node_], one_ = tree_[2 * node_ + 1];       \
            LZMA_HOST_TREE_BIT(tree_ + node_, p_, zero_, one_, bit_);                    \
            node_ = 2 * node_ + bit_;                                                    \
        }                                                                                \
        LZMA_HOST_BIT(tree_ + node_, p_, last_, last_mask_);                             \
        symbol = static_cast<uint32_t>(2 * node_ + last_ - (uintptr_t{1} << (levels)));  \
    }
#endif

// One bit of a matched literal, on the counter its match bit selects; at the first bit
// that differs from the match byte, goes to `differ`.
#define LZMA_MATCHED_STEP(differ)                                                            \
    {                                                                                        \
        const uint32_t match_bit = match_byte & 0x400;                                       \
        match_byte <<= 1;                                                                    \
        prob = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(node + 0x100) + match_bit); \
        LZMA_BIT_BOUND(prob);                                                                \
        if (code < bound) {                                                                  \
            LZMA_BIT_ZERO(prob);                                                             \
            node += node - coder;                                                            \
            if (match_bit) goto differ;                                                      \
        } else {                                                                             \
            LZMA_BIT_ONE(prob);                                                              \
            node += node - coder + 1;                                                        \
            if (!match_bit) goto differ;                                                     \
        }                                                                                    \
    }

// A whole tree of `levels` bits, most significant first; `symbol` gets the bits. On the
// board, two bits a turn, so `levels` must be even.
#if LZMA_BOARD_FORM
#define LZMA_TREE(tree, levels, symbol)                   \
    {                                                     \
        static_assert((levels) % 2 == 0, "a tree walked two bits a turn"); \
        uint32_t* const tree_ = (tree);                   \
        uint32_t* const leaves_ = tree_ + (1u << (levels)); \
        uint32_t* node_ = tree_ + 1;                      \
        do {                                              \
            LZMA_TREE_STEP(tree_, node_);                 \
            LZMA_TREE_STEP(tree_, node_);                 \
        } while (node_ < leaves_);                        \
        symbol = static_cast<uint32_t>(node_ - leaves_);  \
    }
#else
#define LZMA_TREE(tree, levels, symbol) LZMA_HOST_TREE(tree, levels, symbol)
#endif

namespace {
using machine_word = uintptr_t;
// Loads and stores at any alignment, without a library call (lwl/lwr and swl/swr on MIPS).
struct __attribute__((packed, may_alias)) unaligned_word {
    machine_word value;
};
}  // namespace

extern "C" lzma_outcome lzma_decode(const lzma_decode_job& job) {
    using namespace lzma;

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
    // rep0 is used by every match and matched literal; the three older distances only by
    // matches, and they live in memory, which leaves registers for the loop's invariants.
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

        prob = probs + is_match + (state << pos_states_bits) + pos_state;
        LZMA_BIT_BOUND(prob);
        if (code < bound) {
            // ---- literal: eight bits down the coder's tree, from its node 1 ----
            LZMA_BIT_ZERO(prob);
            if (dst == stop) goto data_error;
            uint32_t* const coder = reinterpret_cast<uint32_t*>(
                literal_coders + ((count << 8 | prev_byte) & literal_mask) * literal_scale);
#if LZMA_BOARD_FORM
            uint32_t* const leaves = coder + 0x100;
            uint32_t* node = coder + 1;
            // The next state is set here, where each path knows which half it is in.
            if (LZMA_UNLIKELY(state >= first_match_state)) goto matched_literal;
            state = state < 4 ? 0 : state - 3;
            // Two bits a turn: one test of the end for every two.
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

        matched_literal:
            state = state < 10 ? state - 3 : state - 6;
            {
                // Matched literal: while the bits equal those of the byte at rep0, each
                // bit has its counters in the group the match bit selects (0x100 + 0x100 *
                // bit); from the first difference on, the plain tree. The match byte is
                // kept three bits up, where its top bit is already the byte offset of the
                // second group (0x100 counters).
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
#else
            if (state < first_match_state) {
                state = state < 4 ? 0 : state - 3;
            } else {
                state = state < 10 ? state - 3 : state - 6;
                // Matched literal: while the bits equal those of the byte at rep0, each
                // bit has its counters in the group the match bit selects (0x100 + 0x100 *
                // bit); from the first difference on, the plain tree.
                // Branch-free, all eight bits: `matching` is 0x100 while the bits agree
                // and 0 from the first difference on, so that the counter's offset
                // from the node (0x100 + match bit, or nothing) needs no test. As in a
                // plain tree, both possible next counters are loaded before the bit is
                // known, except after the last bit.
                uint32_t match_byte = static_cast<uint32_t>(*(dst - rep0)) << 1;
                uintptr_t matching = 0x100;
                uintptr_t match_bit = match_byte & 0x100;
                uintptr_t index = 1;
                prob = coder + 0x100 + match_bit + 1;
                uint32_t p = *prob;
#pragma GCC unroll 8
                for (uint32_t i = 1; i < 8; i++) {
                    match_byte <<= 1;
                    const uintptr_t next_match_bit = match_byte & 0x100;
                    // After a 0, matching survives where the match bit is 0; after a 1,
                    // where it is 1.
                    const uintptr_t matching_0 = matching & ~match_bit;
                    const uintptr_t matching_1 = matching & match_bit;
                    uint32_t* const prob_0 = coder + 2 * index + matching_0 + (next_match_bit & matching_0);
                    uint32_t* const prob_1 = coder + 2 * index + 1 + matching_1 + (next_match_bit & matching_1);
                    const uint32_t p_0 = *prob_0, p_1 = *prob_1;
                    LZMA_HOST_TREE_BIT(prob, p, p_0, p_1, bit);
                    const uintptr_t wide_mask = 0 - static_cast<uintptr_t>(bit);
                    index = 2 * index + bit;
                    matching = LZMA_SELECT(wide_mask, matching_0, matching_1);
                    prob = reinterpret_cast<uint32_t*>(LZMA_SELECT(wide_mask, reinterpret_cast<uintptr_t>(prob_0),
                                                                   reinterpret_cast<uintptr_t>(prob_1)));
                    match_bit = next_match_bit;
                }
                LZMA_HOST_BIT(prob, p, last, last_mask);
                prev_byte = static_cast<uint32_t>(2 * index + last - 0x100);
                goto literal_done;
            }
            LZMA_HOST_TREE(coder, 8, prev_byte);
        literal_done:
            *dst++ = static_cast<uint8_t>(prev_byte);
            continue;
#endif
        }
        LZMA_BIT_ONE(prob);

        prob = probs + is_rep + state;
        LZMA_BIT_BOUND(prob);
        if (code < bound) {
            // ---- match: a new distance follows the length ----
            LZMA_BIT_ZERO(prob);
            reps[3] = reps[2];
            reps[2] = reps[1];
            reps[1] = rep0;
            len_coder = probs + match_len;
            state = state < first_match_state ? 7 : 10;
        } else {
            LZMA_BIT_ONE(prob);
            prob = probs + is_rep_g0 + state;
            LZMA_BIT_BOUND(prob);
            if (code < bound) {
                LZMA_BIT_ZERO(prob);
                prob = probs + is_rep0_long + (state << pos_states_bits) + pos_state;
                LZMA_BIT_BOUND(prob);
                if (code < bound) {
                    // ---- short rep: one byte from rep0 ----
                    LZMA_BIT_ZERO(prob);
                    if (dst == out || dst == stop) goto data_error;
                    prev_byte = *(dst - rep0);
                    *dst++ = static_cast<uint8_t>(prev_byte);
                    state = state < first_match_state ? 9 : 11;
                    continue;
                }
                LZMA_BIT_ONE(prob);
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
            // ---- rep match (any of the four) ----
            len_coder = probs + rep_len;
            state = state < first_match_state ? 8 : 11;
        }

        // ---- length: 2..273, from the match or the rep-match coder ----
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
#if LZMA_BOARD_FORM
            uint32_t* node = tree + 1;
            do {
                LZMA_TREE_STEP(tree, node);
            } while (node < leaves);
            len += static_cast<uint32_t>(node - leaves);
#else
            // The high tree is the only one with more than 8 leaves.
            uint32_t symbol;
            LZMA_HOST_TREE(tree, leaves - tree > len_low_symbols ? len_high_bits : len_low_bits, symbol);
            len += symbol;
#endif
        }

        if (len_coder == probs + match_len) {
            // ---- distance of a new match ----
            const uint32_t len_state = len - match_len_min < dist_states - 1 ? len - match_len_min : dist_states - 1;
            uint32_t slot;
            LZMA_TREE(probs + dist_slot + (len_state << dist_slot_bits), dist_slot_bits, slot);
            uint32_t distance = slot;
            if (slot >= dist_model_start) {
                const uint32_t footer_bits = (slot >> 1) - 1;
                distance = 2 | (slot & 1);
                uint32_t* reverse_tree;
                uint32_t reverse_bits;
                if (slot < dist_model_end) {
                    distance <<= footer_bits;
                    reverse_tree = probs + dist_special + distance - slot - 1;
                    reverse_bits = footer_bits;
                } else {
                    // Middle bits at probability one half, then the 4-bit align tree.
                    // (Loops here and below are written bottom-tested: they run at least
                    // once, and the board's compiler at -Os would not rotate them.)
                    uint32_t i = footer_bits - align_bits;
                    do {
                        i--;  // first, where it fills the normalisation's delay slot
                        LZMA_NORMALIZE();
                        range >>= 1;
#if LZMA_BOARD_FORM
                        distance <<= 1;
                        if (code >= range) {
                            code -= range;
                            distance |= 1;
                        }
#else
                        // These bits are coin flips, and the branch above would be
                        // mispredicted every other bit.
                        const uint32_t bit = code >= range;
                        code -= range & (0u - bit);
                        distance = (distance << 1) | bit;
#endif
                    } while (i != 0);
                    distance <<= align_bits;
                    reverse_tree = probs + align;
                    reverse_bits = align_bits;
                }
                // Reverse tree: least significant bit first, bit i worth 1 << i.
#if LZMA_BOARD_FORM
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
#else
                // The low distance bits are the least predictable of all: no branch.
                uintptr_t index = 1;
                uint32_t shift = 0;
                do {
                    uint32_t* const counter = reverse_tree + index;
                    const uint32_t p = *counter;
                    LZMA_HOST_BIT(counter, p, bit, bit_mask);
                    index = 2 * index + bit;
                    distance += bit << shift;
                } while (++shift != reverse_bits);
#endif
            }
            // ---- end marker: distance 0xFFFFFFFF, whose count from 1 wraps to 0 ----
            if (distance == 0xFFFFFFFFu) break;
            rep0 = distance + 1;
        }

        // ---- copy len bytes from rep0 back, byte by byte, so short distances repeat ----
        if (rep0 > count) goto data_error;
        {
            const uint32_t room = static_cast<uint32_t>(stop - dst);
            if (LZMA_UNLIKELY(len > room)) {
                if (cut_is_error) goto data_error;
                len = room;
            }
            uint8_t* const end = dst + len;
            if (rep0 >= sizeof(machine_word) && len >= sizeof(machine_word)) {
                // A word at a time: with rep0 >= 4 each source word is complete before it
                // is read, so this equals the byte-by-byte copy. The last word ends at
                // `end`, rewriting up to three bytes just written with the same values.
                uint8_t* const last = end - sizeof(machine_word);
                const uint8_t* src = dst - rep0;
                do {
                    reinterpret_cast<unaligned_word*>(dst)->value =
                        reinterpret_cast<const unaligned_word*>(src)->value;
                    dst += sizeof(machine_word);
                    src += sizeof(machine_word);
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

    // The last symbol may have left range below 2^24; its byte must then exist, though it
    // is not taken.
    if (range < range_top && in == in_end) goto data_error;
    return lzma_outcome::success;

data_error:
    return lzma_outcome::data_error;
}
