// tarnisk-sim's verdict with nothing but the image: the loader's outcome as the exit status,
// what the kernel did afterwards on a line of its own, and every input error as one line
// before anything runs.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "boot/layout.h"
#include "sim/verdict.h"
#include "tests/sim/support.h"

namespace {

using simtest::run_cli;

// Any failure of stat counts as absent, whatever its cause.
bool exists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// Each built image has a directory of its own, and the ELF inside has the same name in all of
// them.
std::string built_image(const std::string& name) {
    return std::string(TARNISK_IMAGES_DIR) + "/" + name + "/tarnisk.elf";
}

TEST(Verdict, TheDemoImageAloneEntersTheKernelAndSaysWhatItDid) {
    // The image path is the whole command line, so this checks the defaults: the arguments
    // 0x11111111 to 0x44444444 come from the simulator itself.
    const simtest::cli_run r = run_cli(built_image(TARNISK_DEMO_IMAGE));
    EXPECT_EQ(r.status, sim::exit_kernel_entered) << r.err;
    // What the programs print on the UART arrives on standard output, while the simulator's own
    // verdict goes to standard error.
    EXPECT_NE(r.out.find("Starting kernel at 80060000...\n\r\n\rDemo kernel: a0=11111111 a1=22222222"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.err.find("tarnisk-sim: loader: entered the kernel at 0x80060000 after "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("a0..a3 = 0x11111111 0x22222222 0x33333333 0x44444444\n"), std::string::npos) << r.err;
    // The leading newline in the search makes the kernel's part start a line of its own, behind
    // the loader's.
    EXPECT_NE(r.err.find("\ntarnisk-sim: kernel: ran "), std::string::npos) << r.err;
    // Only the start of the pc is matched, so the demo kernel can change in length without
    // breaking this.
    EXPECT_NE(r.err.find("instructions, then halted in an endless loop at pc 0x8006"), std::string::npos) << r.err;
}

TEST(Verdict, ABadPayloadEndsInTheLoadersHaltWithItsOwnStatus) {
    struct bad_image {
        const char* image;
        int status;
        const char* says;
    };
    // Corrupted and truncated payloads share one status and one text; an invalid properties byte
    // has its own.
    const bad_image cases[] = {
        {"boot_corrupted", sim::exit_data_error, "the payload stream is damaged (data error)"},
        {"boot_truncated", sim::exit_data_error, "the payload stream is damaged (data error)"},
        {"boot_properties_225", sim::exit_bad_properties, "the payload's properties byte is invalid"},
    };
    for (const bad_image& c : cases) {
        SCOPED_TRACE(c.image);
        const simtest::cli_run r = run_cli(built_image(c.image));
        EXPECT_EQ(r.status, c.status) << r.err;
        // The prefix 0x818 places the halt in the loader's copy at its link address, not in the
        // image at 0x80060000.
        EXPECT_NE(r.err.find("tarnisk-sim: loader: halted at pc 0x818"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        // The kernel was not entered, so the verdict may not mention one.
        EXPECT_EQ(r.err.find("kernel:"), std::string::npos) << r.err;
    }
}

TEST(Verdict, EachFailureTextOfTheLoaderHasItsExitStatus) {
    const std::string halts = simtest::write_temp("halts.elf", simtest::load_program("halts").image);
    struct text_case {
        const char* a0;
        int status;
        sim::halt_reason reason;
    };
    // a0 selects which failure text the program prints before it halts. The last one matches none
    // of the known texts, so it falls back to the general status for a halted loader.
    const text_case cases[] = {
        {"0", sim::exit_print_engine_error, sim::halt_reason::print_engine},
        {"1", sim::exit_bad_properties, sim::halt_reason::bad_properties},
        {"2", sim::exit_data_error, sim::halt_reason::data_error},
        {"3", sim::exit_loader_halted, sim::halt_reason::unrecognised},
    };
    for (const text_case& c : cases) {
        SCOPED_TRACE(c.a0);
        // Each text is checked twice: through the command's exit status, and on a board in this
        // process, where the recognised reason can be read directly.
        EXPECT_EQ(run_cli(std::string("--a0 ") + c.a0 + " " + halts).status, c.status);
        sim::board_options o = simtest::options_for(simtest::load_program("halts"));
        o.args[0] = uint32_t(std::stoul(c.a0));
        sim::board b(o);
        const sim::run_result r = b.run();
        EXPECT_EQ(r.outcome, sim::outcome::halted);
        EXPECT_EQ(r.loader_halt, c.reason);
    }
}

// What the kernel does after its entry is the kernel's: the verdict stays "entered".
TEST(Verdict, WhatTheKernelDidAfterEntryIsToldApart) {
    const simtest::program& p = simtest::load_program("kernels");
    struct kernel_case {
        const char* what;
        uint32_t a0;
        sim::run_end end;
        uint64_t kernel_instructions;
        const char* says;
    };
    // A faulting instruction is not counted. The first kernel faults at 0x80060004, its second
    // instruction, and so ran 1.
    const kernel_case cases[] = {
        {"reads a device the board does not have", 0, sim::run_end::fault, 1,
         "kernel: ran 1 instruction, then read 0xb8060090 (pc 0x80060004), which is neither RAM nor the UART: a "
         "device or memory this simulator does not model (it models 64 MiB of RAM at physical 0 and the UART at "
         "0xb8020000)\n"},
        {"loops without end", 1, sim::run_end::budget, 1000,
         "kernel: ran 1000 instructions and was stopped at pc 0x8006000"},
        {"runs into the fill word", 2, sim::run_end::fault, 3,
         "kernel: ran 3 instructions, then stopped at pc 0x80070000 on a CPU exception (reserved instruction)"},
    };
    for (const kernel_case& c : cases) {
        SCOPED_TRACE(c.what);
        sim::board_options o = simtest::options_for(p);
        // Replaces the image from options_for, which is wrapped at 0x80060000. That is the address
        // where the kernel is entered, so the program standing in for the loader is wrapped at the
        // link address.
        o.image = simtest::wrap_elf(p.blob, layout::link_address);
        o.args[0] = c.a0;
        // Bounds the kernel that loops without end; the other two fault long before 1000
        // instructions.
        o.kernel_budget = 1000;
        sim::board b(o);
        const sim::run_result r = b.run();
        ASSERT_EQ(r.outcome, sim::outcome::kernel_entered);
        EXPECT_EQ(r.end, c.end);
        // The total includes the loader's instructions, so the count at entry is taken off to
        // leave the kernel's share.
        EXPECT_EQ(r.instructions - r.kernel_entry->count, c.kernel_instructions);
        // A fault or a spent budget after entry must not change the exit status.
        EXPECT_EQ(sim::exit_status(r), sim::exit_kernel_entered);
        const std::string verdict = sim::verdict_text(r, sim::default_ram_size);
        // Position 0 is required: the loader's line comes first, whatever the kernel did.
        EXPECT_EQ(verdict.find("loader: entered the kernel at 0x80060000 after "), 0u) << verdict;
        EXPECT_NE(verdict.find(c.says), std::string::npos) << verdict;
    }
    // Left to itself, the looping kernel is stopped by the default share, promptly.
    const std::string image = simtest::write_temp("kernels.elf", simtest::wrap_elf(p.blob, layout::link_address));
    // No --kernel-budget is given here, so the default has to end the loop.
    const simtest::cli_run r = run_cli("--a0 1 " + image);
    EXPECT_EQ(r.status, sim::exit_kernel_entered);
    EXPECT_NE(r.err.find("kernel: ran " + std::to_string(sim::default_kernel_budget) + " instructions"),
              std::string::npos)
        << r.err;
}

TEST(Verdict, InputErrorsAreOneLineAndLeaveNoReport) {
    const std::string image = simtest::write_temp("good.elf", simtest::load_program("straight").image);
    const std::string empty = simtest::write_temp("empty.elf", {});
    const std::string missing = simtest::temp_path("missing.elf");
    const std::string report = simtest::temp_path("report.json");
    const std::string no_dir = simtest::temp_path("no_such_dir") + "/report.json";
    struct error_case {
        std::string args, file, says;
    };
    // The second field is the path the message must open with, and it is the file at fault, not
    // always the image. It is empty in the last case, where the message goes straight to \"cannot
    // boot\".
    const error_case cases[] = {
        {missing, missing, "cannot open: No such file or directory"},
        {::testing::TempDir(), ::testing::TempDir(), "is a directory"},
        {empty, empty, "is empty"},
        {"/dev/null", "/dev/null", "is not a regular file"},
        {"--loader-elf " + missing + " " + image, missing, "cannot open: No such file or directory"},
        {"--report " + no_dir + " " + image, no_dir, "cannot create: No such file or directory"},
        {"--report " + ::testing::TempDir() + " " + image, ::testing::TempDir(), "cannot create: Is a directory"},
        {"--report " + report + " " + simtest::write_temp("bad.elf", {'E', 'L', 'F'}), "", "cannot boot: not an ELF"},
    };
    for (const error_case& c : cases) {
        SCOPED_TRACE(c.args);
        // Cases that don't bring their own --report get one in front, so that the check for a
        // left-over report also means something for them.
        const std::string args = c.args.find("--report") == 0 ? c.args : "--report " + report + " " + c.args;
        const simtest::cli_run r = run_cli(args);
        EXPECT_EQ(r.status, sim::exit_usage_or_file_error);
        EXPECT_EQ(r.out, "");  // nothing ran
        // The first newline must be the last character, which makes it exactly one line. Empty
        // output would pass this comparison, since both sides wrap to the same value, but the next
        // check catches it.
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
        EXPECT_EQ(r.err.find("tarnisk-sim: " + c.file), 0u) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_FALSE(exists(report));
    }
}

}  // namespace
