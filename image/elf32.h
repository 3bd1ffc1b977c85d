// The few pieces of 32-bit big-endian ELF that the image tools write and the tests read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace elf32 {

constexpr uint32_t ehdr_size = 52;
constexpr uint32_t phdr_size = 32;
constexpr uint32_t shdr_size = 40;
constexpr uint32_t sym_size = 16;

constexpr uint16_t et_exec = 2;
constexpr uint16_t em_mips = 8;
constexpr uint32_t pt_load = 1;
constexpr uint32_t pf_x = 1, pf_r = 4;
constexpr uint32_t sht_progbits = 1, sht_symtab = 2, sht_strtab = 3;
constexpr uint32_t shf_alloc = 2, shf_execinstr = 4;
constexpr uint8_t stb_local = 0, stb_global = 1;
constexpr uint8_t stt_notype = 0, stt_section = 3;
constexpr uint16_t shn_undef = 0, shn_abs = 0xFFF1;

struct header {
    uint8_t ident[16];
    uint16_t type, machine;
    uint32_t version, entry, phoff, shoff, flags;
    uint16_t ehsize, phentsize, phnum, shentsize, shnum, shstrndx;
};

struct program_header {
    uint32_t type, offset, vaddr, paddr, filesz, memsz, flags, align;
};

struct section_header {
    uint32_t name, type, flags, addr, offset, size, link, info, addralign, entsize;
};

struct symbol {
    uint32_t name, value, size;
    uint8_t info, other;
    uint16_t shndx;
};

// Big-endian field access into a byte buffer.
void put16(std::vector<uint8_t>& out, size_t at, uint16_t v);
void put32(std::vector<uint8_t>& out, size_t at, uint32_t v);
uint16_t get16(const std::vector<uint8_t>& in, size_t at);
uint32_t get32(const std::vector<uint8_t>& in, size_t at);

// Parsing; each returns false (with a reason) on a file too short or not ELF32 big-endian.
bool read_header(const std::vector<uint8_t>& file, header& h, std::string& why);
program_header read_program_header(const std::vector<uint8_t>& file, const header& h, unsigned i);
section_header read_section_header(const std::vector<uint8_t>& file, const header& h, unsigned i);
symbol read_symbol(const std::vector<uint8_t>& file, const section_header& symtab, unsigned i);
std::string read_string(const std::vector<uint8_t>& file, const section_header& strtab, uint32_t at);

// The value of a named symbol in a linked file; false when it has none.
bool find_symbol(const std::vector<uint8_t>& file, const std::string& name, uint32_t& value);

}  // namespace elf32
