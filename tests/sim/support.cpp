/*
 * Turns assembled test programs into bootable ELF images and hands them to the simulator tests.
 * load_program reads a program's raw code and its linked ELF, wraps the code with wrap_elf and
 * keeps the result for later calls. Tests boot the wrapped image through options_for and look up
 * addresses in the linked ELF through program::symbol, because the wrapped image carries no
 * symbols.
 */
#include "tests/sim/support.h"

#include <gtest/gtest.h>

#include <map>

#include "sim/elf_reader.h"

namespace simtest {

// Stores big-endian whatever the host's byte order. The caller must make sure that four bytes
// exist at the offset.
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    b[at] = uint8_t(v >> 24);
    b[at + 1] = uint8_t(v >> 16);
    b[at + 2] = uint8_t(v >> 8);
    b[at + 3] = uint8_t(v);
}

static void put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
    b[at] = uint8_t(v >> 8);
    b[at + 1] = uint8_t(v);
}

std::vector<uint8_t> wrap_elf(const std::vector<uint8_t>& blob, uint32_t vaddr, uint32_t entry_offset) {
    constexpr uint32_t segment_offset = 0x1000;
    // Zero-filled, so the fields not set below, such as the section header offset and count, read
    // as zero.
    std::vector<uint8_t> f(segment_offset + blob.size(), 0);
    // After the magic: 32-bit class, big-endian data, ELF version 1.
    const uint8_t ident[] = {0x7F, 'E', 'L', 'F', 1, 2, 1};
    std::copy(std::begin(ident), std::end(ident), f.begin());
    put16(f, 16, 2);   // executable
    put16(f, 18, 8);   // MIPS
    put32(f, 20, 1);
    put32(f, 24, vaddr + entry_offset);
    put32(f, 28, 52);  // program headers right after the header
    put16(f, 40, 52);
    put16(f, 42, 32);
    put16(f, 44, 1);
    put16(f, 46, 40);
    const size_t ph = 52;
    put32(f, ph, 1);  // PT_LOAD
    put32(f, ph + 4, segment_offset);
    put32(f, ph + 8, vaddr);
    put32(f, ph + 12, vaddr);
    // File size and memory size are equal, so the segment has no zero-initialised tail.
    put32(f, ph + 16, uint32_t(blob.size()));
    put32(f, ph + 20, uint32_t(blob.size()));
    put32(f, ph + 24, 5);  // R+X
    put32(f, ph + 28, 0x1000);
    std::copy(blob.begin(), blob.end(), f.begin() + segment_offset);
    return f;
}

uint32_t program::symbol(const std::string& name) const {
    const auto v = sim::find_symbol(elf, name);
    if (!v) ADD_FAILURE() << "test program has no symbol " << name;
    // The failure is not fatal, so the test carries on with address 0 after reporting the missing
    // name.
    return v.value_or(0);
}

const program& load_program(const std::string& name) {
    // Returned references stay valid for the life of the process: std::map does not move its
    // elements on insertion, and nothing is erased.
    static std::map<std::string, program> cache;
    auto it = cache.find(name);
    if (it == cache.end()) {
        const std::string base = std::string(TARNISK_SIM_PROGRAM_DIR) + "/" + name;
        program p;
        p.blob = sim::read_file(base + ".bin");
        p.elf = sim::read_file(base + ".elf");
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

}  // namespace simtest
