// What one run of the board leaves behind: every traced event, in the order it happened.
// Every `count` is the number of instructions completed before the instruction concerned.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sim {

enum class outcome {
    kernel_entered,    // the kernel was entered, whatever it did afterwards
    halted,            // the loader's endless loop, before any kernel entry
    budget_exhausted,  // the instruction budget ran out first
    fault,             // the emulated CPU could not go on (bad access, exception)
};

// How the emulation itself stopped; with kernel_entered it tells what the kernel did.
enum class run_end { halt, budget, fault, kernel_entry_stop };

// Which of the loader's failures a halt before kernel entry follows, known by its text on
// the console (the print engine's refusal before the others: nothing is sent after it);
// unrecognised for a loop after none of them.
enum class halt_reason { unrecognised, bad_properties, data_error, print_engine };

const char* outcome_name(outcome o);  // "kernel-entered", "halted", ...
const char* run_end_name(run_end e);  // "halt", "budget", "fault", "kernel-entry-stop"
const char* halt_reason_name(halt_reason h);  // "unrecognised", "bad-properties", "data-error", "print-engine-error"

struct uart_access {
    enum kind_t : uint8_t { read, write } kind;
    uint8_t width;    // bytes: 1, 2 or 4
    uint16_t offset;  // from the UART's base
    uint32_t value;   // the word stored, or the word the read returned
    uint32_t pc;
    uint64_t count;
};

struct cp0_write {
    uint8_t reg, sel;
    uint32_t value;  // rt as it was just before the mtc0
    uint32_t pc;
    uint64_t count;
};

struct cache_op {
    uint8_t op;        // bits 16..20 of the instruction: 0x15 Hit_Writeback_Inv_D, 0x10 Hit_Invalidate_I, ...
    uint32_t address;  // base register + sign-extended offset
    uint32_t pc;
    uint64_t count;
};

struct sync_op {
    uint32_t pc;
    uint64_t count;
};

struct main_entry {
    uint64_t count;
    uint32_t sp, ra, status;
    std::array<uint32_t, 4> args;  // a0..a3
    std::array<uint32_t, 8> loader_vars;
};

struct kernel_entry {
    uint64_t count;
    uint32_t sp, status;
    std::array<uint32_t, 4> args;
};

struct halt_record {
    uint32_t pc;
    uint64_t count;
};

// What a fault that met memory with nothing behind it tried to do there.
enum class memory_access { none, read, write, fetch };

struct fault_record {
    std::string kind;  // "unmapped read", "address error (load or fetch)", "reserved instruction", ...
    uint32_t pc;       // the instruction that faulted
    uint32_t address;  // the address it could not use (the pc itself when no data address is involved)
    uint64_t count;
    memory_access access = memory_access::none;  // none for CPU exceptions
};

struct run_result {
    sim::outcome outcome = outcome::fault;
    run_end end = run_end::fault;
    uint64_t instructions = 0;  // completed instructions when the run stopped
    uint32_t final_pc = 0;
    std::string console;        // low bytes of the transmit-holding stores
    std::vector<uart_access> uart;
    std::vector<cp0_write> cp0_writes;
    std::vector<cache_op> cache_ops;
    std::vector<sync_op> syncs;
    std::optional<sim::main_entry> main_entry;
    std::optional<sim::kernel_entry> kernel_entry;
    std::optional<halt_record> halt;  // the loader's, or with kernel_entered the kernel's
    std::optional<halt_reason> loader_halt;  // with outcome halted
    std::optional<fault_record> fault;
    // Only with board_options::count_every_instruction: the same count taken one instruction
    // at a time, to check the cheap count against.
    std::optional<uint64_t> reference_instructions;
};

}  // namespace sim
