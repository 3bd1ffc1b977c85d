// Faults end the run with the instruction that faulted and the address it could not use,
// whether Unicorn reports them as bad accesses or as CPU exceptions.
#include <gtest/gtest.h>

#include "tests/sim/support.h"

namespace {

TEST(Faults, ReportPcAddressAndCount) {
    const simtest::program& p = simtest::load_program("fault");
    const uint32_t s1 = 0x80060000u;
    struct fault_case {
        uint32_t a0;
        const char* kind;
        uint32_t pc;
        uint32_t address;
    };
    const fault_case cases[] = {
        {0, "unmapped read", p.symbol("unmapped_load"), 0x84000008u},
        {1, "address error (load or fetch)", p.symbol("misaligned_load"), s1 + 2},
        {2, "break", p.symbol("break_here"), p.symbol("break_here")},
        {3, "unmapped write", p.symbol("unmapped_store"), 0x84000010u},
        {4, "unmapped fetch", 0x84000000u, 0x84000000u},
        {5, "reserved instruction", 0x80100000u, 0x80100000u},  // the fill pattern, executed
        {6, "address error (load or fetch)", p.symbol("delay_slot"), s1 + 6},
        // The fetch at a misaligned jump target, not the jump or its delay slot.
        {7, "address error (load or fetch)", s1 + 0x22, s1 + 0x22},
    };
    for (const fault_case& c : cases) {
        SCOPED_TRACE(c.a0);
        sim::board_options o = simtest::options_for(p);
        o.args[0] = c.a0;
        std::string console;
        o.on_console = [&](char ch) { console += ch; };
        sim::board b(o);
        const sim::run_result r = b.run();
        EXPECT_EQ(r.outcome, sim::outcome::fault);
        ASSERT_TRUE(r.fault);
        EXPECT_EQ(r.fault->kind, c.kind);
        EXPECT_EQ(r.fault->pc, c.pc);
        EXPECT_EQ(r.fault->address, c.address);
        EXPECT_EQ(r.fault->count, r.instructions);
        EXPECT_EQ(r.instructions, *r.reference_instructions);
        EXPECT_EQ(r.final_pc, c.pc);
        EXPECT_FALSE(r.halt);
    }
}

}  // namespace
