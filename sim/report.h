// The machine-readable account of a run, for scripts: one JSON object. Addresses and
// words are strings ("0x80060000"); counts are numbers.
#pragma once

#include <string>

#include "sim/trace.h"

namespace sim {

// Cache operations are the bulk of a boot's trace (one pair per line of every pass): by
// default they are summarised as runs ("cache_op_runs": the same op at the same pc on
// consecutive lines, with the first and last address and count); with every_cache_op each
// one is a row of [op, address, pc, count] under "cache_op_fields".
std::string report_json(const run_result& r, bool every_cache_op = false);

}  // namespace sim
