// The one ELF module as the board's boot monitor and the symbol look-ups meet it: every
// table of a damaged file is refused with a reason, never read past the file's end, and
// what the writer makes reads back whole.
#include <gtest/gtest.h>

#include <functional>

#include "image/elf32.h"
#include "tests/sim/support.h"

namespace {

using elf32::file_contents;

// The section of `contents` named `name`, by index.
size_t section_index(const file_contents& contents, const std::string& name) {
    // Relies on section_names running parallel to sections; the first match wins.
    for (size_t i = 0; i < contents.sections.size(); i++)
        if (contents.section_names[i] == name) return i;
    // This records the failure without ending the test, so an index still has to be returned.
    ADD_FAILURE() << "no section " << name;
    return 0;
}

// Gives the file offset of a section's header, so that a case can overwrite one field in the raw
// bytes: +16 is the section's file offset and +24 its link to another section.
size_t section_header_at(const file_contents& contents, size_t index) {
    return contents.h.shoff + index * elf32::shdr_size;
}

TEST(ElfFile, RefusesDamagedTablesWithAReason) {
    // A linked file with sections, symbols and their names: the miniature loader's link.
    const std::vector<uint8_t> good = simtest::load_program("mini_loader").elf;
    file_contents contents;
    std::string why;
    // The undamaged file has to parse first, because the cases below take their offsets from its
    // contents.
    ASSERT_TRUE(elf32::read_file_contents(good, contents, why)) << why;
    const size_t symtab = section_index(contents, ".symtab"), strtab = section_index(contents, ".strtab");
    const elf32::section_header names = contents.sections[strtab];

    struct damage_case {
        const char* fault;
        std::function<void(std::vector<uint8_t>&)> damage;
        const char* reason;
    };
    // In the file header, 32 is the section header offset, 46 the size of one entry and 50 the
    // index of the section name table. Setting that index to shnum points one past the last
    // section. Setting a symbol's name offset to names.size likewise points one past the last
    // byte, and the symbol changed is the second, since the first is the null symbol.
    const damage_case cases[] = {
        {"section header table past the end", [&](auto& f) { elf32::put32(f, 32, uint32_t(f.size()) - 8); },
         "ELF file is truncated: the section header table needs"},
        {"section entries too small", [&](auto& f) { elf32::put16(f, 46, 20); }, "section header entries are 20 bytes"},
        {"symbol table past the end",
         [&](auto& f) { elf32::put32(f, section_header_at(contents, symtab) + 16, uint32_t(f.size()) - 4); },
         "runs past the end of the file"},
        {"symbol table linked to no string table",
         [&](auto& f) { elf32::put32(f, section_header_at(contents, symtab) + 24, uint32_t(symtab)); },
         "the symbol table names a missing string table"},
        {"symbol name beyond its string table",
         [&](auto& f) { elf32::put32(f, contents.sections[symtab].offset + elf32::sym_size, names.size); },
         "lies outside its string table"},
        {"last symbol name without its NUL", [&](auto& f) { f[names.offset + names.size - 1] = 'x'; },
         "lies outside its string table"},
        {"section name table out of range", [&](auto& f) { elf32::put16(f, 50, contents.h.shnum); },
         "is not a string table"},
    };
    for (const damage_case& c : cases) {
        SCOPED_TRACE(c.fault);
        // Each case starts from a fresh copy, so one damage cannot hide behind another.
        std::vector<uint8_t> file = good;
        c.damage(file);
        file_contents damaged;
        why.clear();
        EXPECT_FALSE(elf32::read_file_contents(file, damaged, why));
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
        uint32_t value = 0;
        // Cleared so that the reason checked next comes from find_symbol and not from the read
        // before it. The name asked for exists in the undamaged link, and the look-up must report
        // the damage.
        why.clear();
        EXPECT_FALSE(elf32::find_symbol(file, "decompress_and_boot", value, why));
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    }
}

TEST(ElfFile, WhatTheWriterMakesReadsBack) {
    // Seven bytes is no multiple of the word size, so padding that slipped into the segment would
    // show when the bytes are compared at the end.
    const std::vector<uint8_t> text = {1, 2, 3, 4, 5, 6, 7};
    const std::vector<uint8_t> file =
        elf32::write_executable(text, 0x81800000u, 0x81800004u, {{"one", 0x81800004u, false}, {"size", 7, true}});
    file_contents contents;
    std::string why;
    ASSERT_TRUE(elf32::read_file_contents(file, contents, why)) << why;
    EXPECT_EQ(contents.section_names, (std::vector<std::string>{"", ".text", ".symtab", ".strtab", ".shstrtab"}));
    // The two empty names are the null symbol and the section's own, which puts the caller's
    // symbols at 2 and 3. The true flag makes \"size\" absolute, while \"one\" belongs to section
    // 1, .text.
    EXPECT_EQ(contents.symbol_names, (std::vector<std::string>{"", "", "one", "size"}));
    EXPECT_EQ(contents.symbols[3].shndx, elf32::shn_abs);
    EXPECT_EQ(contents.symbols[2].shndx, 1);
    uint32_t value = 0;
    EXPECT_TRUE(elf32::find_symbol(file, "one", value));
    EXPECT_EQ(value, 0x81800004u);
    EXPECT_FALSE(elf32::find_symbol(file, "two", value, why));
    EXPECT_EQ(why, "has no symbol two");

    // The same file now goes through the reader for boot images, which has to recover the base,
    // the entry 4 bytes in, and the exact text.
    elf32::boot_segment segment;
    ASSERT_TRUE(elf32::read_boot_segment(file, segment, why)) << why;
    EXPECT_EQ(segment.vaddr, 0x81800000u);
    EXPECT_EQ(segment.entry, 0x81800004u);
    EXPECT_EQ(segment.bytes, text);
}

}  // namespace
