/*
 * Reads and writes big-endian ELF32 files for MIPS, held whole in byte vectors. Reading goes in a
 * fixed order, header and program headers, then sections, section names and symbols, since each
 * step relies on bounds that an earlier one checked; the first step to fail explains itself in
 * `why`. read_boot_segment stops after the program headers, so damaged sections do not matter to
 * it, while find_symbol needs all the steps. write_executable works out every offset first,
 * allocates the file once, and then puts each piece in its place.
 */
#include "image/elf32.h"

#include <cstring>

#include "image/hex.h"

namespace elf32 {

// Stores the high byte first whatever the host's byte order: 0x1234 becomes 0x12, 0x34. The index
// is not checked, so the buffer must already reach to at + 2.
void put16(std::vector<uint8_t>& out, size_t at, uint16_t v) {
    out[at] = static_cast<uint8_t>(v >> 8);
    out[at + 1] = static_cast<uint8_t>(v);
}

void put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    put16(out, at, static_cast<uint16_t>(v >> 16));
    put16(out, at + 2, static_cast<uint16_t>(v));
}

// Unlike the writers, this checks its index through at(), which throws past the end. The readers
// below test their ranges beforehand, so that a short file gives a message and not an exception.
uint16_t get16(const std::vector<uint8_t>& in, size_t at) {
    return static_cast<uint16_t>(in.at(at) << 8 | in.at(at + 1));
}

uint32_t get32(const std::vector<uint8_t>& in, size_t at) {
    // Widened before the shift, because a uint16_t promotes to int, and a high half of 0x8000 or
    // more shifted by 16 does not fit a signed 32-bit int.
    return static_cast<uint32_t>(get16(in, at)) << 16 | get16(in, at + 2);
}

