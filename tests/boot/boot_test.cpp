// Whole boots on the board: the console of every ending, the decoded kernel in memory, the
// final cache pass, and what the kernel receives.

#include <gtest/gtest.h>

#include <cstdio>

#include "decompress/lzma_model.h"
#include "tests/boot/boot_images.h"
#include "tests/boot/console_texts.h"

namespace {

using namespace boot_test;

// The buffer holds eight digits and the terminator, so 1 comes out as 00000001, the fixed width
// expected in the demo kernel's line.
std::string hex8(uint32_t v) {
    char text[9];
    std::snprintf(text, sizeof text, "%08x", v);
    return text;
}

std::vector<uint8_t> fixture(const std::string& name) {
    return read_file(std::string(TARNISK_BOOT_FIXTURES_DIR) + "/" + name);
}

// The final pass: the cache operations after the main routine was entered.
std::vector<sim::cache_op> final_pass(const sim::run_result& r) {
    std::vector<sim::cache_op> ops;
    // Strictly later than the entry, so the start-up copy's own cache operations stay out. A boot
    // that never entered the main routine yields an empty list.
    for (const sim::cache_op& op : r.cache_ops)
        if (r.main_entry && op.count > r.main_entry->count) ops.push_back(op);
    return ops;
}

// Instruction count at which the console's character `at` was stored.
uint64_t store_count(const sim::run_result& r, size_t at) {
    // The decrement sits behind the kind check, so UART reads are passed over and only writes
    // count: with at = 2 the third write's count is returned. This relies on one write for each
    // console character.
    for (const sim::uart_access& a : r.uart)
        if (a.kind == sim::uart_access::write && at-- == 0) return a.count;
    ADD_FAILURE() << "no store " << at;
    return 0;
}

// Callers first assert that the kernel was entered, because the main entry is dereferenced below.
// A failed ASSERT leaves only this helper; the calling test goes on.
void expect_pass_covers(const sim::run_result& r, uint32_t lines) {
    std::vector<sim::cache_op> ops = final_pass(r);
    ASSERT_EQ(ops.size(), 2 * size_t{lines});
    for (uint32_t i = 0; i < lines; i++) {
        // The data line must be written back before the instruction line is dropped: the other way
        // round, a fetch in between could refill the instruction cache with the old bytes from
        // memory.
        ASSERT_EQ(ops[2 * i].op, 0x15) << "line " << i;
        ASSERT_EQ(ops[2 * i + 1].op, 0x10) << "line " << i;
        ASSERT_EQ(ops[2 * i].address, layout::load_address + 32 * i);
        ASSERT_EQ(ops[2 * i + 1].address, layout::load_address + 32 * i);
    }
    // "done!" before the pass, the start message after its last line, and no sync after it.
    const size_t done = r.console.find("done!"), start = r.console.find("Starting kernel");
    ASSERT_NE(start, std::string::npos);
    // A pass of no lines has no first or last operation, and front() or back() on an empty vector
    // is undefined.
    if (lines) {
        // "done!" is five characters, so done + 5 is the line feed after it: the whole message,
        // with the start of its line end, must be out before the first cache operation.
        EXPECT_LT(store_count(r, done + 5), ops.front().count);
        EXPECT_GT(store_count(r, start), ops.back().count);
    }
    for (const sim::sync_op& s : r.syncs) EXPECT_LT(s.count, r.main_entry->count);
}

// Options given in `with` replace those made from the image entirely, except that stop_at_kernel
// always decides the stop. They are copied, so the caller's own stay as they were. The board dies
// on return; tests that read memory afterwards keep a board themselves.
sim::run_result boot(const built_image& img, bool stop_at_kernel = true, sim::board_options* with = nullptr) {
    sim::board_options o = with ? *with : options_for(img);
    o.stop_at_kernel_entry = stop_at_kernel;
    sim::board b(o);
    return b.run();
}

TEST(Boot, DemoKernelReceivesTheBootMonitorsWords) {
    const std::array<uint32_t, 4> sets[] = {
        sim::default_args, {0, 0, 0, 0}, {~0u, ~0u, ~0u, ~0u}, {0x80060000u, 0x81800000u, 0xB8020000u, 0x1u}};
    for (const auto& args : sets) {
        sim::board_options o = options_for(demo_image());
        o.args = args;
        // Passing false lets the kernel run past its entry, so that it prints the words it was
        // given.
        sim::run_result r = boot(demo_image(), false, &o);
        ASSERT_EQ(r.outcome, sim::outcome::kernel_entered);
        EXPECT_EQ(r.end, sim::run_end::halt) << "the demo kernel ends in its own loop";
        ASSERT_TRUE(r.kernel_entry);
        EXPECT_EQ(r.kernel_entry->args, args);
        // The last write to register 12, the Status register, wins: that is the value the kernel
        // finds when it reads the register itself.
        uint32_t status = 0;
        for (const sim::cp0_write& w : r.cp0_writes)
            if (w.reg == 12) status = w.value;
        // The config word is the reset value 80008482 with its low three bits, K0, set to 3.
        EXPECT_EQ(r.console, console_started + "Demo kernel: a0=" + hex8(args[0]) + " a1=" + hex8(args[1]) + " a2=" +
                                 hex8(args[2]) + " a3=" + hex8(args[3]) + " status=" + hex8(status) +
                                 " config=80008483\n\r");
    }
}

TEST(Boot, KernelIsDecodedInPlaceAndNothingElseChanges) {
    const built_image& img = demo_image();
    booted_to_kernel booted(options_for(img));
    sim::board& b = booted.board;
    const sim::run_result& r = booted.result;
    ASSERT_EQ(r.outcome, sim::outcome::kernel_entered);
    const std::vector<uint8_t> kernel = read_file(TARNISK_DEMO_KERNEL);
    const uint32_t kernel_size = static_cast<uint32_t>(kernel.size());
    const uint32_t blob_size = static_cast<uint32_t>(img.blob.size());
    // The remainder below is computed unsigned, so a kernel longer than the blob would wrap it to
    // a huge length.
    ASSERT_LT(kernel_size, blob_size) << "the checks below assume the demo kernel is the shorter";
    EXPECT_EQ(b.read_memory(layout::load_address, kernel_size), kernel);
    // The rest of the loaded image keeps its bytes: the loader clears nothing.
    EXPECT_EQ(b.read_memory(layout::load_address + kernel_size, blob_size - kernel_size),
              std::vector<uint8_t>(img.blob.begin() + kernel_size, img.blob.end()));

    // Both bounds must be multiples of four, since whole words are put together, high byte first
    // as this big-endian CPU stores them. The ASSERT returns from the lambda only, so the later
    // ranges are still checked.
    auto expect_fill = [&](uint32_t from, uint32_t to) {
        std::vector<uint8_t> bytes = b.read_memory(from, to - from);
        for (uint32_t i = 0; i < bytes.size(); i += 4)
            ASSERT_EQ((uint32_t{bytes[i]} << 24 | bytes[i + 1] << 16 | bytes[i + 2] << 8 | bytes[i + 3]),
                      sim::ram_fill_word)
                << std::hex << from + i;
    };
    // Rounded up to a whole word for expect_fill: a blob ending at offset 5 gives 8. The up to
    // three bytes skipped here are not compared.
    const uint32_t load_end = (layout::load_address + blob_size + 3) & ~3u;
    expect_fill(0x80000000u, layout::load_address);
    expect_fill(load_end, layout::link_address);
    EXPECT_EQ(b.read_memory(layout::link_address, blob_size), img.blob);
    const uint32_t stack_top = img.symbol("__loader_stack_top");
    // The workspace begins where the stack ends, with four bytes to a counter, so its end follows
    // from the counter count for the demo stream's properties.
    const uint32_t workspace_end = stack_top + 4 * lzma_workspace_counters(1, 2);
    expect_fill(workspace_end, 0x80000000u + sim::default_ram_size);
    // The counters were all written, and the stack was used from its top only.
    EXPECT_NE(b.read_word(workspace_end - 4), sim::ram_fill_word);
    // The 32 bytes skipped after the copy end are the loader's eight variable words. The top 1024
    // bytes of the stack are left out as the part the loader may use; a deeper call chain would
    // fail here.
    expect_fill(img.copy_end() + 32, stack_top - 1024);
}

// Lines are counted by rounding up: 32 bytes give (32 + 31) / 32 = 1 line, 33 bytes give 2, and
// size 0 gives an empty pass.
TEST(Boot, FinalCachePassCoversTheDeclaredSize) {
    struct pass_case {
        const char* image;
        uint32_t lines;
    };
    const uint32_t demo_size = static_cast<uint32_t>(read_file(TARNISK_DEMO_KERNEL).size());
    const pass_case cases[] = {
        {"boot_size_0", 0},
        {"boot_kernel_1", 1},
        {"boot_kernel_32", 1},
        {"boot_kernel_33", 2},
        {TARNISK_DEMO_IMAGE, (demo_size + 31) / 32},
        // The end marker comes 100 bytes early: the pass still covers the declared size.
        {"boot_early_end", (demo_size + 100 + 31) / 32},
        // No size declared: the pass stops at the last line below the link address.
        {"boot_unknown_size", layout::load_area_size / 32},
    };
    for (const pass_case& c : cases) {
        SCOPED_TRACE(c.image);
        sim::run_result r = boot(image_named(c.image));
        ASSERT_EQ(r.outcome, sim::outcome::kernel_entered) << r.console;
        EXPECT_EQ(r.console, console_started);
        ASSERT_TRUE(r.kernel_entry);
        EXPECT_EQ(r.kernel_entry->args, sim::default_args);
        expect_pass_covers(r, c.lines);
    }
}

// The decoder must stop at the end marker here, once with 100 bytes of the declared size still to
// come and once with no size to count down. Either way the output equals the demo kernel.
TEST(Boot, EarlyEndMarkerAndUnknownSizeDecodeTheWholeKernel) {
    const std::vector<uint8_t> kernel = read_file(TARNISK_DEMO_KERNEL);
    for (const char* name : {"boot_early_end", "boot_unknown_size"}) {
        SCOPED_TRACE(name);
        booted_to_kernel booted(options_for(image_named(name)));
        sim::board& b = booted.board;
        const sim::run_result& r = booted.result;
        ASSERT_EQ(r.outcome, sim::outcome::kernel_entered);
        EXPECT_EQ(b.read_memory(layout::load_address, static_cast<uint32_t>(kernel.size())), kernel);
    }
}

TEST(Boot, KernelThatFillsTheLoadAreaToItsLastByte) {
    const built_image& img = image_named("boot_kernel_full");
    booted_to_kernel booted(options_for(img));
    sim::board& b = booted.board;
    const sim::run_result& r = booted.result;
    ASSERT_EQ(r.outcome, sim::outcome::kernel_entered) << r.console;
    EXPECT_EQ(r.console, console_started);
    // Comparing whole vectors also requires the fixture to be exactly as long as the load area.
    EXPECT_EQ(b.read_memory(layout::load_address, layout::load_area_size), fixture("kernel-full.bin"));
    // The relocated blob starts right behind the last decoded byte, so a write one byte too far
    // would show up here.
    EXPECT_EQ(b.read_memory(layout::link_address, static_cast<uint32_t>(img.blob.size())), img.blob);
    expect_pass_covers(r, layout::load_area_size / 32);
}

TEST(Boot, FailuresEndInTheirMessageAndAHalt) {
    struct failure_case {
        const char* image;
        std::string console;
        bool decoded;  // whether decoding was started
    };
    const failure_case cases[] = {
        {"boot_properties_225", console_bad_properties, false},
        {"boot_properties_255", console_bad_properties, false},
        {"boot_truncated", console_data_error, true},
        {"boot_corrupted", console_data_error, true},
        {"boot_overflow", console_data_error, true},
    };
    for (const failure_case& c : cases) {
        SCOPED_TRACE(c.image);
        const built_image& img = image_named(c.image);
        sim::board_options o = options_for(img);
        // The board is kept in the test because the loader's variables and the blob are read from
        // its memory after the run.
        sim::board b(o);
        sim::run_result r = b.run();
        EXPECT_EQ(r.outcome, sim::outcome::halted);
        EXPECT_EQ(r.end, sim::run_end::halt);
        EXPECT_EQ(r.console, c.console);
        EXPECT_FALSE(r.kernel_entry);
        EXPECT_TRUE(final_pass(r).empty());

        // The header step's leavings: the cursor 13 bytes into the stream, the count 13
        // less, and without valid properties no split and no workspace.
        const uint32_t stream_start = img.symbol("payload_stream_start");
        const uint32_t stream_end = img.symbol("payload_stream_end");
        const uint32_t vars = b.loader_vars_address();
        // The 13 bytes are the LZMA header: one of properties, four of dictionary size and eight
        // of uncompressed size. They are consumed even when the properties are then refused.
        EXPECT_EQ(b.read_word(vars + 0), stream_end - stream_start - 13);
        EXPECT_EQ(b.read_word(vars + 4), stream_start + 13);
        EXPECT_EQ(b.read_word(vars + 28), layout::load_address);
        if (!c.decoded) {
            // Words 2 to 5 lie at byte offsets 8 to 20 and still hold the zeros from start-up.
            // Word 5 is the one that holds the workspace address once decoding has begun.
            for (uint32_t word = 2; word <= 5; word++) EXPECT_EQ(b.read_word(vars + 4 * word), 0u) << word;
        } else {
            EXPECT_EQ(b.read_word(vars + 20), img.symbol("__loader_workspace"));
        }
        // Decoding never writes at or above the link address: the relocated blob is whole.
        EXPECT_EQ(b.read_memory(layout::link_address, static_cast<uint32_t>(img.blob.size())), img.blob);
    }
}

TEST(Boot, SeveralMegabytesOfRealMipsCode) {
    const built_image& img = image_named("boot_mips_4m");
    const std::vector<uint8_t> kernel = fixture("mips-4m.bin");
    booted_to_kernel booted(options_for(img));
    sim::board& b = booted.board;
    const sim::run_result& r = booted.result;
    ASSERT_EQ(r.outcome, sim::outcome::kernel_entered) << r.console;
    EXPECT_EQ(r.console, console_started);
    EXPECT_EQ(b.read_memory(layout::load_address, static_cast<uint32_t>(kernel.size())), kernel);
    expect_pass_covers(r, static_cast<uint32_t>((kernel.size() + 31) / 32));

    // The character before "done!" is the space printed ahead of decoding, and the 'd' is the
    // first one stored after it, so the difference of their counts brackets the decoding.
    const size_t last_before = r.console.find("done!") - 1;
    const uint64_t decoding = store_count(r, last_before + 1) - store_count(r, last_before);
    // The figures are only printed; no limit is checked, so a slower decoder does not fail the
    // test.
    std::printf("decoding %zu bytes of MIPS code: %llu instructions, %.2f per output byte; whole boot %llu\n",
                kernel.size(), static_cast<unsigned long long>(decoding), double(decoding) / kernel.size(),
                static_cast<unsigned long long>(r.instructions));
}

}  // namespace
