// The LZMA probability model: the range coder's constants and where each group of
// counters starts in the workspace (counter numbers, not bytes). The test encoder
// shares this layout, so that both sides agree on it by construction.
#pragma once

#include <stdint.h>

namespace lzma {

// Range coder.
constexpr uint32_t range_top_bits = 24;
constexpr uint32_t range_top = 1u << range_top_bits;  // below this, one more input byte is shifted in
constexpr uint32_t bit_model_bits = 11;
constexpr uint32_t bit_model_total = 1u << bit_model_bits;
constexpr uint32_t bit_model_initial = bit_model_total / 2;
constexpr uint32_t move_bits = 5;
constexpr uint32_t range_start_bytes = 5;

// States: 0..6 follow a literal, 7..11 a match or a rep.
constexpr uint32_t states = 12;
constexpr uint32_t first_match_state = 7;
constexpr uint32_t pos_states_bits = 4;  // pb <= 4: room for 16 position states per state

// Lengths.
constexpr uint32_t match_len_min = 2;
constexpr uint32_t len_low_bits = 3;
constexpr uint32_t len_mid_bits = 3;
constexpr uint32_t len_high_bits = 8;
constexpr uint32_t len_low_symbols = 1u << len_low_bits;
constexpr uint32_t len_mid_symbols = 1u << len_mid_bits;
constexpr uint32_t len_choice = 0;
constexpr uint32_t len_choice2 = 1;
constexpr uint32_t len_low = 2;                                // 16 trees of 8
constexpr uint32_t len_mid = len_low + (16u << len_low_bits);  // 16 trees of 8
constexpr uint32_t len_high = len_mid + (16u << len_mid_bits);  // one tree of 256
constexpr uint32_t len_coder_size = len_high + (1u << len_high_bits);

// Distances.
constexpr uint32_t dist_states = 4;  // length classes for the slot tree
constexpr uint32_t dist_slot_bits = 6;
constexpr uint32_t dist_model_start = 4;  // first slot with extra bits
constexpr uint32_t dist_model_end = 14;   // first slot with direct bits
constexpr uint32_t align_bits = 4;

// Counter groups, in workspace order.
constexpr uint32_t is_match = 0;
constexpr uint32_t is_rep = is_match + (states << pos_states_bits);
constexpr uint32_t is_rep_g0 = is_rep + states;
constexpr uint32_t is_rep_g1 = is_rep_g0 + states;
constexpr uint32_t is_rep_g2 = is_rep_g1 + states;
constexpr uint32_t is_rep0_long = is_rep_g2 + states;
constexpr uint32_t dist_slot = is_rep0_long + (states << pos_states_bits);
constexpr uint32_t dist_special = dist_slot + (dist_states << dist_slot_bits);
constexpr uint32_t align = dist_special + 114;
constexpr uint32_t match_len = align + (1u << align_bits);
constexpr uint32_t rep_len = match_len + len_coder_size;
constexpr uint32_t literal = rep_len + len_coder_size;
// A literal coder: the plain tree of 0x100 counters, then the two matched trees (match bit 0,
// match bit 1) of 0x100 each.
constexpr uint32_t literal_tree_size = 0x100;
constexpr uint32_t literal_tree_bytes = literal_tree_size * sizeof(uint32_t);
constexpr uint32_t literal_coder_size = 3 * literal_tree_size;

static_assert(is_rep == 192 && is_rep0_long == 240 && dist_slot == 432, "counter layout");
static_assert(dist_special == 688 && align == 802 && match_len == 818, "counter layout");
static_assert(rep_len == 1332 && literal == 1846 && len_coder_size == 514, "counter layout");
static_assert(literal_coder_size == 0x300, "counter layout");

}  // namespace lzma

// Counters the probability model needs for these literal bits: every fixed group, then one
// literal coder per literal context.
constexpr uint32_t lzma_workspace_counters(uint32_t lc, uint32_t lp) {
    return lzma::literal + (lzma::literal_coder_size << (lc + lp));
}
