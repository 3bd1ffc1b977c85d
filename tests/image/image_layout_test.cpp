// The demo boot image as a boot monitor and a firmware engineer see it: one segment at
// the load address holding the blob, exactly five sections and six symbols, and a blob
// whose regions follow the loader's link.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "boot/layout.h"
#include "image/elf32.h"
#include "image/file_io.h"

namespace {

using namespace elf32;

// ASSERT needs a void function, so an unreadable file is reported with EXPECT and the test goes on
// with whatever was read.
std::vector<uint8_t> load(const std::string& path) {
    std::vector<uint8_t> bytes;
    std::string why;
    EXPECT_TRUE(read_input_file(path, bytes, why)) << path << ": " << why;
    return bytes;
}

// A missing symbol fails under its own name; the test then goes on with a defined value, since
// `value` starts as 0.
uint32_t symbol_of(const std::vector<uint8_t>& elf, const char* name) {
    uint32_t value = 0;
    EXPECT_TRUE(find_symbol(elf, name, value)) << name;
    return value;
}

// googletest makes a new fixture for each test, so the files are loaded and parsed afresh every
// time. If an ASSERT fails in SetUp, the test's body is skipped.
class DemoImage : public ::testing::Test {
  protected:
    void SetUp() override {
        image = load(dir + "/tarnisk.elf");
        blob = load(dir + "/loader.bin");
        loader_elf = load(dir + "/loader.elf");
        stream = load(dir + "/payload.lzma");
        std::string why;
        ASSERT_TRUE(read_file_contents(image, contents, why)) << why;
        h = contents.h;
        // The tests below use section indexes up to 4 and rely on this count.
        ASSERT_EQ(h.shnum, 5);
    }
    const std::string dir = TARNISK_DEMO_IMAGE_DIR;
    // `image` is the finished ELF, `blob` the raw loader with the stream inside, `loader_elf` the
    // linked loader, read for its symbols, and `stream` the payload alone. The tests hold them
    // against each other.
    std::vector<uint8_t> image, blob, loader_elf, stream;
    file_contents contents;
    header h;
};

TEST_F(DemoImage, HeaderNamesABigEndianMipsExecutableWithoutFlags) {
    // After the magic come 1 for 32-bit, 2 for big-endian and 1 for the ELF version; the padding
    // has to be zero.
    const uint8_t ident[16] = {0x7F, 'E', 'L', 'F', 1, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(h.ident, h.ident + 16), std::vector<uint8_t>(ident, ident + 16));
    EXPECT_EQ(h.type, et_exec);
    EXPECT_EQ(h.machine, em_mips);
    EXPECT_EQ(h.version, 1u);
    EXPECT_EQ(h.entry, layout::load_address);
    EXPECT_EQ(h.phoff, ehdr_size);
    EXPECT_EQ(h.flags, 0u);
    EXPECT_EQ(h.ehsize, ehdr_size);
    EXPECT_EQ(h.phentsize, phdr_size);
    EXPECT_EQ(h.phnum, 1);
    EXPECT_EQ(h.shentsize, shdr_size);
    // Index 4 is .shstrtab in the section table checked below.
    EXPECT_EQ(h.shstrndx, 4);
    // The section header table is the last thing in the file.
    EXPECT_EQ(h.shoff % 4, 0u);
    // Equality leaves no room for trailing bytes: the five headers of 40 bytes are the file's last
    // 200.
    EXPECT_EQ(image.size(), h.shoff + 5 * shdr_size);
}

TEST_F(DemoImage, OneReadExecuteSegmentHoldsTheBlobAtTheLoadAddress) {
    program_header p = contents.program_headers.at(0);
    EXPECT_EQ(p.type, pt_load);
    EXPECT_EQ(p.offset, 0x1000u);
    EXPECT_EQ(p.vaddr, layout::load_address);
    EXPECT_EQ(p.paddr, layout::load_address);
    EXPECT_EQ(p.filesz, blob.size());
    // Equal sizes leave the boot monitor nothing to zero-fill behind the blob.
    EXPECT_EQ(p.memsz, p.filesz);
    EXPECT_EQ(p.flags, pf_r | pf_x);
    // ELF wants offset and address to agree modulo the alignment; with both offset and alignment
    // 0x1000, the load address has to be a multiple of 4096.
    EXPECT_EQ(p.align, 0x1000u);
    EXPECT_EQ(std::vector<uint8_t>(image.begin() + 0x1000, image.begin() + 0x1000 + blob.size()), blob);
    // Zero fill between the headers and the segment.
    for (size_t i = ehdr_size + phdr_size; i < 0x1000; i++) ASSERT_EQ(image[i], 0) << "offset " << i;
}

TEST_F(DemoImage, SectionsAreExactlyTextSymtabStrtabShstrtab) {
    struct expected_section {
        const char* name;
        uint32_t type, flags, addr, size, link, info, align, entsize;
    };
    const uint32_t blob_size = static_cast<uint32_t>(blob.size());
    // .symtab's 96 bytes are 6 symbols of 16; its link 3 is .strtab and its info 2 the first
    // global symbol. The string tables count every NUL: 1 + 8 + 24 + 25 + 23 = 81 and 1 + 8 + 8 +
    // 10 + 6 = 33.
    const expected_section table[] = {
        {"", 0, 0, 0, 0, 0, 0, 0, 0},
        {".text", sht_progbits, shf_alloc | shf_execinstr, layout::load_address, blob_size, 0, 0, 1, 0},
        {".symtab", sht_symtab, 0, 0, 96, 3, 2, 4, 16},
        {".strtab", sht_strtab, 0, 0, 81, 0, 0, 1, 0},
        {".shstrtab", sht_strtab, 0, 0, 33, 0, 0, 1, 0},
    };
    section_header names = contents.sections.at(4);
    // .text starts where the segment does, so both describe the same bytes.
    uint32_t expected_offset = 0x1000;
    for (unsigned i = 0; i < 5; i++) {
        SCOPED_TRACE(i);
        section_header s = contents.sections.at(i);
        const expected_section& e = table[i];
        EXPECT_EQ(contents.section_names.at(i), e.name);
        EXPECT_EQ(s.type, e.type);
        EXPECT_EQ(s.flags, e.flags);
        EXPECT_EQ(s.addr, e.addr);
        EXPECT_EQ(s.size, e.size);
        EXPECT_EQ(s.link, e.link);
        EXPECT_EQ(s.info, e.info);
        EXPECT_EQ(s.addralign, e.align);
        EXPECT_EQ(s.entsize, e.entsize);
        if (i == 0) continue;
        // Back to back in section order, .symtab on its 4-byte alignment.
        if (e.align == 4) expected_offset = (expected_offset + 3) & ~3u;
        // A blob of 5 bytes, for example, would end at 0x1005 and put .symtab at 0x1008.
        EXPECT_EQ(s.offset, expected_offset);
        // Goes on from the offset found, so one misplaced section is not reported again for those
        // after it.
        expected_offset = s.offset + s.size;
    }
    const std::string shstrtab(image.begin() + names.offset, image.begin() + names.offset + names.size);
    // The explicit length is needed because the table begins with a NUL, where a plain string
    // constructor would stop.
    EXPECT_EQ(shstrtab, std::string("\0.symtab\0.strtab\0.shstrtab\0.text\0", 33));
    section_header strtab = contents.sections.at(3);
    const std::string symbol_names(image.begin() + strtab.offset, image.begin() + strtab.offset + strtab.size);
    EXPECT_EQ(symbol_names,
              std::string("\0startup\0_binary_loader_bin_size\0_binary_loader_bin_start\0_binary_loader_bin_end\0", 81));
}

TEST_F(DemoImage, SixSymbolsInOrderWithTheirBindings) {
    struct expected_symbol {
        const char* name;
        uint32_t value;
        uint8_t bind, type;
        uint16_t shndx;
    };
    const uint32_t size = static_cast<uint32_t>(blob.size());
    const uint32_t start = layout::load_address;
    // Local symbols come first, as ELF requires. The size symbol is absolute because it is a
    // length and not a place in .text.
    const expected_symbol table[] = {
        {"", 0, stb_local, stt_notype, shn_undef},
        {"", start, stb_local, stt_section, 1},
        {"startup", start, stb_global, stt_notype, 1},
        {"_binary_loader_bin_size", size, stb_global, stt_notype, shn_abs},
        {"_binary_loader_bin_start", start, stb_global, stt_notype, 1},
        {"_binary_loader_bin_end", start + size, stb_global, stt_notype, 1},
    };
    ASSERT_EQ(contents.symbols.size(), 6u);
    for (unsigned i = 0; i < 6; i++) {
        SCOPED_TRACE(table[i].name);
        symbol s = contents.symbols.at(i);
        EXPECT_EQ(contents.symbol_names.at(i), table[i].name);
        EXPECT_EQ(s.value, table[i].value);
        EXPECT_EQ(s.size, 0u);
        EXPECT_EQ(s.info >> 4, table[i].bind);
        EXPECT_EQ(s.info & 0xF, table[i].type);
        EXPECT_EQ(s.other, 0);
        EXPECT_EQ(s.shndx, table[i].shndx);
    }
    // end - start = size = .text's size = the segment's file and memory size.
    EXPECT_EQ(table[5].value - table[4].value, contents.sections.at(1).size);
}

TEST_F(DemoImage, BlobIsCodeThenMessagesThenTheWholeStream) {
    // Symbols hold link addresses while `blob` is indexed from 0; subtracting `link` turns one
    // into the other.
    const uint32_t link = layout::link_address;
    const uint32_t code_end = symbol_of(loader_elf, "__loader_code_end");
    const uint32_t messages_start = symbol_of(loader_elf, "__loader_messages_start");
    const uint32_t stream_start = symbol_of(loader_elf, "payload_stream_start");
    const uint32_t stream_end = symbol_of(loader_elf, "payload_stream_end");
    EXPECT_EQ(symbol_of(loader_elf, "startup"), link);
    EXPECT_EQ(messages_start, code_end);
    EXPECT_EQ(stream_start % 4, 0u);
    EXPECT_EQ(stream_end - link, blob.size());
    // The first byte of the stream is its properties byte, the last byte of the blob its last.
    ASSERT_EQ(stream_end - stream_start, stream.size());
    EXPECT_EQ(std::vector<uint8_t>(blob.begin() + (stream_start - link), blob.end()), stream);
    // The first instruction is startup's first: mtc0 $zero, WatchLo.
    EXPECT_EQ(get32(blob, 0), 0x40809000u);
}

TEST_F(DemoImage, MessagesAreWordAlignedTextsInTheirOrder) {
    const uint32_t start = symbol_of(loader_elf, "__loader_messages_start") - layout::link_address;
    const uint32_t end = symbol_of(loader_elf, "payload_stream_start") - layout::link_address;
    std::vector<std::string> texts;
    // Each pass reads one text up to its NUL, then steps over zero fill to the next multiple of 4.
    // "done!\n" takes 6 + 1 bytes and one of fill; the empty first text takes 4 in all.
    for (uint32_t at = start; at < end;) {
        ASSERT_EQ(at % 4, 0u);
        std::string text;
        while (blob.at(at)) text.push_back(static_cast<char>(blob[at++]));
        texts.push_back(text);
        for (at++; at % 4; at++) ASSERT_EQ(blob.at(at), 0) << "fill after \"" << text << "\"";
    }
    // The indexes below run to 10, so a different count has to stop the test.
    ASSERT_EQ(texts.size(), 11u);
    // The nullptr holds the place of the authorship notice, which is checked by its form and not
    // its wording.
    const char* expected[] = {"", "fatal error in lp_Print!", "\n\nTarnisk kernel loader for AR7XXX/AR9XXX\n",
                              nullptr, "Incorrect LZMA stream properties!\n", "\nSystem halted!\n",
                              "Decompressing kernel... ", "done!\n", "failed, ", "data error!\n",
                              "Starting kernel at %08x...\n\n"};
    for (unsigned i = 0; i < 11; i++) {
        if (!expected[i]) continue;
        EXPECT_EQ(texts[i], expected[i]) << "message " << i;
    }
    // The authorship notice: one line, printed as a format, so no per-cent sign.
    const std::string& notice = texts[3];
    EXPECT_EQ(notice.find('%'), std::string::npos);
    EXPECT_EQ(notice.find('\n'), notice.size() - 1);
    EXPECT_LT(notice.size(), 256u);
}

TEST_F(DemoImage, RunTimeRegionsFollowTheBlob) {
    const uint32_t blob_end = layout::link_address + static_cast<uint32_t>(blob.size());
    const uint32_t vars = symbol_of(loader_elf, "__loader_vars_start");
    // Together these bounds allow a gap of 0 to 31 bytes, just what rounding up to a 32-byte line
    // can add.
    EXPECT_EQ(vars % 32, 0u);
    EXPECT_GE(vars, blob_end);
    EXPECT_LT(vars - blob_end, 32u);
    EXPECT_EQ(symbol_of(loader_elf, "loader_vars"), vars);
    EXPECT_EQ(symbol_of(loader_elf, "__loader_copy_end"), vars);
    EXPECT_EQ(symbol_of(loader_elf, "__loader_vars_end"), vars + 32);
    EXPECT_EQ(symbol_of(loader_elf, "__loader_stack_top"), vars + 32 + 8192);
    // From `vars` up lie 32 bytes of variables and 8192 of stack. The first stack pointer is 16
    // bytes below the top, and the workspace begins at the top itself.
    EXPECT_EQ(symbol_of(loader_elf, "__loader_initial_sp"), vars + 32 + 8192 - 16);
    EXPECT_EQ(symbol_of(loader_elf, "__loader_workspace"), vars + 32 + 8192);
}

TEST(CopyEnd, IsTheFirstLineBoundaryAtOrAfterTheBlob) {
    // The argument is the blob's size. With the link address 0x81800000 that these numbers imply,
    // the blob ends at 0x81E1236C, which rounds up to 0x81E12380.
    EXPECT_EQ(layout::copy_end_for(0x61236C), 0x81E12380u);  // a 20-byte gap
    EXPECT_EQ(layout::copy_end_for(0x600000), 0x81E00000u);  // ends on a boundary: no gap
    EXPECT_EQ(layout::copy_end_for(0x600001), 0x81E00020u);  // one past: 31 bytes of gap
}

TEST(Reproducible, TwoBuildsFromTheSameInputsAreIdentical) {
    const std::string a = TARNISK_DEMO_IMAGE_DIR, b = TARNISK_REPRO_IMAGE_DIR;
    // Compared from the inside out: the stream is part of the blob and the blob part of the ELF,
    // so the first mismatch shows where two builds part.
    EXPECT_EQ(load(a + "/payload.lzma"), load(b + "/payload.lzma"));
    EXPECT_EQ(load(a + "/loader.bin"), load(b + "/loader.bin"));
    EXPECT_EQ(load(a + "/tarnisk.elf"), load(b + "/tarnisk.elf"));
}

}  // namespace
