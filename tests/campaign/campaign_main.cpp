// The corruption campaign: one real image, its payload stream damaged in place many ways,
// each variant booted on the simulated board and judged (tests/campaign/boot_judge.h).
//
//   tarnisk_campaign [--shard I --shards N] [--default-runs R]
//                                                runs TARNISK_CAMPAIGN_RUNS variants in all
//                                                (default R, else 320), this shard every Nth
//                                                of them, from TARNISK_CAMPAIGN_SEED (default 1)
//   tarnisk_campaign --replay <variant.elf>      boots one saved variant and judges it
//
// Each failure is printed with its kind, offset and seed, and its image saved as
// campaign-<seed>-<run>-<kind>.elf in TARNISK_CAMPAIGN_SAVE_DIR (default: the working
// directory), ready for --replay. Exits 1 on any failure.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "image/file_io.h"
#include "tests/campaign/boot_judge.h"
#include "tests/campaign/corruptions.h"

namespace {

using namespace campaign;

uint64_t env_number(const char* name, uint64_t fallback) {
    // Base 0 accepts decimal, 0x hexadecimal and leading-zero octal. An empty variable counts as
    // unset.
    const char* text = std::getenv(name);
    return text && *text ? std::strtoull(text, nullptr, 0) : fallback;
}

std::vector<uint8_t> load(const std::string& path) {
    std::vector<uint8_t> bytes;
    std::string why;
    if (!read_input_file(path, bytes, why)) {
        std::fprintf(stderr, "tarnisk_campaign: %s: %s\n", path.c_str(), why.c_str());
        // Status 2 marks a campaign that could not run, apart from status 1 for a boot judged bad.
        std::exit(2);
    }
    return bytes;
}

void print_faults(const verdict& v) {
    for (const std::string& f : v.faults) std::printf("    %s\n", f.c_str());
}

// Returns 0 for a good boot, 1 for faults and 2 for an image whose map cannot be read. The map is
// read from the variant itself, together with the same loader ELF that a campaign uses for its
// symbols.
int replay(const std::string& path, const std::vector<uint8_t>& loader_elf) {
    const std::vector<uint8_t> image = load(path);
    image_map map;
    std::string why;
    if (!read_image_map(image, loader_elf, map, why)) {
        std::fprintf(stderr, "tarnisk_campaign: %s: %s\n", path.c_str(), why.c_str());
        return 2;
    }
    const verdict v = boot_and_judge(image, loader_elf, map);
    std::printf("%s: expected %s, %s\n", path.c_str(), boot_ending_name(v.expected),
                v.faults.empty() ? "judged good" : "FAILED");
    print_faults(v);
    return v.faults.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    uint64_t shard = 0, shards = 1, default_runs = 320;
    std::string replay_path;
    for (int i = 1; i < argc; i++) {
        const std::string arg = argv[i];
        // An option that comes last without its value matches none of these branches and ends in
        // the usage text.
        if (arg == "--shard" && i + 1 < argc) shard = std::strtoull(argv[++i], nullptr, 0);
        else if (arg == "--shards" && i + 1 < argc) shards = std::strtoull(argv[++i], nullptr, 0);
        else if (arg == "--default-runs" && i + 1 < argc) default_runs = std::strtoull(argv[++i], nullptr, 0);
        else if (arg == "--replay" && i + 1 < argc) replay_path = argv[++i];
        else {
            std::fprintf(stderr,
                         "usage: tarnisk_campaign [--shard I --shards N] [--default-runs R] | --replay <variant.elf>\n");
            return 2;
        }
    }
    const std::vector<uint8_t> loader_elf = load(TARNISK_CAMPAIGN_IMAGE_DIR "/loader.elf");
    // A replay is decided before the shard numbers are looked at, so they have no effect on it.
    if (!replay_path.empty()) return replay(replay_path, loader_elf);
    // Zero shards must be refused, because the run loop steps by this number and would never
    // advance.
    if (shards == 0 || shard >= shards) return std::fprintf(stderr, "tarnisk_campaign: no such shard\n"), 2;

    const std::vector<uint8_t> original = load(TARNISK_CAMPAIGN_IMAGE_DIR "/tarnisk.elf");
    image_map map;
    std::string why;
    // Read once from the undamaged image and used for each variant, which holds because only bytes
    // inside the stream are replaced.
    if (!read_image_map(original, loader_elf, map, why)) {
        std::fprintf(stderr, "tarnisk_campaign: the campaign image: %s\n", why.c_str());
        return 2;
    }
    // The environment takes precedence over --default-runs.
    const uint64_t runs = env_number("TARNISK_CAMPAIGN_RUNS", default_runs);
    const uint64_t seed = env_number("TARNISK_CAMPAIGN_SEED", 1);
    const char* save_dir = std::getenv("TARNISK_CAMPAIGN_SAVE_DIR");

    // tally[kind][ending]
    std::array<std::array<uint64_t, 3>, corruption_kinds> tally{};
    uint64_t failures = 0, done = 0;
    // Shard 1 of 4 takes runs 1, 5, 9 and so on, so the shards together make each run exactly
    // once.
    for (uint64_t run = shard; run < runs; run += shards) {
        // Each run has a generator of its own, so that any run can be made again alone.
        std::seed_seq run_seed{seed, run};
        std::mt19937_64 rng(run_seed);
        // The kinds take turns by run number, so a whole campaign spreads its runs evenly over
        // them, to within one.
        const corruption kind = static_cast<corruption>(run % corruption_kinds);
        std::vector<uint8_t> image = original;
        std::vector<uint8_t> stream(image.begin() + map.stream_offset,
                                    image.begin() + map.stream_offset + map.stream_size);
        const damage d = corrupt(stream, kind, rng);
        // The stream goes back over its own place in the image, so corrupt must not make it longer
        // than it was: the copy has no bound other than the stream's end.
        std::copy(stream.begin(), stream.end(), image.begin() + map.stream_offset);

        const verdict v = boot_and_judge(image, loader_elf, map);
        // The second index is the ending the reference expects, not the one the boot reached. The
        // order of the boot_ending values is that of the printed columns.
        tally[static_cast<int>(kind)][static_cast<int>(v.expected)]++;
        done++;
        if (v.faults.empty()) continue;
        failures++;
        const std::string name = "campaign-" + std::to_string(seed) + "-" + std::to_string(run) + "-" +
                                 corruption_name(kind) + ".elf";
        // An unset or empty directory leaves the bare name, which is relative to the working
        // directory.
        const std::string path = (save_dir && *save_dir ? std::string(save_dir) + "/" : std::string()) + name;
        std::string write_why;
        // A failed save does not stop the campaign: the report gives the reason instead of the
        // path, and the seed and run number still identify the variant.
        const bool saved = write_file(path, image, write_why);
        std::printf("FAILED run %llu (seed %llu): %s at stream offset %zu: %s; expected %s; %s\n",
                    static_cast<unsigned long long>(run), static_cast<unsigned long long>(seed),
                    corruption_name(kind), d.offset, d.what.c_str(), boot_ending_name(v.expected),
                    saved ? ("saved as " + path).c_str() : ("not saved: " + write_why).c_str());
        print_faults(v);
    }

    // These totals and the table count this shard's runs only.
    std::printf("campaign: %llu variants (shard %llu of %llu, seed %llu), %llu failed\n",
                static_cast<unsigned long long>(done), static_cast<unsigned long long>(shard),
                static_cast<unsigned long long>(shards), static_cast<unsigned long long>(seed),
                static_cast<unsigned long long>(failures));
    std::printf("%-20s %15s %11s %15s\n", "corruption", "kernel-entered", "data-error", "bad-properties");
    for (int k = 0; k < corruption_kinds; k++)
        std::printf("%-20s %15llu %11llu %15llu\n", corruption_name(static_cast<corruption>(k)),
                    static_cast<unsigned long long>(tally[k][0]), static_cast<unsigned long long>(tally[k][1]),
                    static_cast<unsigned long long>(tally[k][2]));
    // One failed variant is enough for status 1, however many were judged good.
    return failures ? 1 : 0;
}
