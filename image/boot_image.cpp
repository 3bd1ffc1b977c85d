/*
 * Lays out a whole ELF executable in one zero-filled byte vector. The offsets of the symbol table,
 * string tables and section headers are worked out first, because the ELF header at the front has
 * to point past them. The blob then goes in at a fixed file offset, followed by the tables that
 * describe it. Symbol and section entries refer to their names by searching the same string tables
 * that are copied into the file, so the two agree without hand-kept offsets.
 */
#include "image/boot_image.h"

#include <string>

#include "boot/layout.h"
#include "image/elf32.h"

namespace {

using namespace elf32;

constexpr uint32_t segment_offset = 0x1000;  // also the segment's alignment
constexpr uint16_t text_index = 1;

// String tables in the order the link step writes them.
const char symbol_names[] = "\0startup\0_binary_loader_bin_size\0_binary_loader_bin_start\0_binary_loader_bin_end";
const char section_names[] = "\0.symtab\0.strtab\0.shstrtab\0.text";

// Gives the offset of a name inside a string table. The search includes the terminating NUL, so a
// name that only begins a longer one does not match, and it starts at 1 to pass the leading empty
// string. In section_names, ".text" is found at 27. A name that is not in the table gives
// 0xFFFFFFFF.
uint32_t name_at(const char* table, size_t table_size, const char* name) {
    std::string all(table, table_size);
    return static_cast<uint32_t>(all.find(std::string(name) + '\0', 1));
}

uint32_t align4(size_t v) { return static_cast<uint32_t>((v + 3) & ~size_t{3}); }

}  // namespace

std::vector<uint8_t> build_boot_image(const std::vector<uint8_t>& blob) {
    const uint32_t blob_size = static_cast<uint32_t>(blob.size());
    const uint32_t base = layout::load_address;
    const size_t symbol_names_size = sizeof symbol_names;  // with the final NUL
    const size_t section_names_size = sizeof section_names;

    // For a 5-byte blob the symbol table lands at 0x1008, the symbol names (81 bytes) at 0x1068,
    // the section names (33 bytes) at 0x10B9 and the section headers at 0x10DC. The string tables
    // need no alignment, so only the tables made of words are rounded up.
    const uint32_t symtab_offset = align4(segment_offset + blob_size);
    const uint32_t symtab_size = 6 * sym_size;
    const uint32_t strtab_offset = symtab_offset + symtab_size;
    const uint32_t shstrtab_offset = strtab_offset + static_cast<uint32_t>(symbol_names_size);
    const uint32_t shoff = align4(shstrtab_offset + section_names_size);
    std::vector<uint8_t> file(shoff + 5 * shdr_size, 0);

    // ELF header.
    const uint8_t ident[16] = {0x7F, 'E', 'L', 'F', 1 /* 32-bit */, 2 /* big-endian */, 1 /* version */};
    std::copy(ident, ident + 16, file.begin());
    put16(file, 16, et_exec);
    put16(file, 18, em_mips);
    put32(file, 20, 1);
    put32(file, 24, base);  // entry: startup
    put32(file, 28, ehdr_size);
    put32(file, 32, shoff);
    put32(file, 36, 0);  // no architecture or ABI flags: the blob is all the file holds
    put16(file, 40, ehdr_size);
    put16(file, 42, phdr_size);
    put16(file, 44, 1);
    put16(file, 46, shdr_size);
    put16(file, 48, 5);
    // Index of .shstrtab among the five section headers; it must follow the put_section numbering
    // below.
    put16(file, 50, 4);

    // The one segment: the blob, nothing zero-filled after it.
    const uint32_t phdr[] = {pt_load, segment_offset, base, base, blob_size, blob_size, pf_r | pf_x, segment_offset};
    for (unsigned i = 0; i < 8; i++) put32(file, ehdr_size + 4 * i, phdr[i]);

    std::copy(blob.begin(), blob.end(), file.begin() + segment_offset);

    // Symbols: the null entry, the section, then startup and the three of loader.bin.
    auto put_symbol = [&](unsigned i, const char* name, uint32_t value, uint8_t bind, uint8_t type, uint16_t shndx) {
        // Entry 0 is left as the zeros the vector was made with, which is the null symbol. A null
        // name becomes offset 0, the empty string. The info byte holds the binding in its high
        // four bits: a global without a type is 0x10, the local section symbol 0x03.
        size_t at = symtab_offset + i * sym_size;
        put32(file, at, name ? name_at(symbol_names, symbol_names_size, name) : 0);
        put32(file, at + 4, value);
        put32(file, at + 8, 0);
        file[at + 12] = static_cast<uint8_t>(bind << 4 | type);
        file[at + 13] = 0;  // default visibility
        put16(file, at + 14, shndx);
    };
    // ELF wants local symbols ahead of global ones, so the section symbol has to keep the first
    // place after the null entry.
    put_symbol(1, nullptr, base, stb_local, stt_section, text_index);
    put_symbol(2, "startup", base, stb_global, stt_notype, text_index);
    // Absolute, because its value is a byte count and not an address inside .text.
    put_symbol(3, "_binary_loader_bin_size", blob_size, stb_global, stt_notype, shn_abs);
    put_symbol(4, "_binary_loader_bin_start", base, stb_global, stt_notype, text_index);
    put_symbol(5, "_binary_loader_bin_end", base + blob_size, stb_global, stt_notype, text_index);

    std::copy(symbol_names, symbol_names + symbol_names_size, file.begin() + strtab_offset);
    std::copy(section_names, section_names + section_names_size, file.begin() + shstrtab_offset);

    // Section headers: null, .text, .symtab, .strtab, .shstrtab.
    auto put_section = [&](unsigned i, const char* name, const uint32_t (&f)[9]) {
        size_t at = shoff + i * shdr_size;
        put32(file, at, name_at(section_names, section_names_size, name));
        for (unsigned k = 0; k < 9; k++) put32(file, at + 4 + 4 * k, f[k]);
    };
    //                 type          flags                     addr  offset           size                 link info align entsize
    put_section(1, ".text", {sht_progbits, shf_alloc | shf_execinstr, base, segment_offset, blob_size, 0, 0, 1, 0});
    // Link 3 is the index of .strtab, where the symbol names are; info 2 is the index of the first
    // global symbol. Both change if sections or symbols are reordered.
    put_section(2, ".symtab", {sht_symtab, 0, 0, symtab_offset, symtab_size, 3, 2, 4, sym_size});
    put_section(3, ".strtab", {sht_strtab, 0, 0, strtab_offset, static_cast<uint32_t>(symbol_names_size), 0, 0, 1, 0});
    put_section(4, ".shstrtab", {sht_strtab, 0, 0, shstrtab_offset, static_cast<uint32_t>(section_names_size), 0, 0, 1, 0});
    return file;
}
