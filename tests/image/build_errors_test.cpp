// What the build refuses, and what it makes of a kernel or a ready stream.

#include <gtest/gtest.h>
#include <lzma.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "boot/layout.h"
#include "image/file_io.h"

namespace {

namespace fs = std::filesystem;

const std::string scratch = TARNISK_TEST_SCRATCH;

struct tool_run {
    int status;
    std::string output;  // stdout and stderr together
};

tool_run run(const std::string& command) {
    tool_run r{0, ""};
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    char chunk[512];
    while (size_t n = fread(chunk, 1, sizeof chunk, pipe)) r.output.append(chunk, n);
    r.status = pclose(pipe);
    return r;
}

std::string make_file(const std::string& name, const std::vector<uint8_t>& bytes) {
    fs::create_directories(scratch);
    std::string path = scratch + "/" + name;
    std::string why;
    EXPECT_TRUE(write_file(path, bytes, why)) << why;
    return path;
}

// A file of `size` zero bytes without writing them all.
std::string make_sparse_file(const std::string& name, uint64_t size) {
    std::string path = make_file(name, {});
    fs::resize_file(path, size);
    return path;
}

std::vector<uint8_t> stream_header(uint8_t properties, uint64_t size) {
    std::vector<uint8_t> h = {properties, 0, 0, 0x80, 0};
    for (int i = 0; i < 8; i++) h.push_back(static_cast<uint8_t>(size >> (8 * i)));
    return h;
}

std::vector<uint8_t> read(const std::string& path) {
    std::vector<uint8_t> bytes;
    std::string why;
    EXPECT_TRUE(read_input_file(path, bytes, why)) << path << ": " << why;
    return bytes;
}

const std::string payload_tool = TARNISK_PAYLOAD_TOOL;
const std::string image_tool = TARNISK_IMAGE_TOOL;
const std::string load_area = std::to_string(layout::load_area_size);

TEST(PayloadTool, RefusesWhatTheLoaderCannotHoldNamingTheFileAndTheLimit) {
    struct refusal {
        const char* what;
        std::string option, input, message;
    };
    const refusal cases[] = {
        {"missing file", "--kernel", scratch + "/no-such-kernel", "cannot open"},
        {"empty kernel", "--kernel", make_file("empty-kernel", {}), "empty"},
        {"kernel one byte over the load area", "--kernel",
         make_sparse_file("huge-kernel", layout::load_area_size + 1), "(" + load_area + " bytes) by 1 bytes"},
        {"empty stream", "--stream", make_file("empty.lzma", {}), "empty"},
        {"stream shorter than its header", "--stream",
         make_file("short.lzma", {0x6D, 0, 0, 0x80, 0, 1, 2, 3, 4, 5, 6, 7}), "shorter than its 13-byte header"},
        {"stream declaring a kernel over the load area", "--stream",
         make_file("big.lzma", stream_header(0x6D, layout::load_area_size + 1ull)), load_area},
    };
    for (const refusal& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string out = scratch + "/refused.lzma";
        make_file("refused.lzma", {1, 2, 3});  // a stale output must not survive a failed build
        tool_run r = run(payload_tool + " " + c.option + " " + c.input + " -o " + out);
        EXPECT_NE(r.status, 0);
        EXPECT_NE(r.output.find(c.input), std::string::npos) << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
        EXPECT_FALSE(fs::exists(out));
    }
}

TEST(PayloadTool, AcceptsAKernelThatFillsTheLoadAreaExactly) {
    const std::string kernel = make_sparse_file("full-kernel", layout::load_area_size);
    tool_run r = run(payload_tool + " --kernel " + kernel + " --preset 0 -o " + scratch + "/full.lzma");
    EXPECT_EQ(r.status, 0) << r.output;
}

TEST(PayloadTool, ReadyStreamsAreTakenByteForByteWhateverTheirProperties) {
    // The loader, not the build, refuses bad properties: its refusal is tested on the board.
    for (uint8_t properties : {0x5D, 0xE1, 0xFF}) {
        std::vector<uint8_t> stream = stream_header(properties, ~0ull);
        stream.insert(stream.end(), {0, 0x41, 0x42, 0x43, 0x44});
        const std::string in = make_file("ready.lzma", stream), out = scratch + "/ready-out.lzma";
        tool_run r = run(payload_tool + " --stream " + in + " -o " + out);
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_EQ(read(out), stream);
    }
}

TEST(PayloadTool, CompressedKernelCarriesItsTrueSizeAndDecodesBack) {
    struct props {
        uint32_t lc, lp, pb;
    };
    const std::vector<uint8_t> kernel = read(TARNISK_DEMO_KERNEL);
    ASSERT_FALSE(kernel.empty());
    for (props p : {props{1, 2, 2}, props{3, 0, 2}, props{0, 4, 0}}) {
        SCOPED_TRACE(p.lc * 100 + p.lp * 10 + p.pb);
        const std::string out = scratch + "/kernel.lzma";
        tool_run r = run(payload_tool + " --kernel " + TARNISK_DEMO_KERNEL + " --lc " + std::to_string(p.lc) +
                         " --lp " + std::to_string(p.lp) + " --pb " + std::to_string(p.pb) + " -o " + out);
        ASSERT_EQ(r.status, 0) << r.output;
        std::vector<uint8_t> stream = read(out);
        ASSERT_GT(stream.size(), 13u);
        EXPECT_EQ(stream[0], p.lc + 9 * p.lp + 45 * p.pb);
        uint64_t size = 0;
        for (int i = 0; i < 8; i++) size |= uint64_t{stream[5 + i]} << (8 * i);
        EXPECT_EQ(size, kernel.size());

        // liblzma, told the size, must find exactly the kernel and no end marker.
        lzma_stream strm = LZMA_STREAM_INIT;
        ASSERT_EQ(lzma_alone_decoder(&strm, UINT64_MAX), LZMA_OK);
        std::vector<uint8_t> decoded(kernel.size() + 16);
        strm.next_in = stream.data();
        strm.avail_in = stream.size();
        strm.next_out = decoded.data();
        strm.avail_out = decoded.size();
        EXPECT_EQ(lzma_code(&strm, LZMA_FINISH), LZMA_STREAM_END);
        decoded.resize(strm.total_out);
        EXPECT_EQ(strm.total_in, stream.size());
        lzma_end(&strm);
        EXPECT_EQ(decoded, kernel);
    }
    EXPECT_NE(run(payload_tool + " --kernel " + TARNISK_DEMO_KERNEL + " --lc 4 --lp 1 -o " + scratch + "/x.lzma").status, 0)
        << "lc + lp above the encoder's limit";
}

TEST(ImageTool, RefusesABlobThatWithItsGapOutgrowsTheLoadArea) {
    const std::string dir = TARNISK_DEMO_IMAGE_DIR;
    const std::string out = scratch + "/refused.elf";
    // One byte more than the load area: rounded up to a cache line, 32 too many.
    const std::string blob = make_sparse_file("loader.bin", layout::load_area_size + 1);
    make_file("refused.elf", {1});
    tool_run r = run(image_tool + " --blob " + blob + " --loader-elf " + dir + "/loader.elf --payload " + dir +
                     "/payload.lzma -o " + out);
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.output.find(blob), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("(" + load_area + " bytes) by 32 bytes"), std::string::npos) << r.output;
    EXPECT_FALSE(fs::exists(out));
}

}  // namespace
