#!/bin/sh
# Proof that the fuzz target judges: plants one likely fault at a time in a scratch copy of
# the decoder (never in the tree), builds the fuzz target on that copy and counts the
# executions each build (64- and 32-bit) needs to catch it.
#   fuzz/mutants.sh [runs] [name...]   at most `runs` executions per build (default 300000)
# Prints one line per fault: name, then for each build the executions to the catch and
# the first line of the report, or "survived". A fault whose text is not found in the
# decoder (the decoder changed) is reported as "not applied".
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
runs=${1:-300000}
[ $# -gt 0 ] && shift
work=${TARNISK_MUTANTS_BUILD:-$root/build-fuzz/mutants}
mkdir -p "$work"

# name|sed expression on lzma_decoder.cpp
faults='final_normalisation_removed|s/if (range < range_top \&\& in == in_end) goto data_error;//
early_end_marker_rejected|s/if (distance == 0xFFFFFFFFu) break;/if (distance == 0xFFFFFFFFu) { if (static_cast<uint32_t>(dst - out) < kernel_size) goto data_error; break; }/
distance_check_off_by_one|s/if (rep0 > count) goto data_error;/if (rep0 >= count) goto data_error;/
short_rep_at_0_allowed|s/if (dst == out || dst == stop) goto data_error;/if (dst == stop) goto data_error;/
cut_match_not_cut|s/                len = room;/                ;/
cut_match_one_byte_long|s/                len = room;/                len = room + 1;/
word_copy_at_distance_below_word|s/if (rep0 >= sizeof(\([a-z_]*\)) \&\& len/if (rep0 >= sizeof(\1) - 1 \&\& len/
literal_position_bits_from_pb|s/(((1u << job.lp) - 1) << 8 | 0xFF)/(((1u << job.pb) - 1) << 8 | 0xFF)/
short_rep_followed_as_a_rep_match|s/state = state_after_short_rep(state);/state = state_after_rep(state);/
matched_literal_from_rep1|s/\*(dst - rep0)) << /*(dst - reps[1])) << /
size_equal_to_room_taken_as_too_big|s/const bool cut_is_error = kernel_size > job.out_limit;/const bool cut_is_error = kernel_size >= job.out_limit;/
literal_room_check_removed|s/            if (dst == stop) goto data_error;//
input_end_unchecked_in_normalisation|s/^\( *\)if (in == in_end) goto data_error;\( *\\\)$/\1\2/
distance_length_class_capped_at_2|s/len - match_len_min < dist_states - 1 ? len - match_len_min : dist_states - 1;/len - match_len_min < dist_states - 2 ? len - match_len_min : dist_states - 2;/
workspace_set_one_counter_too_far|s/for (uint32_t i = 0; i < counters; i++) probs\[i\]/for (uint32_t i = 0; i <= counters; i++) probs[i]/'

# The executions to the catch and what caught it, from one build's log.
verdict() {  # log
  if grep -qE '^==[0-9]+==|deadly signal|^fuzz_decoder: ' "$1"; then
    executed=$(sed -n 's/^stat::number_of_executed_units: *//p' "$1" | tail -n 1)
    why=$(grep -m1 -E '^fuzz_decoder: |ERROR: [A-Za-z]+Sanitizer: [a-z-]+|runtime error: ' "$1" |
          sed -E 's/^.*(fuzz_decoder: |ERROR: |runtime error: )/\1/' | cut -c1-70)
    echo "caught after ${executed:-?} ($why)"
  else
    echo "survived $runs"
  fi
}

printf '%s\n' "$faults" | while IFS='|' read -r name expression; do
  if [ $# -gt 0 ]; then
    case " $* " in *" $name "*) ;; *) continue ;; esac
  fi
  dir="$work/$name"
  rm -rf "$dir"
  mkdir -p "$dir"
  sed "$expression" "$root/decompress/lzma_decoder.cpp" > "$dir/lzma_decoder.cpp"
  if cmp -s "$root/decompress/lzma_decoder.cpp" "$dir/lzma_decoder.cpp"; then
    echo "$name: not applied"
    continue
  fi
  TARNISK_FUZZ_WORKERS=1 TARNISK_FUZZ_BUILD="$dir" TARNISK_FUZZ_DECODER="$dir/lzma_decoder.cpp" "$here/run.sh" "$runs" > "$dir/run.log" 2>&1 || true
  echo "$name: 64-bit $(verdict "$dir/fuzz-64-0.log"); 32-bit $(verdict "$dir/fuzz-32-0.log")"
done
