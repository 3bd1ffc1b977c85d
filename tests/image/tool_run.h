// Running the build's tools and commands from a test, and the files they are given.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "decompress/lzma_header.h"
#include "image/file_io.h"

namespace tool_test {

namespace fs = std::filesystem;

struct tool_run {
    int status;
    std::string output;  // stdout and stderr together
};

inline tool_run run(const std::string& command) {
    tool_run r{0, ""};
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    char chunk[512];
    while (size_t n = fread(chunk, 1, sizeof chunk, pipe)) r.output.append(chunk, n);
    r.status = pclose(pipe);
    return r;
}

// A directory of the running test's own: the test cases of one binary run side by side.
inline std::string test_dir() {
    const std::string dir =
        std::string(TARNISK_TEST_SCRATCH) + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::create_directories(dir);
    return dir;
}

inline std::string make_file(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = test_dir() + "/" + name;
    fs::remove_all(path);
    std::string why;
    EXPECT_TRUE(write_file(path, bytes, why)) << why;
    return path;
}

// A file of `size` zero bytes without writing them all.
inline std::string make_sparse_file(const std::string& name, uint64_t size) {
    const std::string path = make_file(name, {});
    fs::resize_file(path, size);
    return path;
}

inline std::string make_directory(const std::string& name) {
    const std::string path = test_dir() + "/" + name;
    fs::remove_all(path);
    fs::create_directories(path);
    return path;
}

inline std::vector<uint8_t> read(const std::string& path) {
    std::vector<uint8_t> bytes;
    std::string why;
    EXPECT_TRUE(read_input_file(path, bytes, why)) << path << ": " << why;
    return bytes;
}

// A .lzma header (dictionary 8 MiB) followed by `data`.
inline std::vector<uint8_t> stream_with(uint8_t properties, uint64_t size, const std::vector<uint8_t>& data = {}) {
    std::vector<uint8_t> stream(lzma_header::size);
    lzma_header::write_header(stream.data(), properties, 1u << 23, size);
    stream.insert(stream.end(), data.begin(), data.end());
    return stream;
}

}  // namespace tool_test
