// The machine-readable account of a run, for scripts: one JSON object.
#pragma once

#include <string>

#include "sim/trace.h"

namespace sim {

// Cache operations are the bulk of a boot's trace (one pair per line of every pass), so
// they are rows of [op, address, pc, count] under "cache_op_fields"; the rest are objects.
std::string report_json(const run_result& r);
void write_report(const run_result& r, const std::string& path);  // throws image_error

// One line for people: outcome, instructions, and where it halted or faulted.
std::string summary_line(const run_result& r);

}  // namespace sim
