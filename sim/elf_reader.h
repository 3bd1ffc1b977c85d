// Reading the two ELF files the board needs: the boot image (its one loadable segment and
// entry) and the loader's inner link (two symbols). Big-endian ELF32 for MIPS only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sim {

struct loadable_image {
    uint32_t entry;
    uint32_t vaddr;              // p_vaddr of the one PT_LOAD
    std::vector<uint8_t> bytes;  // its p_filesz bytes
};

// Throws image_error naming what is wrong: not ELF, not 32-bit, not big-endian, not MIPS,
// not exactly one PT_LOAD, a segment outside the file, an entry outside the segment.
loadable_image read_boot_image(const std::vector<uint8_t>& file);

// The value of a symbol in .symtab; nullopt when there is none. Throws image_error when
// the file is not a big-endian ELF32 MIPS file.
std::optional<uint32_t> find_symbol(const std::vector<uint8_t>& file, const std::string& name);

}  // namespace sim
