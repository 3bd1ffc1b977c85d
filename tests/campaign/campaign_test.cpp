// The corruption campaign: damaged variants of the demo image's payload stream, patched
// into the image where the stream lies, each booted on the board and held against the
// reference decoder. Every boot must end in kernel entry or one of the loader's halts, as
// the reference says; leave the decoded bytes it says and nothing else in RAM changed
// outside the loader's own areas; and treat no cache line outside the load area.
//
// TARNISK_CAMPAIGN_RUNS variants (default below) with TARNISK_CAMPAIGN_SEED, spread over
// the shards, which CTest runs in parallel; TARNISK_CAMPAIGN_IMAGE names another image of
// the build to damage (boot_mips_4m: 4 MiB of real code, some seconds a boot). A failing
// variant is saved for tarnisk-sim.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "image/file_io.h"
#include "tests/campaign/corruption.h"
#include "tests/campaign/campaign_target.h"

namespace {

using namespace campaign;

constexpr int shards = 8;
// What the test command runs: a few hundred boots, some seconds on each of eight cores.
constexpr uint64_t default_runs = 400;
constexpr uint64_t default_seed = 1;

uint64_t setting(const char* name, uint64_t fallback) {
    const char* text = std::getenv(name);
    if (!text || !*text) return fallback;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 0);
    if (*end != '\0') {
        ADD_FAILURE() << name << "=" << text << " is not a whole number";
        return fallback;
    }
    return value;
}

std::string scratch_dir() {
    const char* dir = std::getenv("TEST_TMPDIR");
    return dir && *dir ? std::string(dir) : std::filesystem::temp_directory_path().string() + "/";
}

// Kind of corruption, then outcome, then the count.
using tally = std::map<std::string, std::map<std::string, uint64_t>>;

void print_tally(const std::string& image, int shard, const tally& t) {
    std::printf("campaign on %s, shard %d: variants by kind of corruption and outcome\n", image.c_str(), shard);
    for (const auto& [kind, outcomes] : t) {
        std::printf("  %-22s", kind.c_str());
        for (const auto& [outcome, count] : outcomes)
            std::printf(" %s %llu", outcome.c_str(), static_cast<unsigned long long>(count));
        std::printf("\n");
    }
}

// The stream and its image, under names that say where they came from.
std::string save_variant(const std::string& image, const target_image& target, const std::vector<uint8_t>& stream,
                         uint64_t seed, uint64_t variant, const char* kind) {
    const std::string base = scratch_dir() + "campaign-" + image + "-seed" + std::to_string(seed) + "-variant" +
                             std::to_string(variant) + "-" + kind;
    std::string why;
    if (!write_file(base + ".lzma", stream, why) || !write_file(base + ".elf", image_with_stream(target, stream), why))
        ADD_FAILURE() << "could not save " << base << ": " << why;
    return base;
}

// A kernel entry is told apart by what it left: the kernel the unchanged stream gives, a
// first part of it (a smaller declared size), or other bytes.
std::string outcome_name(const expectation& x, const std::vector<uint8_t>& kernel) {
    if (x.end != ending::kernel_entry) return ending_name(x.end);
    if (x.output == kernel) return "kernel-intact";
    const bool first_part =
        x.output.size() < kernel.size() && std::equal(x.output.begin(), x.output.end(), kernel.begin());
    return first_part ? "kernel-cut-short" : "kernel-altered";
}

class CampaignShard : public ::testing::TestWithParam<int> {};

TEST_P(CampaignShard, EachVariantEndsAsTheReferenceSaysAndTouchesNothingElse) {
    const int shard = GetParam();
    const uint64_t runs = setting("TARNISK_CAMPAIGN_RUNS", default_runs);
    const uint64_t seed = setting("TARNISK_CAMPAIGN_SEED", default_seed);
    const char* named = std::getenv("TARNISK_CAMPAIGN_IMAGE");
    const std::string image = named && *named ? named : TARNISK_DEMO_IMAGE;
    const target_image& target = target_named(image);
    const expectation unchanged = expect_for(target.stream);
    ASSERT_EQ(unchanged.end, ending::kernel_entry) << image << ": the campaign damages a stream that decodes";
    const std::vector<uint8_t>& kernel = unchanged.output;
    const std::vector<corruption_kind>& schedule = campaign_schedule();

    tally t;
    for (uint64_t variant = shard; variant < runs; variant += shards) {
        const corruption_kind kind = schedule[variant % schedule.size()];
        draws d(seed, variant);
        std::vector<uint8_t> stream = target.stream;
        const corruption c = corrupt(stream, kind, static_cast<uint32_t>(kernel.size()), d);
        const expectation x = expect_for(stream);
        const judgement j = boot_and_judge(target, stream, x);

        t[corruption_name(kind)][j.problems.empty() ? outcome_name(x, kernel) : "FAILED"]++;
        if (j.problems.empty()) continue;

        const std::string saved = save_variant(image, target, stream, seed, variant, corruption_name(kind));
        std::string all;
        for (const std::string& p : j.problems) all += "\n  " + p;
        ADD_FAILURE() << image << " variant " << variant << " of seed " << seed << ": " << corruption_name(kind)
                      << " at stream offset " << c.offset << " (" << c.length << " bytes; " << c.detail << ")" << all
                      << "\n  saved " << saved << ".lzma and .elf; replay: " << TARNISK_SIM_EXECUTABLE << " " << saved
                      << ".elf";
    }
    print_tally(image, shard, t);
}

INSTANTIATE_TEST_SUITE_P(Campaign, CampaignShard, ::testing::Range(0, shards));

}  // namespace
