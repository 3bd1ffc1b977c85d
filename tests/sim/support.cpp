/*
 * Turns the assembled test programs into boot images and runs the simulator on them, in process or
 * as a command. load_program reads a program's raw code and its link once, wraps the code as an
 * ELF image and keeps all three for the rest of the process. options_for builds board options from
 * that, while write_temp puts an image on disk for run_cli. Files that cannot be read and missing
 * symbols are recorded as test failures, but the calling test carries on.
 */
#include "tests/sim/support.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "image/elf32.h"
#include "image/file_io.h"

namespace simtest {

std::vector<uint8_t> wrap_elf(const std::vector<uint8_t>& blob, uint32_t vaddr, uint32_t entry_offset) {
    return elf32::write_executable(blob, vaddr, vaddr + entry_offset, {});
}

std::vector<uint8_t> read_file(const std::string& path) {
    std::vector<uint8_t> bytes;
    std::string why;
    if (!read_input_file(path, bytes, why)) ADD_FAILURE() << path << ": " << why;
    return bytes;
}

uint32_t program::symbol(const std::string& name) const {
    uint32_t value = 0;
    std::string why;
    if (!elf32::find_symbol(elf, name, value, why)) ADD_FAILURE() << "test program: " << why;
    return value;
}

const program& load_program(const std::string& name) {
    // A map keeps its elements in place as others are added, so references handed out earlier stay
    // valid.
    static std::map<std::string, program> cache;
    auto it = cache.find(name);
    if (it == cache.end()) {
        const std::string base = std::string(TARNISK_SIM_PROGRAM_DIR) + "/" + name;
        program p;
        p.blob = read_file(base + ".bin");
        p.elf = read_file(base + ".elf");
        p.image = wrap_elf(p.blob);
        it = cache.emplace(name, std::move(p)).first;
    }
    return it->second;
}

sim::board_options options_for(const program& p) {
    sim::board_options o;
    o.image = p.image;
    o.count_every_instruction = true;
    return o;
}

std::string temp_path(const std::string& name) {
    // The name of the running test is part of the path, so this can only be called from inside a
    // test.
    const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    return ::testing::TempDir() + "tarnisk_sim_" + test + "_" + name;
}

std::string write_temp(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = temp_path(name);
    // The temporary stream closes at the end of the statement, so the file is complete before a
    // command opens it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

cli_run run_cli(const std::string& args) {
    const std::string out = temp_path("stdout"), err = temp_path("stderr");
    const std::string command = std::string(TARNISK_SIM_EXECUTABLE) + " " + args + " >" + out + " 2>" + err;
    const int status = std::system(command.c_str());
    auto text = [](const std::string& path) {
        std::stringstream s;
        s << std::ifstream(path).rdbuf();
        return s.str();
    };
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text(out), text(err)};
}

}  // namespace simtest
