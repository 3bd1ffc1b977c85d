// The images the build made for these tests, and a board to boot them on.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "boot/layout.h"
#include "image/elf32.h"
#include "image/file_io.h"
#include "sim/board.h"

namespace boot_test {

// A file that cannot be read fails the running test but does not end it: EXPECT_TRUE lets the
// caller go on with whatever bytes holds.
inline std::vector<uint8_t> read_file(const std::string& path) {
    std::vector<uint8_t> bytes;
    std::string why;
    EXPECT_TRUE(read_input_file(path, bytes, why)) << path << ": " << why;
    return bytes;
}

struct built_image {
    std::string dir;
    std::vector<uint8_t> image, loader_elf, blob;

    uint32_t symbol(const char* name) const {
        uint32_t value = 0;
        EXPECT_TRUE(elf32::find_symbol(loader_elf, name, value)) << name;
        return value;
    }
    uint32_t copy_end() const { return layout::copy_end_for(static_cast<uint32_t>(blob.size())); }
};

// Reads each image's files once per process and keeps them. The cache holds pointers, so its
// growth moves only those, and references returned earlier stay valid. An image whose files failed
// to load is kept too, and later calls return it without failing again.
inline const built_image& image_named(const std::string& name) {
    static std::vector<std::unique_ptr<built_image>> cache;
    const std::string dir = std::string(TARNISK_IMAGES_DIR) + "/" + name;
    for (const auto& b : cache)
        if (b->dir == dir) return *b;
    auto b = std::make_unique<built_image>();
    b->dir = dir;
    b->image = read_file(dir + "/tarnisk.elf");
    b->loader_elf = read_file(dir + "/loader.elf");
    b->blob = read_file(dir + "/loader.bin");
    cache.push_back(std::move(b));
    return *cache.back();
}

inline const built_image& demo_image() { return image_named(TARNISK_DEMO_IMAGE); }

// Copies the bytes, so a test may alter its options without touching the cached image.
inline sim::board_options options_for(const built_image& b) {
    sim::board_options o;
    o.image = b.image;
    o.loader_elf = b.loader_elf;
    return o;
}

// A board booted up to the kernel's first instruction, kept for reading its memory.
struct booted_to_kernel {
    explicit booted_to_kernel(sim::board_options o) : board(stop_at_kernel(std::move(o))), result(board.run()) {}
    // Must stay declared before result: members are initialised in declaration order, and result's
    // initialiser runs this board.
    sim::board board;
    sim::run_result result;

  private:
    // Sets the flag on the options before the board is built from them, whatever the caller had
    // chosen.
    static sim::board_options stop_at_kernel(sim::board_options o) {
        o.stop_at_kernel_entry = true;
        return o;
    }
};

}  // namespace boot_test
