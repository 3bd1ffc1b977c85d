// Main-routine and kernel entry, seen on the miniature loader: what the registers and the
// loader variables hold at each, and how the run ends afterwards.
#include <gtest/gtest.h>

#include "boot/layout.h"
#include "tests/sim/support.h"

namespace {

const simtest::program& loader() { return simtest::load_program("mini_loader"); }

// Adds the link to the usual options, because the board needs the main routine's address to record
// main_entry. Cases that clear loader_elf show what is lost without it.
sim::board_options loader_options() {
    sim::board_options o = simtest::options_for(loader());
    o.loader_elf = loader().elf;
    return o;
}

// One boot with its register inputs; an empty status leaves the board's reset value in place.
struct entry_case {
    const char* what;
    std::array<uint32_t, 4> args;
    std::optional<uint32_t> status;
    uint32_t status_at_main;  // start-up sets CU0 and clears KSU, ERL, EXL and IE
};

// With the reset Status, 0x20400004 | 0x10000000 is 0x30400004, and clearing the low five bits
// gives 0x30400000, the value the last case writes out. All ones becomes 0xFFFFFFE0, and zero
// becomes just the CU0 bit.
const entry_case entry_cases[] = {
    {"default arguments, reset Status", sim::default_args, std::nullopt, (0x20400004u | 0x10000000u) & ~0x1Fu},
    {"zero arguments, Status zero", {0, 0, 0, 0}, 0u, 0x10000000u},
    {"all-ones arguments and Status", {~0u, ~0u, ~0u, ~0u}, ~0u, 0xFFFFFFE0u},
    {"addresses as arguments", {0x80060000u, 0x81800000u, 0xA0000000u, 4}, std::nullopt, 0x30400000u},
};

TEST(Entries, MainAndKernelEntrySeeTheBootMonitorsArguments) {
    for (const entry_case& c : entry_cases) {
        SCOPED_TRACE(c.what);
        sim::board_options o = loader_options();
        o.args = c.args;
        o.status = c.status;
        sim::board b(o);
        const sim::run_result r = b.run();
        EXPECT_EQ(r.outcome, sim::outcome::kernel_entered);
        // The entry records are optional, so each is asserted before its fields are read.
        ASSERT_TRUE(r.main_entry);
        EXPECT_EQ(r.main_entry->args, c.args);
        EXPECT_EQ(r.main_entry->sp, 0x81F00000u);
        // Start-up runs in the image at the load address, so the return address it leaves is
        // probe's offset in the link added to that base.
        EXPECT_EQ(r.main_entry->ra, loader().symbol("probe") - layout::link_address + simtest::load_address);
        EXPECT_EQ(r.main_entry->status, c.status_at_main);
        EXPECT_EQ(r.main_entry->loader_vars, (std::array<uint32_t, 8>{1, 2, 3, 4, 5, 6, 7, 8}));
        ASSERT_TRUE(r.kernel_entry);
        EXPECT_EQ(r.kernel_entry->args, c.args);
        // Status must reach the kernel as the main routine received it, so the main routine may
        // not leave a change behind.
        EXPECT_EQ(r.kernel_entry->status, c.status_at_main);
        // The counts are instructions executed up to each entry, which puts the main routine
        // before the kernel.
        EXPECT_GT(r.kernel_entry->count, r.main_entry->count);
        // The kernel's own halt ends the run, after its one character.
        ASSERT_TRUE(r.halt);
        EXPECT_EQ(r.halt->pc, simtest::load_address + 12);
        EXPECT_EQ(r.console, "K");
    }
}

// Checks two separate answers: outcome tells how the loader fared, and end tells what stopped the
// run. A kernel that halts or uses up its budget still has the outcome kernel_entered.
TEST(Entries, HowTheRunEnds) {
    struct end_case {
        const char* what;
        std::function<void(sim::board_options&)> adjust;
        sim::outcome outcome;
        sim::run_end end;
        bool main_seen, kernel_seen;
    };
    const end_case cases[] = {
        {"into the kernel and its halt", [](sim::board_options&) {}, sim::outcome::kernel_entered,
         sim::run_end::halt, true, true},
        {"stopped right at kernel entry", [](sim::board_options& o) { o.stop_at_kernel_entry = true; },
         sim::outcome::kernel_entered, sim::run_end::kernel_entry_stop, true, true},
        {"the loader's own halt", [](sim::board_options& o) { o.args[0] = 0xDEAD0000u; }, sim::outcome::halted,
         sim::run_end::halt, true, false},
        {"explicit main address and code size in place of the ELF",
         [](sim::board_options& o) {
             // Without the link, the board is told the two values it would otherwise look up. The
             // code size is the distance from the link address to __loader_code_end.
             o.loader_elf.clear();
             o.main_address = loader().symbol("decompress_and_boot");
             o.code_size = loader().symbol("__loader_code_end") - layout::link_address;
         },
         sim::outcome::kernel_entered, sim::run_end::halt, true, true},
        {"no main address: kernel entry is still seen, and the kernel's own halt",
         [](sim::board_options& o) { o.loader_elf.clear(); }, sim::outcome::kernel_entered, sim::run_end::halt,
         false, true},
        {"no main address, the loader's own halt", [](sim::board_options& o) {
             o.loader_elf.clear();
             o.args[0] = 0xDEAD0000u;
         },
         sim::outcome::halted, sim::run_end::halt, false, false},
        {"the kernel's budget ends the kernel's run, not the verdict",
         [](sim::board_options& o) { o.kernel_budget = 2; }, sim::outcome::kernel_entered, sim::run_end::budget,
         true, true},
    };
    for (const end_case& c : cases) {
        SCOPED_TRACE(c.what);
        sim::board_options o = loader_options();
        c.adjust(o);
        sim::board b(o);
        const sim::run_result r = b.run();
        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_EQ(r.end, c.end);
        EXPECT_EQ(bool(r.main_entry), c.main_seen);
        EXPECT_EQ(bool(r.kernel_entry), c.kernel_seen);
        // The reference count is there because options_for switches it on; the board's normal
        // count must agree with it however the run ends.
        EXPECT_EQ(r.instructions, *r.reference_instructions);
        if (c.end == sim::run_end::budget) {
            // The kernel's budget starts at its entry, so the total is the count at entry plus the
            // 2 allowed.
            EXPECT_EQ(r.instructions, r.kernel_entry->count + 2);
            EXPECT_EQ(r.console, "");  // the store of 'K' is the kernel's third instruction
        }
        if (c.end == sim::run_end::kernel_entry_stop) {
            // The stop comes before the kernel's first instruction: nothing is added to the count,
            // and the pc is still the entry address.
            EXPECT_EQ(r.instructions, r.kernel_entry->count);
            EXPECT_EQ(r.final_pc, simtest::load_address);
            EXPECT_EQ(r.console, "");
        }
        if (c.outcome == sim::outcome::halted) {
            // This symbol is compared without rebasing, because the loader halts in its copy at
            // the link address.
            EXPECT_EQ(r.halt->pc, loader().symbol("loader_halt"));
        }
    }
}

}  // namespace
