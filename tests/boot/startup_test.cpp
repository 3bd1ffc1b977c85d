// Start-up on the board: the coprocessor-0 set-up, the move to the link address with its
// cache pass, the cleared variables, the stack and the entry into the main routine.

#include <gtest/gtest.h>

#include "tests/boot/boot_images.h"

namespace {

using namespace boot_test;

constexpr uint8_t cp0_count = 9, cp0_compare = 11, cp0_status = 12, cp0_cause = 13, cp0_config = 16,
                  cp0_watchlo = 18, cp0_watchhi = 19;
// The architecture's cache operation codes, written out here rather than taken from the
// loader's header, so that a wrong code there fails these tests.
constexpr uint8_t hit_writeback_inv_d = 0x15, hit_invalidate_i = 0x10;

// Everything that happened before the main routine was entered.
template <typename Event>
std::vector<Event> before_main(const std::vector<Event>& events, const sim::run_result& r) {
    std::vector<Event> early;
    for (const Event& e : events)
        if (e.count < r.main_entry->count) early.push_back(e);
    return early;
}

sim::run_result run_to_kernel(sim::board_options o) {
    o.stop_at_kernel_entry = true;
    sim::board b(std::move(o));
    return b.run();
}

struct start_case {
    const char* name;
    uint32_t place;  // where the boot monitor puts the image
};

class StartedAt : public ::testing::TestWithParam<start_case> {};

TEST_P(StartedAt, EntersTheMainRoutineWithItsStateSet) {
    const built_image& img = demo_image();
    const std::array<uint32_t, 4> args = {0x00000000u, 0xFFFFFFFFu, 0x80060000u, 0x13579BDFu};
    sim::board_options o = options_for(img);
    o.place_address = GetParam().place;
    o.args = args;
    o.stop_at_kernel_entry = true;
    sim::board b(o);
    sim::run_result r = b.run();
    ASSERT_TRUE(r.main_entry) << sim::outcome_name(r.outcome);
    const sim::main_entry& m = *r.main_entry;

    EXPECT_EQ(m.args, args);
    EXPECT_EQ(m.sp, img.symbol("__loader_initial_sp"));
    EXPECT_EQ(m.sp, img.copy_end() + layout::loader_variables_size + layout::stack_size -
                        layout::initial_stack_gap);
    // ra: where the position probe returned, at the run address.
    EXPECT_EQ(m.ra, img.symbol("probe_return") - layout::link_address + GetParam().place);
    for (uint32_t word : m.loader_vars) EXPECT_EQ(word, 0u);

    const bool relocating = GetParam().place != layout::link_address;
    const std::vector<sim::cache_op> ops = before_main(r.cache_ops, r);
    const std::vector<sim::sync_op> syncs = before_main(r.syncs, r);
    if (!relocating) {
        EXPECT_TRUE(ops.empty());
        EXPECT_TRUE(syncs.empty());
        return;
    }
    // Each copied line: data write-back-invalidate, then instruction invalidate, up to
    // but not including the copy end; then one sync.
    constexpr uint32_t line_size = layout::cache_line_size;
    const uint32_t lines = (img.copy_end() - layout::link_address) / line_size;
    ASSERT_EQ(ops.size(), 2 * lines);
    for (uint32_t i = 0; i < lines; i++) {
        ASSERT_EQ(ops[2 * i].op, hit_writeback_inv_d) << i;
        ASSERT_EQ(ops[2 * i + 1].op, hit_invalidate_i) << i;
        ASSERT_EQ(ops[2 * i].address, layout::link_address + line_size * i);
        ASSERT_EQ(ops[2 * i + 1].address, layout::link_address + line_size * i);
    }
    ASSERT_EQ(syncs.size(), 1u);
    EXPECT_GT(syncs[0].count, ops.back().count);

    // The copy: the blob at the link address, and in the gap up to the copy end the
    // bytes that followed the image where it was placed.
    EXPECT_EQ(b.read_memory(layout::link_address, static_cast<uint32_t>(img.blob.size())), img.blob);
    const uint32_t gap = img.copy_end() - layout::link_address - static_cast<uint32_t>(img.blob.size());
    EXPECT_EQ(b.read_memory(layout::link_address + static_cast<uint32_t>(img.blob.size()), gap),
              b.read_memory(GetParam().place + static_cast<uint32_t>(img.blob.size()), gap));
    // Nothing beyond the copy end was written by the copy: the variables were zeroed, and
    // the word after them still holds the fill (the stack is used only from its top).
    EXPECT_EQ(b.read_word(img.copy_end() + layout::loader_variables_size), sim::ram_fill_word);
}

INSTANTIATE_TEST_SUITE_P(Startup, StartedAt,
                         ::testing::Values(start_case{"LoadAddress", layout::load_address},
                                           start_case{"LinkAddress", layout::link_address},
                                           start_case{"ElsewhereInKseg0", 0x80400000u}),
                         [](const auto& info) { return info.param.name; });

TEST(Startup, WritesCoprocessorZeroInOrder) {
    for (uint32_t status : {0x00000000u, 0x20400004u, 0x0000FF17u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(testing::Message() << std::hex << status);
        sim::board_options o = options_for(demo_image());
        o.status = status;
        sim::run_result r = run_to_kernel(o);
        ASSERT_TRUE(r.main_entry);
        const std::vector<sim::cp0_write> writes = before_main(r.cp0_writes, r);
        ASSERT_EQ(writes.size(), 7u);
        const uint8_t order[] = {cp0_watchlo, cp0_watchhi, cp0_cause, cp0_status, cp0_config, cp0_count, cp0_compare};
        for (unsigned i = 0; i < 7; i++) {
            EXPECT_EQ(writes[i].reg, order[i]) << i;
            EXPECT_EQ(writes[i].sel, 0) << i;
        }
        for (unsigned i : {0u, 1u, 2u, 5u, 6u}) EXPECT_EQ(writes[i].value, 0u) << i;
        // CU0 set; KSU, ERL, EXL and IE cleared; every other bit as it was.
        EXPECT_EQ(writes[3].value, (status | 0x10000000u) & ~0x1Fu);
        // Config: K0 = 3 (the CPU model's Config is fixed, 0x80008482 at reset).
        EXPECT_EQ(writes[4].value, 0x80008483u);
        EXPECT_EQ(r.main_entry->status, writes[3].value);
    }
}

TEST(Startup, ArgumentWordsReachTheMainRoutineBitForBitOnBothPaths) {
    const std::array<uint32_t, 4> sets[] = {
        {0, 0, 0, 0}, {~0u, ~0u, ~0u, ~0u}, {0x81800000u, 0x80060000u, 0x00000001u, 0x7FFFFFFFu}};
    for (uint32_t place : {layout::load_address, layout::link_address}) {
        for (const auto& args : sets) {
            sim::board_options o = options_for(demo_image());
            o.place_address = place;
            o.args = args;
            sim::run_result r = run_to_kernel(o);
            ASSERT_TRUE(r.main_entry);
            EXPECT_EQ(r.main_entry->args, args) << std::hex << place;
        }
    }
}

}  // namespace
