// One Unicorn engine set up as the board, with the hooks that trace a boot. Internal to
// the simulator: tests and the command line use sim::board (sim/board.h).
#pragma once

#include <unicorn/unicorn.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "sim/mips_code.h"
#include "sim/trace.h"

namespace sim {

struct machine_config {
    uint32_t ram_size;
    uint32_t place;   // kseg0 address of the blob's first byte
    uint32_t entry;   // kseg0, already moved with the placement
    const std::vector<uint8_t>* blob;
    std::array<uint32_t, 4> args;
    std::optional<uint32_t> status;
    bool line_status_held_clear;
    uint32_t code_size;
    std::optional<uint32_t> main_address;
    uint32_t loader_vars;
    uint64_t budget;
    uint64_t kernel_budget;  // more instructions after kernel entry
    bool stop_at_kernel_entry;
    bool count_every_instruction;
    std::function<void(char)> on_console;
};

// A run that ended in a CPU exception whose instruction Unicorn does not report: the
// block it happened in, to be replayed with a hook on that block alone.
struct unlocated_fault {
    uint32_t block_address, block_size;
};

class machine {
public:
    explicit machine(machine_config config);
    ~machine();
    machine(const machine&) = delete;
    machine& operator=(const machine&) = delete;

    // Runs from the entry until a halt, a budget, a fault or (by option) kernel entry.
    // With `probe`, the run is a replay that pins down an exception inside that block.
    run_result run(std::optional<unlocated_fault> probe = std::nullopt);
    std::optional<unlocated_fault> fault_to_locate() const { return to_locate_; }

    std::vector<uint8_t> read(uint32_t addr, uint32_t len) const;  // throws image_error outside RAM

private:
    enum class stop_reason { none, halt, budget_block, budget, fault, exception, kernel_pause };

    struct site {
        machine* owner;
        uint32_t address;
        std::vector<std::pair<mips::site_kind, uint32_t>> checks;  // kind, expected word
        bool main_entry = false;
        bool kernel_entry = false;
    };

    static void on_block(uc_engine*, uint64_t addr, uint32_t size, void* self);
    static void on_every_instruction(uc_engine*, uint64_t addr, uint32_t size, void* self);
    static void on_probe(uc_engine*, uint64_t addr, uint32_t size, void* self);
    static void on_stretch(uc_engine*, uint64_t addr, uint32_t size, void* self);
    static void on_site(uc_engine*, uint64_t addr, uint32_t size, void* site);
    static bool on_invalid(uc_engine*, uc_mem_type type, uint64_t addr, int size, int64_t value, void* self);
    static void on_interrupt(uc_engine*, uint32_t number, void* self);
    static uint64_t on_uart_read(uc_engine*, uint64_t offset, unsigned size, void* self);
    static void on_uart_write(uc_engine*, uint64_t offset, unsigned size, uint64_t value, void* self);

    void visit_site(site& s);
    void add_site(uint32_t address, std::optional<std::pair<mips::site_kind, uint32_t>> check,
                  bool main_entry, bool kernel_entry);
    void hook_sites();
    void arm_kernel_halts();
    void arm_last_stretch();
    void stop(stop_reason why, uint32_t pc);
    void settle(uint32_t pc);
    uint64_t count_at(uint32_t pc) const;
    uint32_t reg(int id) const;
    uint32_t word(uint32_t addr) const;  // 0 outside RAM
    bool fetch_after_jump(uint32_t last_pc) const;
    uint32_t fault_address(uint32_t pc) const;

    machine_config config_;
    uc_engine* uc_ = nullptr;
    std::unique_ptr<uint8_t[]> ram_;  // host memory behind the RAM mapping
    uint32_t ram_size_;
    std::map<uint32_t, site> sites_;
    std::vector<uint32_t> hooked_;  // site addresses that already have their hook
    run_result result_;

    // Instructions completed before the current block, and that block, still running.
    uint64_t done_ = 0;
    uint32_t block_address_ = 0, block_insns_ = 0;
    // The slow reference count: calls of the every-instruction hook, and the last one's pc.
    uint64_t reference_calls_ = 0;
    uint32_t reference_last_pc_ = 1;

    stop_reason reason_ = stop_reason::none;
    uint32_t stop_pc_ = 0;
    uint32_t exception_ = 0;
    bool main_entered_ = false, kernel_entered_ = false;
    // Code has run at or above the link address: the loader has left start-up, so the next
    // arrival at the load address is the kernel's entry.
    bool ran_from_link_ = false;
    // The run stops before the instruction this many completed ones in: the budget, or
    // after kernel entry the kernel's share of it.
    uint64_t limit_ = 0;
    // The budget ends inside a block: that block runs once more up to this address.
    bool stretch_active_ = false;
    uint32_t stretch_end_ = 0;
    std::optional<unlocated_fault> probe_, to_locate_;
    uint32_t probe_last_pc_ = 0;
};

}  // namespace sim
