// tarnisk-sim as scripts use it: exit status per outcome, and the JSON report.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "sim/report.h"
#include "tests/sim/support.h"

namespace {

// Each test writes its own files: CTest runs the tests of this binary side by side.
std::string write_temp(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // The path is later pasted unquoted into a shell command, so the directory and the names must
    // hold no spaces or shell characters.
    const std::string path = ::testing::TempDir() + "tarnisk_sim_cli_" + test + "_" + name;
    // The stream is a temporary, destroyed at the end of the statement, so the file is flushed and
    // closed before another process opens it. An empty vector still creates the file.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

// The simulator's output is discarded, so callers see its exit status and whatever files it was
// told to write.
int run_cli(const std::string& args) {
    const std::string command = std::string(TARNISK_SIM_EXECUTABLE) + " " + args + " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    // std::system returns a wait status, from which the exit code has to be extracted. The -1
    // stands for a shell that did not exit normally and matches no expected status.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(CommandLine, ExitStatusNamesTheOutcome) {
    const std::string straight = write_temp("straight.elf", simtest::load_program("straight").image);
    const std::string fault = write_temp("fault.elf", simtest::load_program("fault").image);
    const std::string spin = write_temp("spin.elf", simtest::load_program("spin").image);
    const std::string loader = write_temp("mini_loader.elf", simtest::load_program("mini_loader").image);
    // The wrapped image has no section headers and so no symbol table; the simulator needs the
    // linked ELF beside it to find the loader's symbols.
    const std::string loader_link = write_temp("mini_loader_link.elf", simtest::load_program("mini_loader").elf);
    struct cli_case {
        std::string args;
        int status;
    };
    // 0 is kernel entered, 1 halted elsewhere, 2 budget exhausted, 3 fault, and 4 a command line
    // or image that could not be used. For example, 1000 iterations of "spin" need 4 + 1000 * 9 =
    // 9004 instructions, far over the budget of 100.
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
        {::testing::TempDir() + "no_such_image.elf", 4},
        {"--place 0xa0060000 " + straight, 4},
    };
    for (const cli_case& c : cases) EXPECT_EQ(run_cli(c.args), c.status) << c.args;
}

TEST(CommandLine, ReportHoldsTheWholeTrace) {
    const std::string loader = write_temp("mini_loader.elf", simtest::load_program("mini_loader").image);
    const std::string loader_link = write_temp("mini_loader_link.elf", simtest::load_program("mini_loader").elf);
    // Starting from an empty file means a run that writes no report fails the searches below
    // instead of passing on old contents.
    const std::string report = write_temp("report.json", {});
    ASSERT_EQ(run_cli("--report " + report + " --loader-elf " + loader_link + " " + loader), 0);
    std::stringstream text;
    text << std::ifstream(report).rdbuf();
    const std::string json = text.str();
    // JSON carries the numbers in decimal: the arguments are 0x11111111 to 0x44444444, 305441741
    // is 0x1234ABCD, and the halt at 2147876876 is 0x8006000C, 12 bytes into the kernel. Fragments
    // that end in a comma leave out the instruction count that follows.
    for (const char* part : {"\"outcome\":\"kernel-entered\"", "\"end\":\"halt\"", "\"console\":\"K\"",
                             "\"args\":[286331153,572662306,858993459,1145324612]", "\"loader_vars\":[1,2,3,4,5,6,7,8]",
                             "\"cache_op_fields\":[\"op\",\"address\",\"pc\",\"count\"]",
                             "{\"reg\":19,\"sel\":0,\"value\":305441741,", "\"halt\":{\"pc\":2147876876,"})
        EXPECT_NE(json.find(part), std::string::npos) << part;
}

TEST(CommandLine, ReportEscapesConsoleBytes) {
    sim::run_result r;
    r.console = std::string("a\"\\\n\r\x01\x80", 7);
    const std::string json = sim::report_json(r);
    EXPECT_NE(json.find("\"console\":\"a\\\"\\\\\\n\\r\\u0001\\u0080\""), std::string::npos) << json;
}

}  // namespace