namespace {

// Every read below first asks whether its bytes lie inside the file; only then are they read.
bool inside(const std::vector<uint8_t>& file, uint64_t at, uint64_t len) {
    // Written as a subtraction so that a huge `len` cannot wrap the sum; the first comparison
    // keeps the subtraction from going below zero. In a file of 100 bytes, 10 bytes at 90 pass, 11
    // do not, and 0 bytes at 100 pass.
    return at <= file.size() && len <= file.size() - at;
}

// A table of `count` entries of `entry_size` bytes (at least `needed`) at `offset`.
bool check_table(const std::vector<uint8_t>& file, const char* what, uint32_t offset, uint32_t count,
                 uint32_t entry_size, uint32_t needed, std::string& why) {
    // A file without such a table may give its entry size as 0, so the size matters only when
    // there are entries. The offset must lie within the file even then.
    if (count != 0 && entry_size < needed) {
        why = std::string(what) + " entries are " + std::to_string(entry_size) + " bytes, need " +
              std::to_string(needed);
        return false;
    }
    // 64 bits wide so that offset + size in the message below cannot wrap.
    const uint64_t size = uint64_t{count} * entry_size;
    if (inside(file, offset, size)) return true;
    why = std::string("ELF file is truncated: the ") + what + " table needs " + std::to_string(offset + size) +
          " bytes, the file has " + std::to_string(file.size());
    return false;
}

bool read_ident_and_header(const std::vector<uint8_t>& file, header& h, std::string& why) {
    if (file.size() < ehdr_size) {
        why = "not an ELF file: shorter than an ELF32 header";
        return false;
    }
    // The literal is in two parts because E is a hex digit and would otherwise be taken into the
    // \x escape.
    if (std::memcmp(file.data(), "\x7F" "ELF", 4) != 0) {
        why = "not an ELF file: bad magic";
        return false;
    }
    // Class and byte order are settled before any wider field is read, since the offsets and the
    // high-byte-first reads below hold only for this kind of file.
    if (file[4] != elfclass32) {
        why = "not an ELF32 file: class " + std::to_string(file[4]);
        return false;
    }
    if (file[5] != elfdata2msb) {
        why = "not a big-endian ELF file: data encoding " + std::to_string(file[5]);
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
    if (h.machine != em_mips) {
        why = "not a MIPS ELF file: machine " + std::to_string(h.machine);
        return false;
    }
    return true;
}

// What a boot monitor reads: the header and the program headers with their segments.
bool read_header_and_segments(const std::vector<uint8_t>& file, file_contents& out, std::string& why) {
    header& h = out.h;
    if (!read_ident_and_header(file, h, why)) return false;
    if (!check_table(file, "program header", h.phoff, h.phnum, h.phentsize, phdr_size, why)) return false;
    out.program_headers.clear();
    for (unsigned i = 0; i < h.phnum; i++) {
        // The step is the file's own entry size, which may exceed phdr_size; the extra bytes of
        // each entry are skipped.
        const size_t at = h.phoff + size_t{i} * h.phentsize;
        const program_header p = {get32(file, at),      get32(file, at + 4),  get32(file, at + 8),
                                  get32(file, at + 12), get32(file, at + 16), get32(file, at + 20),
                                  get32(file, at + 24), get32(file, at + 28)};
        // Only loadable segments are held to the file's bounds. Entries of other types are kept as
        // they are, with offsets and sizes that nothing has checked.
        if (p.type == pt_load && !inside(file, p.offset, p.filesz)) {
            why = "the loadable segment (" + std::to_string(p.filesz) + " bytes at file offset " + hex32(p.offset) +
                  ") runs past the end of the file";
            return false;
        }
        out.program_headers.push_back(p);
    }
    return true;
}

// A NUL-ended name at `at` in a string table whose bytes lie inside the file.
bool read_name(const std::vector<uint8_t>& file, const section_header& table, uint32_t at, std::string& name) {
    // The offset must be below the size, so an empty table refuses even offset 0.
    if (at >= table.size) return false;
    const uint8_t* start = file.data() + table.offset + at;
    // The search ends with the table, so a name lacking its NUL there is refused and does not run
    // on into whatever follows.
    const void* nul = std::memchr(start, 0, table.size - at);
    if (!nul) return false;
    name.assign(reinterpret_cast<const char*>(start), static_cast<const uint8_t*>(nul) - start);
    return true;
}

bool read_sections(const std::vector<uint8_t>& file, file_contents& out, std::string& why) {
    const header& h = out.h;
    if (!check_table(file, "section header", h.shoff, h.shnum, h.shentsize, shdr_size, why)) return false;
    out.sections.clear();
    for (unsigned i = 0; i < h.shnum; i++) {
        size_t at = h.shoff + size_t{i} * h.shentsize;
        section_header s;
        // The list is in file order, one word per field, so its order is part of the format and
        // must not change.
        for (uint32_t* f : {&s.name, &s.type, &s.flags, &s.addr, &s.offset, &s.size, &s.link, &s.info,
                            &s.addralign, &s.entsize}) {
            *f = get32(file, at);
            at += 4;
        }
        // These two types take no room in the file: a .bss may state a size larger than the whole
        // file. Their offset and size stay unchecked, so code that reads a section's bytes must
        // look at its type first.
        const bool has_bytes = s.type != sht_null && s.type != sht_nobits;
        if (has_bytes && !inside(file, s.offset, s.size)) {
            why = "section " + std::to_string(i) + " (" + std::to_string(s.size) + " bytes at file offset " +
                  hex32(s.offset) + ") runs past the end of the file";
            return false;
        }
        out.sections.push_back(s);
    }
    return true;
}

bool read_section_names(const std::vector<uint8_t>& file, file_contents& out, std::string& why) {
    // One name per section at the same index; they all stay empty if the header names no table.
    out.section_names.assign(out.sections.size(), "");
    if (out.h.shstrndx == shn_undef) return true;
    // The index is tested before it is used. Requiring a string table also guarantees that its
    // bytes were bounds-checked, as read_name needs.
    if (out.h.shstrndx >= out.sections.size() || out.sections[out.h.shstrndx].type != sht_strtab) {
        why = "the section name table " + std::to_string(out.h.shstrndx) + " is not a string table";
        return false;
    }
    const section_header& names = out.sections[out.h.shstrndx];
    for (size_t i = 0; i < out.sections.size(); i++)
        if (!read_name(file, names, out.sections[i].name, out.section_names[i])) {
            why = "the name of section " + std::to_string(i) + " lies outside the section name table";
            return false;
        }
    return true;
}

bool read_symbols(const std::vector<uint8_t>& file, file_contents& out, std::string& why) {
    out.symbols.clear();
    out.symbol_names.clear();
    for (const section_header& table : out.sections) {
        if (table.type != sht_symtab) continue;
        if (table.link >= out.sections.size() || out.sections[table.link].type != sht_strtab) {
            why = "the symbol table names a missing string table";
            return false;
        }
        const section_header& names = out.sections[table.link];
        // Only whole entries are read: a table of 40 bytes gives the symbols at 0 and 16, and the
        // last 8 bytes are ignored.
        for (uint32_t at = 0; at + sym_size <= table.size; at += sym_size) {
            const size_t p = size_t{table.offset} + at;
            const symbol s = {get32(file, p), get32(file, p + 4), get32(file, p + 8), file[p + 12], file[p + 13],
                              get16(file, p + 14)};
            std::string name;
            if (!read_name(file, names, s.name, name)) {
                why = "the name of symbol " + std::to_string(at / sym_size) + " lies outside its string table";
                return false;
            }
            // Pushed in pairs, so that an index into one list fits the other; find_symbol relies
            // on it.
            out.symbols.push_back(s);
            out.symbol_names.push_back(std::move(name));
        }
        return true;  // the first symbol table is the file's
    }
    // A file without a symbol table is accepted, with both lists empty.
    return true;
}

}  // namespace

bool read_file_contents(const std::vector<uint8_t>& file, file_contents& out, std::string& why) {
    // The && chain keeps the order and stops at the first failure, so `why` holds that step's
    // message and no later step sees unchecked data.
    return read_header_and_segments(file, out, why) && read_sections(file, out, why) &&
           read_section_names(file, out, why) && read_symbols(file, out, why);
}

// Checks no bounds itself: the segment must be a loadable one that the reader accepted from this
// same file.
std::vector<uint8_t> segment_bytes(const std::vector<uint8_t>& file, const program_header& segment) {
    return std::vector<uint8_t>(file.begin() + segment.offset, file.begin() + segment.offset + segment.filesz);
}

bool read_boot_segment(const std::vector<uint8_t>& file, boot_segment& out, std::string& why) {
    file_contents contents;
    if (!read_header_and_segments(file, contents, why)) return false;
    const program_header* load = nullptr;
    unsigned loads = 0;
    for (const program_header& p : contents.program_headers)
        if (p.type == pt_load) {
            loads++;
            // Points into contents.program_headers, which must therefore stay unchanged until the
            // bytes are copied out below.
            load = &p;
        }
    if (loads != 1) {
        why = "the image must have exactly one PT_LOAD segment, it has " + std::to_string(loads);
        return false;
    }
    if (load->filesz == 0) {
        why = "the loadable segment is empty";
        return false;
    }
    // One unsigned comparison covers both ends. An entry below the segment wraps to a large
    // number: 0x7FFFFFFC - 0x80000000 gives 0xFFFFFFFC, which is refused for a segment of 0x1000
    // bytes. The entry has to fall on bytes that the file holds, hence filesz.
    if (contents.h.entry - load->vaddr >= load->filesz) {
        why = "the entry " + hex32(contents.h.entry) + " lies outside the loadable segment " + hex32(load->vaddr) +
              ".." + hex32(load->vaddr + load->filesz);
        return false;
    }
    // `out` is filled only after every check has passed, so a refused file leaves it as it was.
    out.entry = contents.h.entry;
    out.vaddr = load->vaddr;
    out.bytes = segment_bytes(file, *load);
    return true;
}

bool find_symbol(const std::vector<uint8_t>& file, const std::string& name, uint32_t& value, std::string& why) {
    file_contents contents;
    if (!read_file_contents(file, contents, why)) return false;
    // The first symbol of that name wins, and `value` is left alone when there is none.
    for (size_t i = 0; i < contents.symbols.size(); i++)
        if (contents.symbol_names[i] == name) {
            value = contents.symbols[i].value;
            return true;
        }
    why = "has no symbol " + name;
    return false;
}

bool find_symbol(const std::vector<uint8_t>& file, const std::string& name, uint32_t& value) {
    std::string why;
    return find_symbol(file, name, value, why);
}

namespace {

// ELF wants a segment's address and file offset to agree modulo the alignment, so the address
// given to write_executable should be a multiple of 0x1000.
constexpr uint32_t segment_offset = 0x1000;  // also the segment's alignment
// These are positions in the section header table, and also the values by which symbols, links and
// the ELF header refer to sections, so the two uses must change together.
constexpr uint16_t text_index = 1, symtab_index = 2, strtab_index = 3, shstrtab_index = 4, section_count = 5;
constexpr unsigned first_global_symbol = 2;  // after the null symbol and the section's own

// Section names in the order the link step writes them, each with its offset in the table.
const char section_names[] = "\0.symtab\0.strtab\0.shstrtab\0.text";
// Each offset is the previous one plus that name's length and its NUL: .strtab has 7 characters,
// so 9 + 8 = 17, and .shstrtab has 9, so 17 + 10 = 27. An edit to the string moves them.
constexpr uint32_t symtab_name = 1, strtab_name = 9, shstrtab_name = 17, text_name = 27;

// Rounds up to a multiple of 4: 5 becomes 8, and 8 stays 8.
uint32_t align4(size_t v) { return static_cast<uint32_t>((v + 3) & ~size_t{3}); }

}  // namespace

std::vector<uint8_t> write_executable(const std::vector<uint8_t>& text, uint32_t address, uint32_t entry,
                                      const std::vector<symbol_definition>& symbols) {
    const uint32_t text_size = static_cast<uint32_t>(text.size());
    // The leading NUL makes offset 0 the empty name, which the null symbol and the section symbol
    // use. A first symbol named startup then gets offset 1, and the next one 9.
    std::string symbol_names(1, '\0');
    std::vector<uint32_t> name_offsets;
    for (const symbol_definition& s : symbols) {
        name_offsets.push_back(static_cast<uint32_t>(symbol_names.size()));
        symbol_names += s.name;
        symbol_names += '\0';
    }
    const uint32_t section_names_size = sizeof section_names;  // with the final NUL

    // After the text come symbols, symbol names, section names and section headers. Only the
    // tables made of words are aligned; the strings follow without a gap. With 5 bytes of text and
    // 4 symbols, the symbols start at 0x1008, take 6 * 16 = 0x60 bytes, and their names start at
    // 0x1068.
    const uint32_t symtab_offset = align4(segment_offset + text_size);
    const uint32_t symtab_size = static_cast<uint32_t>((first_global_symbol + symbols.size()) * sym_size);
    const uint32_t strtab_offset = symtab_offset + symtab_size;
    const uint32_t shstrtab_offset = strtab_offset + static_cast<uint32_t>(symbol_names.size());
    const uint32_t shoff = align4(shstrtab_offset + section_names_size);
    // The zero fill is part of the result: the null symbol, the null section header and the
    // padding between the pieces are not written again.
    std::vector<uint8_t> file(shoff + section_count * shdr_size, 0);

    // ELF header.
    const uint8_t ident[16] = {0x7F, 'E', 'L', 'F', elfclass32, elfdata2msb, ev_current};
    std::copy(ident, ident + 16, file.begin());
    put16(file, 16, et_exec);
    put16(file, 18, em_mips);
    put32(file, 20, ev_current);
    put32(file, 24, entry);
    // The program header follows the ELF header directly, where the loop over phdr puts it.
    put32(file, 28, ehdr_size);
    put32(file, 32, shoff);
    put32(file, 36, 0);  // no architecture or ABI flags: the segment is all the file holds
    put16(file, 40, ehdr_size);
    put16(file, 42, phdr_size);
    put16(file, 44, 1);
    put16(file, 46, shdr_size);
    put16(file, 48, section_count);
    put16(file, 50, shstrtab_index);

    // The one segment: the text, nothing zero-filled after it.
    const uint32_t phdr[] = {pt_load, segment_offset, address, address, text_size, text_size, pf_r | pf_x,
                             segment_offset};
    for (unsigned i = 0; i < 8; i++) put32(file, ehdr_size + 4 * i, phdr[i]);

    std::copy(text.begin(), text.end(), file.begin() + segment_offset);

    // Symbols: the null entry, the section's own, then the given ones.
    auto put_symbol = [&](unsigned i, uint32_t name, uint32_t value, uint8_t bind, uint8_t type, uint16_t shndx) {
        // The index counts from the null symbol, so the given symbols begin at
        // first_global_symbol.
        const size_t at = symtab_offset + i * sym_size;
        put32(file, at, name);
        put32(file, at + 4, value);
        put32(file, at + 8, 0);
        // Binding goes in the high four bits and type in the low four, so a global symbol without
        // a type gives 0x10.
        file[at + 12] = static_cast<uint8_t>(bind << 4 | type);
        file[at + 13] = 0;  // default visibility
        put16(file, at + 14, shndx);
    };
    put_symbol(1, 0, address, stb_local, stt_section, text_index);
    // ELF requires local symbols before global ones, so the given symbols, all global, come after
    // the section's own. An absolute one is tied to no section, because its value is a plain
    // number, such as a size, and not an address in .text.
    for (size_t i = 0; i < symbols.size(); i++)
        put_symbol(static_cast<unsigned>(first_global_symbol + i), name_offsets[i], symbols[i].value, stb_global,
                   stt_notype, symbols[i].absolute ? shn_abs : text_index);

    std::copy(symbol_names.begin(), symbol_names.end(), file.begin() + strtab_offset);
    std::copy(section_names, section_names + section_names_size, file.begin() + shstrtab_offset);

    // Section headers: null, .text, .symtab, .strtab, .shstrtab.
    auto put_section = [&](unsigned i, uint32_t name, const uint32_t (&f)[9]) {
        // `f` holds the nine words after the name, in the order that read_sections takes them
        // back.
        const size_t at = shoff + i * shdr_size;
        put32(file, at, name);
        for (unsigned k = 0; k < 9; k++) put32(file, at + 4 + 4 * k, f[k]);
    };
    const uint32_t strtab_size = static_cast<uint32_t>(symbol_names.size());
    //                                 type          flags                      addr     offset           size             link          info                 align entsize
    put_section(text_index, text_name, {sht_progbits, shf_alloc | shf_execinstr, address, segment_offset, text_size, 0, 0, 1, 0});
    // The link tells a reader which string table holds the symbol names, and read_symbols follows
    // it. The info field is the index of the first symbol that is not local, so it must match the
    // order in which the symbols were put.
    put_section(symtab_index, symtab_name, {sht_symtab, 0, 0, symtab_offset, symtab_size, strtab_index, first_global_symbol, 4, sym_size});
    put_section(strtab_index, strtab_name, {sht_strtab, 0, 0, strtab_offset, strtab_size, 0, 0, 1, 0});
    put_section(shstrtab_index, shstrtab_name, {sht_strtab, 0, 0, shstrtab_offset, section_names_size, 0, 0, 1, 0});
    return file;
}

}  // namespace elf32
