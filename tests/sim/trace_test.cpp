// CP0 writes, cache operations and syncs, traced at both places the code runs from:
// start-up where the image was placed, the main routine at the link address.
#include <gtest/gtest.h>

#include "boot/layout.h"
#include "tests/sim/support.h"

namespace {

const simtest::program& loader() { return simtest::load_program("mini_loader"); }

// Where start-up runs is listed apart from the requested placement, because an empty request falls
// back to the segment's address.
struct placement_case {
    const char* what;
    std::optional<uint32_t> place;  // default: the segment's address, 0x80060000
    uint32_t run_address;
};

const placement_case placements[] = {
    {"placed where the segment says", std::nullopt, simtest::load_address},
    {"placed higher in kseg0", 0x80400000u, 0x80400000u},
    {"placed at the link address: no copy", layout::link_address, layout::link_address},
};

// The same loader is booted from three places. What start-up does must show up at addresses that
// move with the image, and what the main routine does at fixed link addresses.
TEST(Trace, StartupAndMainRoutineAtTheirOwnPlaces) {
    const uint32_t link = layout::link_address;
    const uint32_t copy_end = loader().symbol("__copy_end");
    for (const placement_case& c : placements) {
        SCOPED_TRACE(c.what);
        sim::board_options o = simtest::options_for(loader());
        o.loader_elf = loader().elf;
        o.place_address = c.place;
        // Start-up sets CU0 and clears the low five bits, so 0x00400004 turns into the 0x10400000
        // expected in the last CP0 write.
        o.status = 0x00400004u;
        sim::board b(o);
        // The loader variables begin right where the copied part of the image ends.
        EXPECT_EQ(b.loader_vars_address(), copy_end);
        const sim::run_result r = b.run();
        ASSERT_EQ(r.outcome, sim::outcome::kernel_entered);
        // Translates a start-up symbol from its link address to where it runs. With the image at
        // 0x80400000, a symbol 0x10 past the link address gives 0x80400010.
        auto at_run = [&](const char* sym) { return loader().symbol(sym) - link + c.run_address; };

        struct expected_cp0 {
            uint8_t reg, sel;
            uint32_t value;
        };
        // Registers 18 and 19 are the MIPS watch registers, and 12 is Status.
        const expected_cp0 cp0[] = {{18, 0, 0}, {19, 0, 0x1234ABCDu}, {18, 1, 0x1234ABCDu}, {12, 0, 0x10400000u}};
        ASSERT_EQ(r.cp0_writes.size(), std::size(cp0));  // the kernel over start-up's first copy adds none
        for (size_t i = 0; i < std::size(cp0); i++) {
            EXPECT_EQ(r.cp0_writes[i].reg, cp0[i].reg) << i;
            EXPECT_EQ(r.cp0_writes[i].sel, cp0[i].sel) << i;
            EXPECT_EQ(r.cp0_writes[i].value, cp0[i].value) << i;
        }
        EXPECT_EQ(r.cp0_writes[0].pc, c.run_address);
        // The first write is the very first instruction executed, so nothing has been counted
        // before it.
        EXPECT_EQ(r.cp0_writes[0].count, 0u);
        EXPECT_EQ(r.cp0_writes[3].pc, at_run("status_write"));

        std::vector<sim::cache_op> expected;
        std::vector<sim::sync_op> syncs;
        // When the image already sits at the link address, start-up copies nothing and so issues
        // no cache operations or sync of its own.
        if (c.run_address != link) {
            // Each 32-byte line of the copy is written back from the data cache (0x15) and then
            // invalidated in the instruction cache (0x10), so that the new code is what gets
            // fetched. The loop ends on equality, so the copied size must be a multiple of 32.
            for (uint32_t line = link; line != copy_end; line += 32) {
                // The address is in the copy at the link address, while the PC is in the image
                // being run. The final 0 fills the count, which is not compared with the trace.
                expected.push_back({0x15, line, at_run("startup_lines"), 0});
                expected.push_back({0x10, line, at_run("startup_lines") + 4, 0});
            }
            syncs.push_back({at_run("startup_sync"), 0});
        }
        // Used untranslated, because the main routine runs at its link address for every
        // placement.
        const uint32_t main_lines = loader().symbol("main_lines");
        for (uint32_t i = 0; i < 4; i++)  // offsets -32 and 0 from 0x80060020
            expected.push_back({uint8_t(i % 2 ? 0x10 : 0x15), simtest::load_address + (i / 2) * 32, main_lines + 4 * i, 0});
        syncs.push_back({loader().symbol("main_sync"), 0});

        ASSERT_EQ(r.cache_ops.size(), expected.size());
        for (size_t i = 0; i < expected.size(); i++) {
            SCOPED_TRACE(i);
            EXPECT_EQ(r.cache_ops[i].op, expected[i].op);
            EXPECT_EQ(r.cache_ops[i].address, expected[i].address);
            EXPECT_EQ(r.cache_ops[i].pc, expected[i].pc);
            // Exact counts are not pinned down, just that the operations follow one another.
            if (i) {
                EXPECT_GT(r.cache_ops[i].count, r.cache_ops[i - 1].count);
            }
        }
        ASSERT_EQ(r.syncs.size(), syncs.size());
        for (size_t i = 0; i < syncs.size(); i++) EXPECT_EQ(r.syncs[i].pc, syncs[i].pc);
        // The last sync must come before the jump, so the cache work on the kernel is finished
        // when it starts.
        EXPECT_LT(r.syncs.back().count, r.kernel_entry->count);
    }
}

TEST(Trace, OnlyTheCodeRegionIsWatched) {
    // A code size that ends before the third CP0 write: the first two are all that is seen.
    const uint32_t third = 0x10;  // mtc0 $t0, $18, 1
    sim::board_options o = simtest::options_for(loader());
    o.loader_elf = loader().elf;
    // Sixteen bytes cover the instructions at offsets 0 to 0xC, so the second write, at 0xC, is
    // the last one inside.
    o.code_size = third;
    sim::board b(o);
    const sim::run_result r = b.run();
    ASSERT_EQ(r.cp0_writes.size(), 2u);
    EXPECT_EQ(r.cp0_writes[1].pc, simtest::load_address + 0xC);
    // The loader's cache operations and syncs lie beyond those sixteen bytes, so none may be
    // recorded.
    EXPECT_TRUE(r.cache_ops.empty());
    EXPECT_TRUE(r.syncs.empty());
}

}  // namespace
