#include "sim/board.h"

#include <algorithm>

#include "boot/layout.h"
#include "console/lp_print_messages.h"
#include "decompress/boot_messages.h"
#include "image/elf32.h"
#include "image/hex.h"
#include "sim/machine.h"

namespace sim {

struct placement {
    elf32::boot_segment image;
    uint32_t place, entry, code_size, loader_vars;
    std::optional<uint32_t> main_address;
};

namespace {

uint32_t loader_symbol(const std::vector<uint8_t>& loader_elf, const char* name) {
    uint32_t value = 0;
    std::string why;
    if (!elf32::find_symbol(loader_elf, name, value, why)) throw image_error("the loader ELF " + why);
    return value;
}

placement place(const board_options& o) {
    if (o.ram_size < (1u << 20) || o.ram_size > max_ram_size || o.ram_size % 0x1000 != 0)
        throw image_error("RAM size " + std::to_string(o.ram_size) +
                          " must be a multiple of 4 KiB from 1 MiB to 256 MiB");
    placement p{{}, 0, 0, 0, 0, std::nullopt};
    std::string why;
    if (!elf32::read_boot_segment(o.image, p.image, why)) throw image_error(why);
    const uint32_t size = uint32_t(p.image.bytes.size());
    p.place = o.place_address.value_or(p.image.vaddr);
    if (p.place < kseg0_base || p.place >= kseg1_base || p.place % 4 != 0)
        throw image_error("the image is placed at " + hex32(p.place) + ", which is not a word-aligned kseg0 address");
    if (uint64_t(p.place - kseg0_base) + size > o.ram_size)
        throw image_error("the image (" + std::to_string(size) + " bytes at " + hex32(p.place) +
                          ") does not fit in " + std::to_string(o.ram_size) + " bytes of RAM");
    p.entry = p.image.entry - p.image.vaddr + p.place;

    p.code_size = default_code_size;
    p.main_address = o.main_address;
    if (!o.loader_elf.empty()) {
        const uint32_t code_end = loader_symbol(o.loader_elf, "__loader_code_end");
        const uint32_t main = loader_symbol(o.loader_elf, "decompress_and_boot");
        if (code_end < layout::link_address)
            throw image_error("__loader_code_end " + hex32(code_end) + " lies below the link address");
        p.code_size = code_end - layout::link_address;
        if (!p.main_address) p.main_address = main;
    }
    if (o.code_size) p.code_size = *o.code_size;
    p.code_size = std::min(p.code_size, size);
    p.loader_vars = layout::copy_end_for(size);
    return p;
}

// Each failure text of the loader, from its own sources, is looked for up to its first
// line end: the console sends a CR after every LF, so what follows is not matched.
halt_reason loader_halt_reason(const std::string& console) {
    const auto shows = [&](const std::string& text) {
        return console.find(text.substr(0, text.find('\n'))) != std::string::npos;
    };
    if (shows(fatal_text)) return halt_reason::print_engine;
    if (shows(bad_properties_text)) return halt_reason::bad_properties;
    if (shows(std::string(failed_text) + data_error_text)) return halt_reason::data_error;
    return halt_reason::unrecognised;
}

}  // namespace

const char* outcome_name(outcome o) {
    switch (o) {
        case outcome::kernel_entered: return "kernel-entered";
        case outcome::halted: return "halted";
        case outcome::budget_exhausted: return "budget-exhausted";
        case outcome::fault: return "fault";
    }
    return "?";
}

const char* run_end_name(run_end e) {
    switch (e) {
        case run_end::halt: return "halt";
        case run_end::budget: return "budget";
        case run_end::fault: return "fault";
        case run_end::kernel_entry_stop: return "kernel-entry-stop";
    }
    return "?";
}

const char* halt_reason_name(halt_reason h) {
    switch (h) {
        case halt_reason::unrecognised: return "unrecognised";
        case halt_reason::bad_properties: return "bad-properties";
        case halt_reason::data_error: return "data-error";
        case halt_reason::print_engine: return "print-engine-error";
    }
    return "?";
}

namespace {
machine_config config_for(const board_options& o, const placement& p) {
    return machine_config{o.ram_size, p.place, p.entry, &p.image.bytes, o.args, o.status,
                          o.line_status_held_clear, p.code_size, p.main_address, p.loader_vars, o.budget,
                          o.kernel_budget, o.stop_at_kernel_entry, o.count_every_instruction, o.on_console};
}
}  // namespace

// options_, placement_ and machine_ must stay declared in this order in board.h, since the later
// initialisers read the earlier members.
board::board(board_options options)
    : options_(std::move(options)),
      placement_(std::make_unique<placement>(place(options_))),
      machine_(std::make_unique<machine>(config_for(options_, *placement_))) {}

// Defined here because unique_ptr needs the complete placement and machine types to delete them,
// and board.h only declares both.
board::~board() = default;

run_result board::run() {
    if (ran_) throw image_error("a board runs once");
    ran_ = true;
    run_result r = machine_->run();
    if (auto block = machine_->fault_to_locate()) {
        // Unicorn leaves no pc behind for an exception it does not deliver, and an engine
        // cannot be wound back to the block's start. The run is deterministic, so a second
        // one meets the same exception in the same block; a hook on that block alone names
        // the instruction.
        machine_config quiet = config_for(options_, *placement_);
        quiet.on_console = nullptr;
        machine replay(quiet);
        run_result located = replay.run(*block);
        located.console = std::move(r.console);
        r = std::move(located);
    }
    if (r.outcome == outcome::halted) r.loader_halt = loader_halt_reason(r.console);
    return r;
}

std::vector<uint8_t> board::read_memory(uint32_t addr, uint32_t len) const { return machine_->read(addr, len); }

uint32_t board::read_word(uint32_t addr) const {
    const std::vector<uint8_t> b = machine_->read(addr, 4);
    return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
}

uint32_t board::place_address() const { return placement_->place; }
uint32_t board::entry_address() const { return placement_->entry; }
uint32_t board::blob_size() const { return uint32_t(placement_->image.bytes.size()); }
uint32_t board::code_size() const { return placement_->code_size; }
std::optional<uint32_t> board::main_address() const { return placement_->main_address; }
uint32_t board::loader_vars_address() const { return placement_->loader_vars; }

}  // namespace sim
