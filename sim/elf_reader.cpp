/*
 * Reads big-endian ELF32 MIPS files held in memory, by fixed field offsets. Both entry points wrap
 * the file in a reader, check its header and then walk a table: read_boot_image() goes through the
 * program headers for the one loadable segment, find_symbol() through the section headers for
 * symbol tables and their string tables. Fields are assembled byte by byte, so the host's byte
 * order does not matter, and a field read past the end of the file throws image_error.
 */
#include "sim/elf_reader.h"

#include <cstdio>

#include "sim/board.h"

namespace sim {
namespace {

constexpr uint32_t ehdr_size = 52, phdr_size = 32, shdr_size = 40, sym_size = 16;
constexpr uint8_t elfclass32 = 1, elfdata2msb = 2;
constexpr uint16_t em_mips = 8;
constexpr uint32_t pt_load = 1, sht_symtab = 2;

std::string hex(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", v);
    return text;
}

// Bounds-checked big-endian reads; every offset in the file goes through these.
class reader {
public:
    explicit reader(const std::vector<uint8_t>& f) : f_(f) {}
    // Offsets come from 32-bit file fields but are added in 64 bits, so a huge one fails this test
    // instead of wrapping into range.
    bool has(uint64_t at, uint64_t len) const { return at + len <= f_.size(); }
    uint32_t u8(uint64_t at) const { need(at, 1); return f_[at]; }
    uint32_t u16(uint64_t at) const { need(at, 2); return uint32_t(f_[at]) << 8 | f_[at + 1]; }
    uint32_t u32(uint64_t at) const {
        need(at, 4);
        return uint32_t(f_[at]) << 24 | uint32_t(f_[at + 1]) << 16 | uint32_t(f_[at + 2]) << 8 | f_[at + 3];
    }
    void need(uint64_t at, uint64_t len) const {
        if (!has(at, len)) throw image_error("ELF file is truncated: needs " + std::to_string(at + len) +
                                             " bytes, has " + std::to_string(f_.size()));
    }

private:
    const std::vector<uint8_t>& f_;
};

void check_header(const reader& r) {
    if (!r.has(0, ehdr_size)) throw image_error("not an ELF file: shorter than an ELF32 header");
    if (r.u8(0) != 0x7F || r.u8(1) != 'E' || r.u8(2) != 'L' || r.u8(3) != 'F')
        throw image_error("not an ELF file: bad magic");
    if (r.u8(4) != elfclass32) throw image_error("not an ELF32 file: class " + std::to_string(r.u8(4)));
    // Has to come before the machine check: in a little-endian file the machine bytes 08 00 would
    // read as 0x0800, and the message would blame the machine.
    if (r.u8(5) != elfdata2msb)
        throw image_error("not a big-endian ELF file: data encoding " + std::to_string(r.u8(5)));
    if (r.u16(18) != em_mips) throw image_error("not a MIPS ELF file: machine " + std::to_string(r.u16(18)));
}

}  // namespace

loadable_image read_boot_image(const std::vector<uint8_t>& file) {
    reader r(file);
    check_header(r);
    const uint32_t phoff = r.u32(28), phentsize = r.u16(42), phnum = r.u16(44);
    // The loop steps by the file's own entry size, which may exceed 32 bytes; a smaller one would
    // let fields be read from the next entry.
    if (phnum != 0 && phentsize < phdr_size)
        throw image_error("program header entries are " + std::to_string(phentsize) + " bytes, need 32");
    std::optional<uint32_t> load_at;
    unsigned loads = 0;
    for (uint32_t i = 0; i < phnum; i++) {
        const uint64_t at = uint64_t(phoff) + uint64_t(i) * phentsize;
        if (r.u32(at) == pt_load) {
            loads++;
            load_at = uint32_t(at);
        }
    }
    if (loads != 1) throw image_error("the image must have exactly one PT_LOAD segment, it has " +
                                      std::to_string(loads));
    // p_memsz is not read, so a zero-filled tail of the segment is not part of the image; RAM
    // there starts with the board's fill word.
    const uint32_t offset = r.u32(*load_at + 4), vaddr = r.u32(*load_at + 8), filesz = r.u32(*load_at + 16);
    if (filesz == 0) throw image_error("the loadable segment is empty");
    if (!r.has(offset, filesz))
        throw image_error("the loadable segment (" + std::to_string(filesz) + " bytes at file offset " +
                          hex(offset) + ") runs past the end of the file");
    loadable_image image;
    image.entry = r.u32(24);
    image.vaddr = vaddr;
    // One unsigned comparison covers both ends: for vaddr 0x80060000 and size 0x1000, entry
    // 0x8005fffc wraps to 0xfffffffc and is refused, while 0x80060ffc gives 0xffc and passes.
    if (image.entry - vaddr >= filesz)
        throw image_error("the entry " + hex(image.entry) + " lies outside the loadable segment " + hex(vaddr) +
                          ".." + hex(vaddr + filesz));
    image.bytes.assign(file.begin() + offset, file.begin() + offset + filesz);
    return image;
}

std::optional<uint32_t> find_symbol(const std::vector<uint8_t>& file, const std::string& name) {
    reader r(file);
    check_header(r);
    const uint32_t shoff = r.u32(32), shentsize = r.u16(46), shnum = r.u16(48);
    if (shnum != 0 && shentsize < shdr_size)
        throw image_error("section header entries are " + std::to_string(shentsize) + " bytes, need 40");
    for (uint32_t i = 0; i < shnum; i++) {
        const uint64_t sh = uint64_t(shoff) + uint64_t(i) * shentsize;
        if (r.u32(sh + 4) != sht_symtab) continue;
        const uint32_t sym_off = r.u32(sh + 16), sym_bytes = r.u32(sh + 20), link = r.u32(sh + 24);
        if (link >= shnum) throw image_error("the symbol table names a missing string table");
        const uint64_t strtab = uint64_t(shoff) + uint64_t(link) * shentsize;
        const uint32_t str_off = r.u32(strtab + 16), str_size = r.u32(strtab + 20);
        for (uint32_t s = 0; s + sym_size <= sym_bytes; s += sym_size) {
            const uint32_t name_at = r.u32(uint64_t(sym_off) + s);
            // The first test must come before the subtraction, which would wrap for a name_at past
            // the table. A symbol without room left for the name and its terminator cannot match
            // and is skipped.
            if (name_at >= str_size || str_size - name_at < name.size() + 1) continue;
            r.need(uint64_t(str_off) + name_at, name.size() + 1);
            // The terminator is compared too; otherwise a longer symbol that merely starts with
            // the name would match.
            if (name.compare(0, name.size(), reinterpret_cast<const char*>(&file[str_off + name_at]),
                             name.size()) == 0 &&
                file[str_off + name_at + name.size()] == 0)
                return r.u32(uint64_t(sym_off) + s + 4);
        }
    }
    return std::nullopt;
}

}  // namespace sim
