// XZ Utils' LZMA1 test files, read through the header step and decoded as the boot does.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "decompress/payload_header.h"
#include "tests/decoder/case_name.h"
#include "tests/decoder/decoder_harness.h"
#include "tests/decoder/lzma_oracle.h"
#include "tests/decoder/xz_files.h"
#include "tests/fakes/fakes.h"

// Beside the case's own (global) type, where GoogleTest looks for it.
void PrintTo(const xz_file_case& c, std::ostream* os) { *os << c.file; }

namespace {

class xz_file : public ::testing::TestWithParam<xz_file_case> {};

TEST_P(xz_file, decodes_with_the_loaders_outcome) {
    const xz_file_case& c = GetParam();
    fake::reset();
    const bytes file = read_file(std::string(TARNISK_XZ_FILES_DIR "/") + c.file);
    ASSERT_EQ(read_payload_header(file.data(), file.data() + file.size()), header_outcome::properties_valid);
    const auto& props = loader_vars.lzma_properties;
    bytes data(loader_vars.payload_cursor, loader_vars.payload_cursor + loader_vars.payload_remaining);

    constexpr uint32_t room = 4096;
    decode_run run = decode_stream(props.lc, props.lp, props.pb, data, loader_vars.kernel_size, room);
    EXPECT_EQ(run.outcome, c.decodes ? lzma_outcome::success : lzma_outcome::data_error);
    EXPECT_TRUE(run.guards_intact);
    const std::string text = c.text;
    EXPECT_EQ(std::string(run.area.begin(), run.area.begin() + text.size()), text);
    EXPECT_EQ(run.area[text.size()], area_fill);
}

// Named by the file, without its ".lzma".
INSTANTIATE_TEST_SUITE_P(files, xz_file, ::testing::ValuesIn(xz_file_cases), [](const auto& info) {
    const std::string file = info.param.file;
    return case_name(file.substr(0, file.rfind('.')));
});

}  // namespace
