// The verdict of a run for people and scripts: the loader's outcome, kept apart from what
// the kernel did after its entry, and tarnisk-sim's exit status, which is the loader's.
#pragma once

#include <cstdint>
#include <string>

#include "sim/trace.h"

namespace sim {

constexpr int exit_kernel_entered = 0;       // whatever the kernel did afterwards
constexpr int exit_loader_halted = 1;        // an endless loop after none of the loader's failure texts
constexpr int exit_loader_budget = 2;        // the budget ran out before kernel entry
constexpr int exit_loader_fault = 3;         // the CPU could not go on before kernel entry
constexpr int exit_usage_or_file_error = 4;  // nothing was run
constexpr int exit_bad_properties = 5;       // "Incorrect LZMA stream properties!", then the halt
constexpr int exit_data_error = 6;           // "failed, data error!", then the halt
constexpr int exit_print_engine_error = 7;   // "fatal error in lp_Print!", then the hang

int exit_status(const run_result& r);

// Two lines at most, each ended by a newline: what the loader did, and after kernel entry
// what the kernel did. ram_size is the board's, to tell RAM from what is not modelled.
std::string verdict_text(const run_result& r, uint32_t ram_size);

}  // namespace sim
