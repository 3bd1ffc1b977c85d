// 32-bit big-endian MIPS ELF, the one way this project reads and writes it: the image
// tools, the board simulator, the benchmarks and the tests all go through here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace elf32 {

constexpr uint32_t ehdr_size = 52;
constexpr uint32_t phdr_size = 32;
constexpr uint32_t shdr_size = 40;
constexpr uint32_t sym_size = 16;

constexpr uint8_t elfclass32 = 1, elfdata2msb = 2, ev_current = 1;
constexpr uint16_t et_exec = 2;
constexpr uint16_t em_mips = 8;
constexpr uint32_t pt_load = 1;
constexpr uint32_t pf_x = 1, pf_r = 4;
constexpr uint32_t sht_null = 0, sht_progbits = 1, sht_symtab = 2, sht_strtab = 3, sht_nobits = 8;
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

// A file whose every table has been checked to lie inside it: the header, all program
// headers (the bytes of each PT_LOAD included), all section headers (the bytes of each
// section that has any), and the names of the sections and of the first symbol table's
// symbols, each ended by a NUL inside its string table. Vectors run in file order.
struct file_contents {
    header h;
    std::vector<program_header> program_headers;
    std::vector<section_header> sections;
    std::vector<std::string> section_names;  // "" when there is no section name table
    std::vector<symbol> symbols;             // empty when there is no symbol table
    std::vector<std::string> symbol_names;
};

// Reads `file` as a big-endian ELF32 MIPS file. False, with `why` naming the first fault
// ("not an ELF file: bad magic", "ELF file is truncated: ..."), when any of it does not hold.
bool read_file_contents(const std::vector<uint8_t>& file, file_contents& out, std::string& why);

// A boot image's one loadable segment: its address, the entry, and its file bytes.
struct boot_segment {
    uint32_t entry, vaddr;
    std::vector<uint8_t> bytes;
};

// Exactly one non-empty PT_LOAD, holding the entry; else false with `why`.
bool read_boot_segment(const std::vector<uint8_t>& file, boot_segment& out, std::string& why);

// The file bytes of a PT_LOAD of `contents`, which read_file_contents has checked.
std::vector<uint8_t> segment_bytes(const std::vector<uint8_t>& file, const program_header& segment);

// The value of a named symbol. False with `why` when the file is not a sound ELF file or
// has no such symbol ("has no symbol NAME").
bool find_symbol(const std::vector<uint8_t>& file, const std::string& name, uint32_t& value, std::string& why);
bool find_symbol(const std::vector<uint8_t>& file, const std::string& name, uint32_t& value);

// A global symbol of size 0 and no type, in .text or absolute.
struct symbol_definition {
    std::string name;
    uint32_t value;
    bool absolute;
};

// An executable that holds `text` whole as its one read-and-execute segment and its .text,
// at file offset 0x1000 and address `address`, entered at `entry`. Its sections are
// .text, .symtab, .strtab and .shstrtab; the symbols are the section's own and then
// `symbols`, in their order, their names in .strtab in the same order.
std::vector<uint8_t> write_executable(const std::vector<uint8_t>& text, uint32_t address, uint32_t entry,
                                      const std::vector<symbol_definition>& symbols);

// Big-endian field access into a byte buffer; get16/get32 throw std::out_of_range past its end.
void put16(std::vector<uint8_t>& out, size_t at, uint16_t v);
void put32(std::vector<uint8_t>& out, size_t at, uint32_t v);
uint16_t get16(const std::vector<uint8_t>& in, size_t at);
uint32_t get32(const std::vector<uint8_t>& in, size_t at);

}  // namespace elf32
