/*
 * Puts a run_result into an exit status and one or two lines of text. The status and the loader's
 * line follow from the outcome, and the kernel's line from how the run ended, so nothing the
 * kernel does after its entry changes the first two. The optional records are dereferenced on the
 * strength of those enums: a halted outcome must come with halt, a fault with fault, and
 * kernel_entered with kernel_entry. Code that fills a run_result has to keep them paired.
 */
#include "sim/verdict.h"

#include "boot/layout.h"
#include "image/hex.h"
#include "sim/hardware.h"

namespace sim {

// Only a halted outcome needs a second look, at the failure the loader reported; the other
// outcomes map straight to a status. A kernel that faults later still gives exit_kernel_entered.
int exit_status(const run_result& r) {
    switch (r.outcome) {
        case outcome::kernel_entered: return exit_kernel_entered;
        case outcome::budget_exhausted: return exit_loader_budget;
        case outcome::fault: return exit_loader_fault;
        case outcome::halted: break;
    }
    // A halt with no reason recorded counts as unrecognised and ends in exit_loader_halted.
    switch (r.loader_halt.value_or(halt_reason::unrecognised)) {
        case halt_reason::bad_properties: return exit_bad_properties;
        case halt_reason::data_error: return exit_data_error;
        case halt_reason::print_engine: return exit_print_engine_error;
        case halt_reason::unrecognised: break;
    }
    return exit_loader_halted;
}

namespace {

std::string count(uint64_t n) { return std::to_string(n) + (n == 1 ? " instruction" : " instructions"); }

const char* halt_meaning(halt_reason h) {
    switch (h) {
        case halt_reason::bad_properties: return "the payload's properties byte is invalid";
        case halt_reason::data_error: return "the payload stream is damaged (data error)";
        case halt_reason::print_engine: return "the print engine's fatal error";
        case halt_reason::unrecognised: break;
    }
    return "an endless loop after none of the loader's failure messages";
}

// "read 0xb8060090 (pc 0x80061220), a device this simulator does not model: ..."
std::string what_the_fault_was(const fault_record& f, uint32_t ram_size) {
    // A CPU exception has no failed memory access to describe, so its kind is given instead, and
    // the RAM and UART wording below is skipped.
    if (f.access == memory_access::none)
        return "stopped at pc " + hex32(f.pc) + " on a CPU exception (" + f.kind +
               "), which this simulator reports in place of delivering it";
    const char* verb = f.access == memory_access::read ? "read " : f.access == memory_access::write ? "wrote "
                                                                                                    : "jumped to ";
    std::string s = verb + hex32(f.address);
    if (f.access != memory_access::fetch) s += " (pc " + hex32(f.pc) + ")";
    const uint32_t p = physical(f.address);
    // True for an address in kseg0 or kseg1 whose physical address lies past the fitted RAM but
    // within the most a board can have. With 64 MiB fitted, 0x84000000 is physical 0x04000000, the
    // first byte past the end, and counts as beyond RAM if max_ram_size is larger. Everything else
    // gets the general message below.
    const bool beyond_ram = f.address >= kseg0_base && f.address < kseg2_base && p >= ram_size && p < max_ram_size;
    if (beyond_ram)
        return s + ", beyond the board's " + std::to_string(ram_size >> 20) + " MiB of RAM";
    return s + ", which is neither RAM nor the UART: a device or memory this simulator does not model "
               "(it models " + std::to_string(ram_size >> 20) + " MiB of RAM at physical 0 and the UART at " +
           hex32(kseg1_base | uart_physical_base) + ")";
}

std::string loader_line(const run_result& r, uint32_t ram_size) {
    switch (r.outcome) {
        case outcome::kernel_entered: {
            const kernel_entry& e = *r.kernel_entry;
            return "loader: entered the kernel at " + hex32(layout::load_address) + " after " + count(e.count) +
                   ", a0..a3 = " + hex32(e.args[0]) + " " + hex32(e.args[1]) + " " + hex32(e.args[2]) + " " +
                   hex32(e.args[3]);
        }
        case outcome::halted:
            return "loader: halted at pc " + hex32(r.halt->pc) + " after " + count(r.halt->count) + ": " +
                   halt_meaning(r.loader_halt.value_or(halt_reason::unrecognised));
        case outcome::budget_exhausted:
            // The result does not carry the budget itself; the completed count stands in for it,
            // as the run ended by using it up.
            return "loader: did not reach the kernel within its budget of " + count(r.instructions) +
                   " (stopped at pc " + hex32(r.final_pc) + "; --budget sets it)";
        case outcome::fault:
            return "loader: faulted after " + count(r.fault->count) + ": " + what_the_fault_was(*r.fault, ram_size);
    }
    // Reached only if outcome holds a value outside its enumerators, as each case above returns.
    return "loader: ?";
}

std::string kernel_line(const run_result& r, uint32_t ram_size) {
    // Needs kernel_entry to be set, which verdict_text checks before calling. The entry's count is
    // subtracted so that the loader's instructions are not credited to the kernel.
    const std::string ran = "kernel: ran " + count(r.instructions - r.kernel_entry->count);
    switch (r.end) {
        case run_end::kernel_entry_stop: return "kernel: not run (--stop-at-kernel)";
        case run_end::halt: return ran + ", then halted in an endless loop at pc " + hex32(r.halt->pc);
        case run_end::budget:
            return ran + " and was stopped at pc " + hex32(r.final_pc) + ", the end of its budget (--kernel-budget)";
        case run_end::fault: return ran + ", then " + what_the_fault_was(*r.fault, ram_size);
    }
    return ran;
}

}  // namespace

std::string verdict_text(const run_result& r, uint32_t ram_size) {
    // Each line ends with its own newline; tarnisk-sim splits the text on them to prefix every
    // line.
    std::string s = loader_line(r, ram_size) + "\n";
    if (r.kernel_entry) s += kernel_line(r, ram_size) + "\n";
    return s;
}

}  // namespace sim
