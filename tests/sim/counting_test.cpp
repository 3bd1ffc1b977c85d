// The cheap instruction count (block lengths) against hand counts and against the slow
// reference count (a hook on every instruction), including runs the budget cuts short.
#include <gtest/gtest.h>

#include "tests/sim/support.h"

namespace {

using sim::outcome;

struct count_case {
    const char* what;
    const char* program;
    uint32_t a0;
    uint64_t budget;
    outcome expected;
    // Signed so that -1 can mark a case without a hand count.
    int64_t instructions;  // -1: only compared with the reference count
};

// "spin" costs 4 instructions plus 9 for each iteration, so 100 iterations take 904. That total is
// then used as a budget, and one less must stop the run at 903 without a halt.
const count_case cases[] = {
    {"straight line", "straight", 0, sim::default_budget, outcome::halted, 5},
    {"loops, delay slots, call and return", "count", 0, sim::default_budget, outcome::halted, 308},
    {"loop of 100 iterations", "spin", 100, sim::default_budget, outcome::halted, 4 + 100 * 9},
    {"budget exactly enough to reach the halt", "spin", 100, 904, outcome::halted, 904},
    {"budget one short of the halt", "spin", 100, 903, outcome::budget_exhausted, 903},
    {"budget ending inside the loop body", "spin", 1000, 500, outcome::budget_exhausted, 500},
    {"budget ending on a delay slot", "spin", 1000, 4 + 8, outcome::budget_exhausted, 12},
    {"budget of zero", "spin", 1000, 0, outcome::budget_exhausted, 0},
    {"console traffic through MMIO", "uart", 0, sim::default_budget, outcome::halted, -1},
    {"relocating loader into its kernel", "mini_loader", 1, sim::default_budget, outcome::kernel_entered, -1},
};

// The fast count works on whole blocks, so the budgets that end inside a block check that just the
// executed part of it is counted.
TEST(InstructionCount, IsExactAndMatchesTheReferenceCount) {
    for (const count_case& c : cases) {
        SCOPED_TRACE(c.what);
        sim::board_options o = simtest::options_for(simtest::load_program(c.program));
        o.args[0] = c.a0;
        o.budget = c.budget;
        // Without the loader's symbols the board cannot recognise kernel entry, and this case
        // would end on its budget instead.
        if (std::string(c.program) == "mini_loader") o.loader_elf = simtest::load_program(c.program).elf;
        sim::board b(o);
        const sim::run_result r = b.run();
        EXPECT_EQ(r.outcome, c.expected);
        // Fatal, because the value is dereferenced next; it is present since options_for switches
        // the reference count on.
        ASSERT_TRUE(r.reference_instructions);
        EXPECT_EQ(r.instructions, *r.reference_instructions);
        if (c.instructions >= 0) {
            EXPECT_EQ(r.instructions, uint64_t(c.instructions));
        }
        EXPECT_LE(r.instructions, c.budget);
        // Runs cut short by the budget have no halt record.
        if (r.halt) {
            EXPECT_EQ(r.halt->count, r.instructions);
        }
    }
}

// An event's count is the number of instructions finished before the one that caused it.
TEST(InstructionCount, EventsCarryTheCountOfTheirInstruction) {
    // uart: lui, jal, li (delay slot), then the first status read.
    const simtest::program& p = simtest::load_program("uart");
    sim::board b(simtest::options_for(p));
    const sim::run_result r = b.run();
    ASSERT_FALSE(r.uart.empty());
    // Three instructions come before the first status read, which does not count itself.
    EXPECT_EQ(r.uart[0].count, 3u);
    EXPECT_EQ(r.uart[0].pc, p.symbol("put"));
    // Strictly greater, because each access here comes from a separately executed instruction.
    for (size_t i = 1; i < r.uart.size(); i++) EXPECT_GT(r.uart[i].count, r.uart[i - 1].count);
}

}  // namespace
