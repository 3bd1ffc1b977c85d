// The test programs as boot images, and the few helpers every simulator test uses.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "boot/layout.h"
#include "sim/board.h"

namespace simtest {

constexpr uint32_t load_address = layout::load_address;

// A boot image as the image tools write one: one PT_LOAD (R+X, offset 0x1000) holding
// `blob` at vaddr, entry at vaddr + entry_offset, and no symbols but the section's own.
std::vector<uint8_t> wrap_elf(const std::vector<uint8_t>& blob, uint32_t vaddr = load_address,
                              uint32_t entry_offset = 0);

struct program {
    std::vector<uint8_t> blob;   // the raw code, linked at its own base
    std::vector<uint8_t> image;  // the blob wrapped as a boot image at 0x80060000
    std::vector<uint8_t> elf;    // the link, for its symbols
    uint32_t symbol(const std::string& name) const;  // fails the test when missing
};

// One of the programs assembled from tests/sim/programs.
const program& load_program(const std::string& name);

// Options to boot `p` with the reference count switched on.
sim::board_options options_for(const program& p);

// All of a file the build made; fails the test (and returns nothing) when it cannot be read.
std::vector<uint8_t> read_file(const std::string& path);

// A file of this test's own under the test scratch directory (CTest runs tests side by side).
std::string write_temp(const std::string& name, const std::vector<uint8_t>& bytes);
std::string temp_path(const std::string& name);

// tarnisk-sim run as a user runs it, with what it printed.
struct cli_run {
    int status;          // exit status; -1 when it did not exit
    std::string out, err;
};
cli_run run_cli(const std::string& args);

}  // namespace simtest
