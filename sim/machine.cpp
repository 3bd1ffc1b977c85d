#include "sim/machine.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "boot/layout.h"
#include "image/hex.h"
#include "sim/error.h"
#include "sim/hardware.h"

namespace sim {
namespace {

// Unicorn's MIPS exception numbers (its QEMU core's), as UC_HOOK_INTR reports them.
std::string exception_name(uint32_t n) {
    switch (n) {
        case 12: return "address error (load or fetch)";
        case 13: return "address error (store)";
        case 14: return "TLB refill";
        case 17: return "syscall";
        case 18: return "break";
        case 19: return "coprocessor unusable";
        case 20: return "reserved instruction";
        case 21: return "integer overflow";
        case 22: return "trap";
        case 26: return "TLB miss (load or fetch)";
        case 27: return "TLB miss (store)";
        default: return "CPU exception " + std::to_string(n);
    }
}

std::string access_name(uc_mem_type type) {
    switch (type) {
        case UC_MEM_READ_UNMAPPED: return "unmapped read";
        case UC_MEM_WRITE_UNMAPPED: return "unmapped write";
        case UC_MEM_FETCH_UNMAPPED: return "unmapped fetch";
        case UC_MEM_READ_PROT: return "protected read";
        case UC_MEM_WRITE_PROT: return "protected write";
        case UC_MEM_FETCH_PROT: return "protected fetch";
        default: return "invalid memory access";
    }
}

void check(uc_err err, const char* what) {
    if (err != UC_ERR_OK) throw image_error(std::string("unicorn: ") + what + ": " + uc_strerror(err));
}

}  // namespace

machine::machine(machine_config config)
    : config_(std::move(config)), ram_(new uint8_t[config_.ram_size]), ram_size_(config_.ram_size),
      limit_(config_.budget) {
    check(uc_open(UC_ARCH_MIPS, uc_mode(UC_MODE_MIPS32 | UC_MODE_BIG_ENDIAN), &uc_), "open");
    check(uc_ctl_set_cpu_model(uc_, UC_CPU_MIPS32_74KF), "cpu model");

    const uint8_t fill[4] = {uint8_t(ram_fill_word >> 24), uint8_t(ram_fill_word >> 16),
                             uint8_t(ram_fill_word >> 8), uint8_t(ram_fill_word)};
    uint32_t fill_host;
    std::memcpy(&fill_host, fill, 4);
    std::fill_n(reinterpret_cast<uint32_t*>(ram_.get()), ram_size_ / 4, fill_host);
    const std::vector<uint8_t>& blob = *config_.blob;
    std::copy(blob.begin(), blob.end(), ram_.get() + physical(config_.place));
    check(uc_mem_map_ptr(uc_, 0, ram_size_, UC_PROT_ALL, ram_.get()), "map RAM");
    check(uc_mmio_map(uc_, uart_physical_base, uart_page_size, on_uart_read, this, on_uart_write, this),
          "map UART");

    static constexpr int arg_regs[4] = {UC_MIPS_REG_A0, UC_MIPS_REG_A1, UC_MIPS_REG_A2, UC_MIPS_REG_A3};
    for (int i = 0; i < 4; i++) check(uc_reg_write(uc_, arg_regs[i], &config_.args[i]), "set a0..a3");
    if (config_.status) check(uc_reg_write(uc_, UC_MIPS_REG_CP0_STATUS, &*config_.status), "set Status");

    uc_hook h;
    if (config_.count_every_instruction)  // first, so it sees each instruction before any stop
        check(uc_hook_add(uc_, &h, UC_HOOK_CODE, reinterpret_cast<void*>(on_every_instruction), this, 1, 0),
              "hook");
    check(uc_hook_add(uc_, &h, UC_HOOK_BLOCK, reinterpret_cast<void*>(on_block), this, 1, 0), "hook");
    check(uc_hook_add(uc_, &h, UC_HOOK_MEM_INVALID, reinterpret_cast<void*>(on_invalid), this, 1, 0), "hook");
    check(uc_hook_add(uc_, &h, UC_HOOK_INTR, reinterpret_cast<void*>(on_interrupt), this, 1, 0), "hook");

    // The code runs from two places: start-up where the image was placed, the rest from
    // the link address. Both copies hold the same words at the same offsets.
    const uint32_t code = std::min<uint32_t>(config_.code_size, blob.size());
    for (const mips::found_site& f : mips::scan_code(blob.data(), code))
        for (uint32_t base : {config_.place, layout::link_address})
            add_site(base + f.offset, std::make_pair(f.kind, f.word), false, false);
    if (config_.main_address) add_site(*config_.main_address, std::nullopt, true, false);
    add_site(layout::load_address, std::nullopt, false, true);
    hook_sites();
}

machine::~machine() {
    if (uc_) uc_close(uc_);
}

// Merges into a site that already exists: flags are only ever set, and a repeated check is
// dropped. When the image is placed at the link address, both bases in the constructor's loop give
// the same addresses, and without this each operation would be recorded twice.
void machine::add_site(uint32_t address, std::optional<std::pair<mips::site_kind, uint32_t>> check,
                       bool main_entry, bool kernel_entry) {
    site& s = sites_.try_emplace(address, site{this, address, {}}).first->second;
    if (check && std::find(s.checks.begin(), s.checks.end(), *check) == s.checks.end()) s.checks.push_back(*check);
    s.main_entry |= main_entry;
    s.kernel_entry |= kernel_entry;
}

// Unicorn keeps the pointer &s, so a site must not move or be erased once hooked; a check added to
// it later takes effect through the same hook. hooked_ stays sorted for the binary search, which
// lets this be called again without hooking an address twice.
void machine::hook_sites() {
    for (auto& [address, s] : sites_) {
        if (std::binary_search(hooked_.begin(), hooked_.end(), address)) continue;
        uc_hook h;
        check(uc_hook_add(uc_, &h, UC_HOOK_CODE, reinterpret_cast<void*>(on_site), &s, address, address),
              "hook");
        hooked_.insert(std::upper_bound(hooked_.begin(), hooked_.end(), address), address);
    }
}

// The kernel's own `b .` ends the run too; it can only be found once the kernel is there.
void machine::arm_kernel_halts() {
    const uint32_t start = physical(layout::load_address);
    if (start >= ram_size_) return;
    const uint32_t size = std::min<uint32_t>(kernel_halt_scan_size, ram_size_ - start);
    for (const mips::found_site& f : mips::scan_code(ram_.get() + start, size))
        if (f.kind == mips::site_kind::halt)
            add_site(layout::load_address + f.offset, std::make_pair(f.kind, f.word), false, false);
    hook_sites();
    // Blocks translated before the new hooks existed would not call them.
    uc_ctl_remove_cache(uc_, layout::load_address, uint64_t(layout::load_address) + size);
}

// The block that would pass the budget was stopped before it ran; run it again with a hook
// on the first instruction beyond the budget, so that everything before it still happens.
void machine::arm_last_stretch() {
    const uint64_t remaining = limit_ - done_;
    const uint32_t start = stop_pc_;
    stretch_end_ = start + uint32_t(remaining) * 4;
    uc_hook h;
    check(uc_hook_add(uc_, &h, UC_HOOK_CODE, reinterpret_cast<void*>(on_stretch), this, stretch_end_, stretch_end_),
          "hook");
    uc_ctl_remove_cache(uc_, start, uint64_t(stretch_end_) + 4);
    stretch_active_ = true;
}

uint32_t machine::reg(int id) const {
    uint32_t v = 0;
    uc_reg_read(uc_, id, &v);
    return v;
}

uint32_t machine::word(uint32_t addr) const {
    const uint32_t p = physical(addr);
    // Written as a subtraction because p + 4 could wrap. Outside RAM the result is 0 rather than
    // an error, so a fault at a wild pc can still be reported.
    if (p > ram_size_ - 4) return 0;
    return uint32_t(ram_[p]) << 24 | uint32_t(ram_[p + 1]) << 16 | uint32_t(ram_[p + 2]) << 8 | ram_[p + 3];
}

std::vector<uint8_t> machine::read(uint32_t addr, uint32_t len) const {
    const uint64_t p = physical(addr);
    if (p + len > ram_size_)
        throw image_error("read of " + std::to_string(len) + " bytes at address " + hex32(addr) +
                          " lies outside RAM");
    return std::vector<uint8_t>(ram_.get() + p, ram_.get() + p + len);
}

// Counting: a block, once entered, runs to its end unless this simulator stops it or the
// CPU faults inside it, so each block adds its length when the next one begins and a stop
// inside it adds only the instructions before the stopping one.
uint64_t machine::count_at(uint32_t pc) const {
    // For a block of 5 instructions at 0x80001000 with 100 done before it, pc 0x80001008 gives
    // 102. A pc outside the block, below it included since the difference wraps, counts the whole
    // block: 105.
    const uint32_t into = pc - block_address_;
    return into < block_insns_ * 4 ? done_ + into / 4 : done_ + block_insns_;
}

void machine::settle(uint32_t pc) {
    done_ = count_at(pc);
    // Clearing the length keeps the next on_block() from adding this block again.
    block_insns_ = 0;
    if (reference_last_pc_ == pc && reference_calls_ > 0) reference_calls_--;  // seen, not completed
    // Instructions lie at word-aligned addresses, so 1 matches no pc and a second settle() takes
    // nothing off.
    reference_last_pc_ = 1;
}

void machine::stop(stop_reason why, uint32_t pc) {
    // The first reason wins: a later hook on the same instruction must not replace the one that
    // run() has to act on.
    if (reason_ != stop_reason::none) return;
    reason_ = why;
    stop_pc_ = pc;
    uc_emu_stop(uc_);
}

void machine::on_block(uc_engine*, uint64_t addr, uint32_t size, void* self) {
    machine& m = *static_cast<machine*>(self);
    m.done_ += m.block_insns_;
    m.block_address_ = uint32_t(addr);
    m.block_insns_ = size / 4;
    if (addr >= layout::link_address && addr < kseg1_base) m.ran_from_link_ = true;
    if (!m.stretch_active_ && m.done_ + m.block_insns_ > m.limit_)
        m.stop(stop_reason::budget_block, uint32_t(addr));
}

void machine::on_every_instruction(uc_engine*, uint64_t addr, uint32_t, void* self) {
    machine& m = *static_cast<machine*>(self);
    m.reference_calls_++;
    m.reference_last_pc_ = uint32_t(addr);
}

void machine::on_probe(uc_engine*, uint64_t addr, uint32_t, void* self) {
    // Overwritten at each instruction of the probed block, so after an exception it holds the one
    // that raised it.
    static_cast<machine*>(self)->probe_last_pc_ = uint32_t(addr);
}

void machine::on_stretch(uc_engine*, uint64_t addr, uint32_t, void* self) {
    machine& m = *static_cast<machine*>(self);
    if (m.stretch_active_ && uint32_t(addr) == m.stretch_end_) m.stop(stop_reason::budget, m.stretch_end_);
}

void machine::on_site(uc_engine*, uint64_t, uint32_t, void* p) {
    site& s = *static_cast<site*>(p);
    if (s.owner->reason_ == stop_reason::none) s.owner->visit_site(s);
}

void machine::visit_site(site& s) {
    const uint32_t pc = s.address;
    if (s.kernel_entry && ran_from_link_ && !kernel_entered_) {
        kernel_entered_ = true;
        result_.kernel_entry = kernel_entry{count_at(pc), reg(UC_MIPS_REG_SP), reg(UC_MIPS_REG_CP0_STATUS),
                                            {reg(UC_MIPS_REG_A0), reg(UC_MIPS_REG_A1), reg(UC_MIPS_REG_A2),
                                             reg(UC_MIPS_REG_A3)}};
        stop(stop_reason::kernel_pause, pc);  // the instruction runs when the run goes on
        return;
    }
    if (s.main_entry && !main_entered_) {
        main_entered_ = true;
        sim::main_entry e{count_at(pc), reg(UC_MIPS_REG_SP), reg(UC_MIPS_REG_RA), reg(UC_MIPS_REG_CP0_STATUS),
                          {reg(UC_MIPS_REG_A0), reg(UC_MIPS_REG_A1), reg(UC_MIPS_REG_A2), reg(UC_MIPS_REG_A3)},
                          {}};
        for (unsigned i = 0; i < 8; i++) e.loader_vars[i] = word(config_.loader_vars + 4 * i);
        result_.main_entry = e;
    }
    // The words are checked as they are now: the kernel may have been written over the
    // image's first copy since the scan.
    const uint32_t w = word(pc);
    // The first instruction beyond the budget is reached but never runs: only a halt counts.
    const bool beyond_budget = stretch_active_ && pc == stretch_end_;
    for (const auto& [kind, expected] : s.checks) {
        if (w != expected || (beyond_budget && kind != mips::site_kind::halt)) continue;
        switch (kind) {
            case mips::site_kind::cp0_write:
                result_.cp0_writes.push_back({uint8_t(mips::mtc0_rd(w)), uint8_t(mips::mtc0_sel(w)),
                                              reg(UC_MIPS_REG_0 + int(mips::mtc0_rt(w))), pc, count_at(pc)});
                break;
            case mips::site_kind::cache:
                result_.cache_ops.push_back({uint8_t(mips::cache_op(w)),
                                             reg(UC_MIPS_REG_0 + int(mips::cache_base(w))) +
                                                 uint32_t(mips::cache_offset(w)),
                                             pc, count_at(pc)});
                break;
            case mips::site_kind::sync:
                result_.syncs.push_back({pc, count_at(pc)});
                break;
            case mips::site_kind::halt:
                if (word(pc + 4) == mips::halt_delay_slot) {
                    result_.halt = halt_record{pc, count_at(pc)};
                    stop(stop_reason::halt, pc);
                }
                break;
        }
    }
}

bool machine::on_invalid(uc_engine*, uc_mem_type type, uint64_t addr, int, int64_t, void* self) {
    machine& m = *static_cast<machine*>(self);
    const uint32_t pc = type == UC_MEM_FETCH_UNMAPPED || type == UC_MEM_FETCH_PROT ? uint32_t(addr)
                                                                                   : m.reg(UC_MIPS_REG_PC);
    const memory_access access = type == UC_MEM_READ_UNMAPPED || type == UC_MEM_READ_PROT     ? memory_access::read
                                 : type == UC_MEM_WRITE_UNMAPPED || type == UC_MEM_WRITE_PROT ? memory_access::write
                                                                                             : memory_access::fetch;
    m.result_.fault = fault_record{access_name(type), pc, uint32_t(addr), 0, access};
    m.reason_ = stop_reason::fault;
    m.stop_pc_ = pc;
    return false;  // Unicorn ends the run with the matching error
}

void machine::on_interrupt(uc_engine*, uint32_t number, void* self) {
    machine& m = *static_cast<machine*>(self);
    m.exception_ = number;
    m.stop(stop_reason::exception, 0);
}

uint64_t machine::on_uart_read(uc_engine*, uint64_t offset, unsigned size, void* self) {
    machine& m = *static_cast<machine*>(self);
    uint32_t value = 0;
    if (offset == uart_line_status && !m.config_.line_status_held_clear) value = uart_line_status_idle;
    const uint32_t pc = m.reg(UC_MIPS_REG_PC);
    m.result_.uart.push_back({uart_access::read, uint8_t(size), uint16_t(offset), value, pc, m.count_at(pc)});
    return value;
}

void machine::on_uart_write(uc_engine*, uint64_t offset, unsigned size, uint64_t value, void* self) {
    machine& m = *static_cast<machine*>(self);
    const uint32_t pc = m.reg(UC_MIPS_REG_PC);
    m.result_.uart.push_back(
        {uart_access::write, uint8_t(size), uint16_t(offset), uint32_t(value), pc, m.count_at(pc)});
    if (offset == uart_transmit_holding) {
        const char c = char(value & 0xFF);
        m.result_.console.push_back(c);
        if (m.config_.on_console) m.config_.on_console(c);
    }
}

// The address an exception concerns: for an address error or TLB miss on a load or store,
// its effective address (registers still hold their values from before the faulting
// instruction); else, a fetch among them, the instruction's own pc.
uint32_t machine::fault_address(uint32_t pc) const {
    const bool data_address = exception_ == 12 || exception_ == 13 || exception_ == 14 || exception_ == 26 ||
                              exception_ == 27;
    const uint32_t w = word(pc);
    if (!data_address || !mips::is_memory_access(w)) return pc;
    // A load with offset 4 on a base holding 0x80000001 is reported at 0x80000005.
    return reg(UC_MIPS_REG_0 + int(mips::memory_base(w))) + uint32_t(mips::memory_offset(w));
}

// An address error that no instruction of the block caused: the last one to run reads and
// writes no memory and sits in the delay slot of a jump register, so the exception is the
// fetch at that register's (misaligned) address. A jump with an immediate target cannot
// produce one. (A delay slot that overwrites the jump's own register would have the
// register's new value reported as the target.)
bool machine::fetch_after_jump(uint32_t last_pc) const {
    return exception_ == 12 && !mips::is_memory_access(word(last_pc)) && mips::is_jump_register(word(last_pc - 4));
}

run_result machine::run(std::optional<unlocated_fault> probe) {
    probe_ = probe;
    if (probe_) {
        uc_hook h;
        check(uc_hook_add(uc_, &h, UC_HOOK_CODE, reinterpret_cast<void*>(on_probe), this, probe_->block_address,
                          uint64_t(probe_->block_address) + probe_->block_size - 1),
              "hook");
    }
    uint32_t pc = config_.entry;
    for (;;) {
        reason_ = stop_reason::none;
        // `until` is out of reach of any 32-bit PC, so only the hooks end the run.
        const uc_err err = uc_emu_start(uc_, pc, ~uint64_t(0), 0, 0);
        pc = reg(UC_MIPS_REG_PC);
        if (reason_ == stop_reason::budget_block) {
            settle(stop_pc_);
            arm_last_stretch();
            pc = stop_pc_;
            continue;
        }
        if (reason_ == stop_reason::kernel_pause) {
            settle(stop_pc_);
            stretch_active_ = false;  // the stretch belonged to the block before the kernel
            if (config_.kernel_budget < limit_ - done_) limit_ = done_ + config_.kernel_budget;
            if (config_.stop_at_kernel_entry) {
                result_.end = run_end::kernel_entry_stop;
                break;
            }
            arm_kernel_halts();
            pc = stop_pc_;
            continue;
        }
        if (reason_ == stop_reason::halt) {
            settle(stop_pc_);
            result_.end = run_end::halt;
        } else if (reason_ == stop_reason::budget) {
            settle(stop_pc_);
            result_.end = run_end::budget;
        } else if (reason_ == stop_reason::fault) {
            settle(stop_pc_);
            result_.fault->count = done_;
            result_.end = run_end::fault;
        } else if (reason_ == stop_reason::exception) {
            result_.end = run_end::fault;
            if (probe_ && fetch_after_jump(probe_last_pc_)) {
                // The last instruction to run was a jump's delay slot, and it ran: what
                // failed is the fetch at the jump's target, which never began a block.
                settle(probe_last_pc_ + 4);
                const uint32_t target = reg(UC_MIPS_REG_0 + int(mips::jump_register(word(probe_last_pc_ - 4))));
                result_.fault = fault_record{exception_name(exception_), target, target, done_};
            } else if (probe_) {
                settle(probe_last_pc_);
                result_.fault =
                    fault_record{exception_name(exception_), probe_last_pc_, fault_address(probe_last_pc_), done_};
            } else {
                to_locate_ = unlocated_fault{block_address_, block_insns_ * 4};
                result_.fault = fault_record{exception_name(exception_), block_address_, 0, done_};
            }
        } else {
            settle(pc);
            result_.end = run_end::fault;
            result_.fault = fault_record{err != UC_ERR_OK ? uc_strerror(err) : "emulation stopped unexpectedly",
                                         pc, pc, done_};
        }
        break;
    }
    result_.instructions = done_;
    result_.final_pc = reason_ == stop_reason::none || reason_ == stop_reason::exception ? pc : stop_pc_;
    if (result_.fault) result_.final_pc = result_.fault->pc;
    if (config_.count_every_instruction) result_.reference_instructions = reference_calls_;
    if (kernel_entered_) result_.outcome = outcome::kernel_entered;
    else if (result_.end == run_end::halt) result_.outcome = outcome::halted;
    else if (result_.end == run_end::budget) result_.outcome = outcome::budget_exhausted;
    else result_.outcome = outcome::fault;
    return result_;
}

}  // namespace sim
