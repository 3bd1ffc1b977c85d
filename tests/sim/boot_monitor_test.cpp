// The boot monitor's side: which ELF files it takes, where it places the segment, and what
// the rest of RAM holds.
#include <gtest/gtest.h>

#include "image/elf32.h"
#include "tests/sim/support.h"

namespace {

using elf32::put32;

// Hands out a copy, so a case can damage its image while the program load_program keeps for later
// callers stays whole.
std::vector<uint8_t> good_image() { return simtest::load_program("straight").image; }

TEST(BootMonitor, RefusesImagesItCannotBoot) {
    struct bad_case {
        const char* fault;
        std::function<void(std::vector<uint8_t>&)> damage;
        const char* message;
    };
    // The offsets are those of an ELF32 file whose first program header sits at 52, right behind
    // the file header: its type is at 52 and its file size at 52 + 16. In the file header, the
    // entry is at 24 and the program header offset at 28. An offset of size - 2 leaves 2 bytes for
    // a 32-byte header, and entry 0x80050000 lies below a segment at 0x80060000.
    const bad_case cases[] = {
        {"shorter than a header", [](auto& f) { f.resize(30); }, "shorter than an ELF32 header"},
        {"bad magic", [](auto& f) { f[1] = 'X'; }, "bad magic"},
        {"64-bit class", [](auto& f) { f[4] = 2; }, "not an ELF32 file"},
        {"little-endian", [](auto& f) { f[5] = 1; }, "not a big-endian"},
        {"not MIPS", [](auto& f) { f[19] = 3; }, "not a MIPS"},
        {"no PT_LOAD", [](auto& f) { put32(f, 52, 0); }, "exactly one PT_LOAD segment, it has 0"},
        {"two PT_LOADs",
         [](auto& f) {
             // Repeats the 32-byte program header directly behind itself. The low byte of the
             // header count must then become 2, or the copy would not be counted.
             std::copy(f.begin() + 52, f.begin() + 84, f.begin() + 84);
             f[45] = 2;
         },
         "exactly one PT_LOAD segment, it has 2"},
        {"segment past the end of the file", [](auto& f) { put32(f, 52 + 16, uint32_t(f.size())); }, "runs past the end"},
        {"program headers past the end", [](auto& f) { put32(f, 28, uint32_t(f.size()) - 2); }, "truncated"},
        {"entry outside the segment", [](auto& f) { put32(f, 24, 0x80050000u); }, "lies outside the loadable segment"},
    };
    for (const bad_case& c : cases) {
        SCOPED_TRACE(c.fault);
        sim::board_options o;
        o.image = good_image();
        c.damage(o.image);
        try {
            sim::board b(o);
            ADD_FAILURE() << "accepted";
        } catch (const sim::image_error& e) {
            // Every refusal throws the same type, so only the text shows that the image was
            // refused for this case's fault and not another.
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

TEST(BootMonitor, RefusesPlacementsAndSizesOutsideTheBoard) {
    struct option_case {
        const char* what;
        std::function<void(sim::board_options&)> set;
    };
    // RAM of 64 MiB ends at 0x84000000 in kseg0, so placing at 0x83FFFFF0 leaves 16 bytes for the
    // segment.
    const option_case cases[] = {
        {"kseg1 placement", [](auto& o) { o.place_address = 0xA0060000u; }},
        {"unaligned placement", [](auto& o) { o.place_address = 0x80060002u; }},
        {"placement past the end of RAM", [](auto& o) { o.place_address = 0x83FFFFF0u; }},
        {"RAM above 256 MiB", [](auto& o) { o.ram_size = 512u << 20; }},
        {"loader ELF without the symbols", [](auto& o) { o.loader_elf = simtest::load_program("straight").elf; }},
    };
    for (const option_case& c : cases) {
        SCOPED_TRACE(c.what);
        sim::board_options o;
        o.image = good_image();
        c.set(o);
        EXPECT_THROW(sim::board b(o), sim::image_error);
    }
}

TEST(BootMonitor, PlacesTheSegmentAndLeavesTheRestOfRamFilled) {
    const simtest::program& p = simtest::load_program("straight");
    for (uint32_t place : {0x80060000u, 0x80000000u, 0x83FFFF00u}) {
        SCOPED_TRACE(place);
        sim::board_options o;
        o.image = simtest::wrap_elf(p.blob, simtest::load_address, 4);  // entry at the second word
        o.place_address = place;
        sim::board b(o);
        // The entry moves with the segment: linked at load_address + 4, it becomes 0x80000004 when
        // the segment is placed at 0x80000000.
        EXPECT_EQ(b.entry_address(), place + 4);
        const sim::run_result r = b.run();
        EXPECT_EQ(r.outcome, sim::outcome::halted);
        EXPECT_EQ(r.instructions, 4u);
        EXPECT_EQ(b.read_memory(place, uint32_t(p.blob.size())), p.blob);
        // The same bytes through kseg1 and by physical address.
        EXPECT_EQ(b.read_memory(place + 0x20000000u, 8), b.read_memory(place - 0x80000000u, 8));
        // At the bottom of RAM there is no word below the segment to read.
        if (place != 0x80000000u) {
            EXPECT_EQ(b.read_word(place - 4), sim::ram_fill_word);
        }
        if (place != 0x83FFFF00u) {
            EXPECT_EQ(b.read_word(place + uint32_t(p.blob.size())), sim::ram_fill_word);
        }
        // The last word of RAM must hold the fill at the highest placement too, so the blob can
        // take at most 252 bytes from 0x83FFFF00.
        EXPECT_EQ(b.read_word(0x80000000u + sim::default_ram_size - 4), sim::ram_fill_word);
    }
}

}  // namespace
