// tarnisk-sim as scripts use it: exit status per outcome, and the JSON report.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "boot/layout.h"
#include "image/hex.h"
#include "sim/report.h"
#include "tests/sim/support.h"

namespace {

using simtest::write_temp;

// Keeps only the exit status, since these tests read results from the status and the report file.
int run_cli(const std::string& args) { return simtest::run_cli(args).status; }

TEST(CommandLine, ExitStatusNamesTheOutcome) {
    const std::string straight = write_temp("straight.elf", simtest::load_program("straight").image);
    const std::string fault = write_temp("fault.elf", simtest::load_program("fault").image);
    const std::string spin = write_temp("spin.elf", simtest::load_program("spin").image);
    const std::string loader = write_temp("mini_loader.elf", simtest::load_program("mini_loader").image);
    // The image is wrapped from the raw code and carries no loader symbols, so the link is written
    // out as well and passed with --loader-elf.
    const std::string loader_link = write_temp("mini_loader_link.elf", simtest::load_program("mini_loader").elf);
    struct cli_case {
        std::string args;
        int status;
    };
    // Status 0 means the kernel was entered, 1 that the loader halted, 2 that the budget ran out,
    // 3 a fault, and 4 an unusable command line or file. The same loader gives 0 or 1 depending on
    // a0, because 0xdead0000 sends it to its own halt.
    const cli_case cases[] = {
        {"--loader-elf " + loader_link + " " + loader, 0},
        {"--loader-elf " + loader_link + " --stop-at-kernel --a0 0 --a3 0xffffffff " + loader, 0},
        {"--loader-elf " + loader_link + " --a0 0xdead0000 " + loader, 1},
        {straight, 1},
        {"--a0 1000 --budget 100 " + spin, 2},
        {"--a0 0 " + fault, 3},
        {"", 4},
        {"--bogus " + straight, 4},
        {"--budget lots " + straight, 4},
        {"--kernel-budget -1 " + straight, 4},
        {::testing::TempDir() + "no_such_image.elf", 4},
        {"--place 0xa0060000 " + straight, 4},
    };
    for (const cli_case& c : cases) EXPECT_EQ(run_cli(c.args), c.status) << c.args;
}

// A file that cannot be opened gives an empty string, so the searches for expected text then fail
// and show it.
std::string read_text(const std::string& path) {
    std::stringstream text;
    text << std::ifstream(path).rdbuf();
    return text.str();
}

TEST(CommandLine, ReportHoldsTheWholeTraceWithAddressesInHex) {
    const simtest::program& p = simtest::load_program("mini_loader");
    const std::string loader = write_temp("mini_loader.elf", p.image);
    const std::string loader_link = write_temp("mini_loader_link.elf", p.elf);
    const std::string report = simtest::temp_path("report.json");
    ASSERT_EQ(run_cli("--report " + report + " --loader-elf " + loader_link + " " + loader), 0);
    const std::string json = read_text(report);
    const uint32_t copy_end = p.symbol("__copy_end");
    // Symbols carry link addresses, but start-up runs from where the image was loaded, so its pc
    // is rebased: a label at 0x81800040 is executed at 0x80060040. The run expected below steps
    // through the copied code in 32-byte lines, so a copy ending at 0x81800100 would give 8 lines,
    // the last at 0x818000e0.
    const uint32_t startup_lines = p.symbol("startup_lines") - layout::link_address + simtest::load_address;
    // Start-up's pass is one run per op; the main routine's four ops are runs of one line.
    const std::string startup_run = "{\"op\":21,\"pc\":\"" + hex32(startup_lines) +
                                    "\",\"first_address\":\"0x81800000\",\"last_address\":\"" +
                                    hex32(copy_end - 32) + "\",\"lines\":" +
                                    std::to_string((copy_end - layout::link_address) / 32) + ",";
    // The main routine runs at its link address, so this pc is not rebased. It is the fourth
    // instruction from main_lines, 12 bytes in.
    const std::string main_run = "{\"op\":16,\"pc\":\"" + hex32(p.symbol("main_lines") + 12) +
                                 "\",\"first_address\":\"0x80060020\",\"last_address\":\"0x80060020\",\"lines\":1,";
    // Fragments that end in a comma pin the whole number: 3 cannot match the start of 30.
    for (const std::string& part :
         {std::string("\"outcome\":\"kernel-entered\""), std::string("\"loader_halt\":null"),
          std::string("\"end\":\"halt\""), std::string("\"console\":\"K\""),
          std::string("\"args\":[\"0x11111111\",\"0x22222222\",\"0x33333333\",\"0x44444444\"]"),
          std::string("\"loader_vars\":[\"0x00000001\",\"0x00000002\",\"0x00000003\",\"0x00000004\","),
          std::string("{\"reg\":19,\"sel\":0,\"value\":\"0x1234abcd\","),
          std::string("\"halt\":{\"pc\":\"0x8006000c\","), std::string("\"kernel_instructions\":3,"),
          startup_run, main_run})
        EXPECT_NE(json.find(part), std::string::npos) << part << "\n" << json;
    // A report holds the cache ops in one form only: as runs by default, or as one row per op with
    // --report-every-cache-op, which the second half checks the other way round.
    EXPECT_EQ(json.find("cache_op_fields"), std::string::npos);

    ASSERT_EQ(run_cli("--report-every-cache-op --report " + report + " --loader-elf " + loader_link + " " + loader), 0);
    const std::string every = read_text(report);
    const std::string first_row = "\n[21,\"0x81800000\",\"" + hex32(startup_lines) + "\",";
    for (const std::string& part : {std::string("\"cache_op_fields\":[\"op\",\"address\",\"pc\",\"count\"]"),
                                    first_row, std::string("\n[16,\"0x80060020\",\"")})
        EXPECT_NE(every.find(part), std::string::npos) << part;
    EXPECT_EQ(every.find("cache_op_runs"), std::string::npos);
}

TEST(CommandLine, ReportEscapesConsoleBytes) {
    sim::run_result r;
    r.console = std::string("a\"\\\n\r\x01\x80", 7);
    const std::string json = sim::report_json(r);
    EXPECT_NE(json.find("\"console\":\"a\\\"\\\\\\n\\r\\u0001\\u0080\""), std::string::npos) << json;
}

}  // namespace
