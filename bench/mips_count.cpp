// Instruction count of the cross-built decoder on an emulated 74K core (Unicorn): the
// decoder's ELF is loaded, called once per stream with a job in guest memory, and every
// executed block adds its instruction count. Output is checked against the payload.
//   mips_count <decoder.elf>...
// With MIPS_COUNT_PROFILE=<file> set, the executions of every instruction address on the
// first stream are written there ("address count" lines, hex and decimal), for mapping onto
// mips-linux-gnu-objdump -d output.
#include <lzma.h>
#include <unicorn/unicorn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "image/elf32.h"
#include "tests/decoder/lzma_oracle.h"

namespace {

constexpr uint32_t ram_size = 0x03000000;  // 48 MiB from physical 0
constexpr uint32_t return_address = 0x80000000;
constexpr uint32_t job_address = 0x80000100;
constexpr uint32_t stack_top = 0x800F0000;
constexpr uint32_t workspace_address = 0x80100000;
constexpr uint32_t input_address = 0x80200000;
constexpr uint32_t output_address = 0x81000000;

uint32_t phys(uint32_t kseg0) { return kseg0 & 0x1FFFFFFF; }

// Loads the PT_LOAD segments of a big-endian ELF32 file; returns its entry.
uint32_t load_elf(uc_engine* uc, const bytes& elf) {
    elf32::file_contents contents;
    std::string why;
    if (!elf32::read_file_contents(elf, contents, why)) {
        std::fprintf(stderr, "mips_count: %s\n", why.c_str());
        std::exit(1);
    }
    for (const elf32::program_header& p : contents.program_headers)
        if (p.type == elf32::pt_load) {
            const bytes segment = elf32::segment_bytes(elf, p);
            uc_mem_write(uc, phys(p.vaddr), segment.data(), segment.size());
        }
    return contents.h.entry;
}

uint64_t executed;
// Block start -> (size, executions), when profiling.
std::map<uint32_t, std::pair<uint32_t, uint64_t>>* block_profile;
void count_block(uc_engine*, uint64_t address, uint32_t size, void*) {
    executed += size / 4;
    if (block_profile) {
        auto& entry = (*block_profile)[static_cast<uint32_t>(address)];
        entry.first = size;
        entry.second++;
    }
}

void write_profile(const char* path) {
    std::map<uint32_t, uint64_t> per_address;
    for (const auto& [start, entry] : *block_profile)
        for (uint32_t offset = 0; offset < entry.first; offset += 4) per_address[start + offset] += entry.second;
    if (FILE* f = std::fopen(path, "w")) {
        for (const auto& [address, count] : per_address) std::fprintf(f, "%08x %llu\n", address, static_cast<unsigned long long>(count));
        std::fclose(f);
    }
}

struct stream {
    const char* name;
    uint32_t lc, lp, pb;
    bytes payload, data;
};

bool run(const bytes& elf, const stream& s, double& per_byte) {
    uc_engine* uc;
    if (uc_open(UC_ARCH_MIPS, static_cast<uc_mode>(UC_MODE_MIPS32 | UC_MODE_BIG_ENDIAN), &uc) != UC_ERR_OK) return false;
    uc_ctl_set_cpu_model(uc, UC_CPU_MIPS32_74KF);
    uc_mem_map(uc, 0, ram_size, UC_PROT_ALL);
    const uint32_t entry = load_elf(uc, elf);
    uc_mem_write(uc, phys(input_address), s.data.data(), s.data.size());

    const uint32_t size = s.payload.size();
    const uint32_t job[] = {s.lc, s.lp, s.pb, input_address, input_address + static_cast<uint32_t>(s.data.size()),
                            output_address, size, size, workspace_address};
    uint8_t job_bytes[sizeof job];
    for (size_t i = 0; i < sizeof job / 4; i++)
        for (int b = 0; b < 4; b++) job_bytes[4 * i + b] = static_cast<uint8_t>(job[i] >> (24 - 8 * b));
    uc_mem_write(uc, phys(job_address), job_bytes, sizeof job_bytes);

    int a0 = job_address, sp = stack_top - 16, ra = return_address;
    uc_reg_write(uc, UC_MIPS_REG_A0, &a0);
    uc_reg_write(uc, UC_MIPS_REG_SP, &sp);
    uc_reg_write(uc, UC_MIPS_REG_RA, &ra);
    uc_hook hook;
    uc_hook_add(uc, &hook, UC_HOOK_BLOCK, reinterpret_cast<void*>(count_block), nullptr, 1, 0);
    executed = 0;
    uc_err err = uc_emu_start(uc, entry, return_address, 0, 0);
    int v0 = -1;
    uc_reg_read(uc, UC_MIPS_REG_V0, &v0);
    bytes out(size);
    uc_mem_read(uc, phys(output_address), out.data(), size);
    uc_close(uc);
    per_byte = size ? double(executed) / size : 0;
    if (err != UC_ERR_OK) std::fprintf(stderr, "%s: emulation stopped: %s\n", s.name, uc_strerror(err));
    return err == UC_ERR_OK && v0 == 0 && out == s.payload;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <decoder.elf>...\n", argv[0]);
        return 2;
    }
    std::vector<stream> streams;
    {
        bytes code = read_file(mips_libc), more = read_file(mips_libstdcxx);
        code.insert(code.end(), more.begin(), more.end());
        code.resize(4u << 20);
        streams.push_back({"mips_code_4MiB_1/2/2_9e", 1, 2, 2, code, {}});
        // Nearly all literals: the cost of one literal (eight bits and the is-match bit).
        streams.push_back({"literals_256KiB", 0, 0, 0, random_payload(256u << 10, 3), {}});
        // Nearly all rep-match copies of 273 bytes: the cost of one copied byte.
        streams.push_back({"copies_4MiB", 0, 0, 0, bytes(4u << 20, 0x42), {}});
        for (auto& s : streams) s.data = liblzma_encode_raw(s.payload, s.lc, s.lp, s.pb, 9 | LZMA_PRESET_EXTREME);
    }
    int status = 0;
    for (int i = 1; i < argc; i++) {
        const bytes elf = read_file(argv[i]);
        std::printf("%s\n", argv[i]);
        const char* profile_path = std::getenv("MIPS_COUNT_PROFILE");
        for (const stream& s : streams) {
            double per_byte = 0;
            std::map<uint32_t, std::pair<uint32_t, uint64_t>> profile;
            block_profile = profile_path && &s == &streams[0] ? &profile : nullptr;
            bool ok = run(elf, s, per_byte);
            if (block_profile) write_profile((std::string(profile_path) + "." + std::to_string(i)).c_str());
            block_profile = nullptr;
            std::printf("  %-26s %8.2f instructions per output byte%s\n", s.name, per_byte, ok ? "" : "  WRONG OUTPUT");
            if (!ok) status = 1;
        }
    }
    return status;
}
