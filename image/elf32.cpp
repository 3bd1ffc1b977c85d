/*
 * Converts between big-endian ELF fields and plain structs by shifting bytes, so the host's own
 * byte order does not matter. The readers build on each other: a checked header locates the
 * section headers, a section header locates symbols and strings, and find_symbol walks that chain.
 * Field reads are bounds-checked and throw std::out_of_range when an offset from the file points
 * outside it.
 */
#include "image/elf32.h"

#include <cstring>

namespace elf32 {

// Writes in place without a bounds check: the caller must have sized the buffer to hold at + 2
// bytes.
void put16(std::vector<uint8_t>& out, size_t at, uint16_t v) {
    out[at] = static_cast<uint8_t>(v >> 8);
    out[at + 1] = static_cast<uint8_t>(v);
}

void put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    put16(out, at, static_cast<uint16_t>(v >> 16));
    put16(out, at + 2, static_cast<uint16_t>(v));
}

uint16_t get16(const std::vector<uint8_t>& in, size_t at) {
    return static_cast<uint16_t>(in.at(at) << 8 | in.at(at + 1));
}

uint32_t get32(const std::vector<uint8_t>& in, size_t at) {
    return static_cast<uint32_t>(get16(in, at)) << 16 | get16(in, at + 2);
}

bool read_header(const std::vector<uint8_t>& file, header& h, std::string& why) {
    // The size test comes first, so the comparison and the fixed offsets below, up to byte 51,
    // stay inside the file. The literal is split because E is a hex digit and would otherwise join
    // the \x7F escape.
    if (file.size() < ehdr_size || std::memcmp(file.data(), "\x7F" "ELF", 4) != 0) {
        why = "not an ELF file";
        return false;
    }
    if (file[4] != 1 || file[5] != 2) {
        why = "not a 32-bit big-endian ELF file";
        return false;
    }
    std::memcpy(h.ident, file.data(), 16);
    h.type = get16(file, 16);
    h.machine = get16(file, 18);
    h.version = get32(file, 20);
    h.entry = get32(file, 24);
    h.phoff = get32(file, 28);
    h.shoff = get32(file, 32);
    h.flags = get32(file, 36);
    h.ehsize = get16(file, 40);
    h.phentsize = get16(file, 42);
    h.phnum = get16(file, 44);
    h.shentsize = get16(file, 46);
    h.shnum = get16(file, 48);
    h.shstrndx = get16(file, 50);
    return true;
}

program_header read_program_header(const std::vector<uint8_t>& file, const header& h, unsigned i) {
    // Entries are taken to be phdr_size apart; the header's phentsize is not consulted.
    size_t at = h.phoff + size_t{i} * phdr_size;
    return {get32(file, at),      get32(file, at + 4),  get32(file, at + 8),  get32(file, at + 12),
            get32(file, at + 16), get32(file, at + 20), get32(file, at + 24), get32(file, at + 28)};
}

section_header read_section_header(const std::vector<uint8_t>& file, const header& h, unsigned i) {
    size_t at = h.shoff + size_t{i} * shdr_size;
    section_header s;
    // Listed in the order the fields have in the file, since the loop assigns consecutive words to
    // them.
    uint32_t* fields[] = {&s.name, &s.type, &s.flags, &s.addr, &s.offset,
                          &s.size, &s.link, &s.info, &s.addralign, &s.entsize};
    for (uint32_t* f : fields) {
        *f = get32(file, at);
        at += 4;
    }
    return s;
}

symbol read_symbol(const std::vector<uint8_t>& file, const section_header& symtab, unsigned i) {
    size_t at = symtab.offset + size_t{i} * sym_size;
    return {get32(file, at), get32(file, at + 4), get32(file, at + 8), file.at(at + 12), file.at(at + 13),
            get16(file, at + 14)};
}

std::string read_string(const std::vector<uint8_t>& file, const section_header& strtab, uint32_t at) {
    std::string s;
    // Ends at the NUL or at the end of the table, whichever comes first.
    for (size_t i = strtab.offset + at; i < strtab.offset + strtab.size && file.at(i); i++)
        s.push_back(static_cast<char>(file[i]));
    return s;
}

bool find_symbol(const std::vector<uint8_t>& file, const std::string& name, uint32_t& value) {
    header h;
    std::string why;
    if (!read_header(file, h, why)) return false;
    for (unsigned i = 0; i < h.shnum; i++) {
        section_header s = read_section_header(file, h, i);
        if (s.type != sht_symtab) continue;
        // A symbol table's link field is the section index of the string table that holds its
        // names.
        section_header strtab = read_section_header(file, h, s.link);
        // The division drops an incomplete last entry. The first symbol with the name wins, and
        // value is left untouched when there is none.
        for (unsigned k = 0; k < s.size / sym_size; k++) {
            symbol sym = read_symbol(file, s, k);
            if (read_string(file, strtab, sym.name) == name) {
                value = sym.value;
                return true;
            }
        }
    }
    return false;
}

}  // namespace elf32
