// Instructions the board simulator counts for decoding a payload on the target: boots an
// image up to the kernel's entry and reads the count between the last character of
// "Decompressing kernel... " and the first of "done!".
//   boot_instructions <image dir> <kernel file>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "boot/layout.h"
#include "image/elf32.h"
#include "image/file_io.h"
#include "sim/board.h"

namespace {

std::vector<uint8_t> read_or_exit(const std::string& path) {
    std::vector<uint8_t> bytes;
    std::string why;
    if (read_input_file(path, bytes, why)) return bytes;
    std::fprintf(stderr, "boot_instructions: %s: %s\n", path.c_str(), why.c_str());
    std::exit(2);
}

uint64_t store_count(const sim::run_result& r, size_t at) {
    for (const sim::uart_access& a : r.uart)
        if (a.kind == sim::uart_access::write && at-- == 0) return a.count;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: boot_instructions <image dir> <kernel file>\n", stderr);
        return 2;
    }
    const std::string dir = argv[1];
    sim::board_options o;
    o.image = read_or_exit(dir + "/tarnisk.elf");
    o.loader_elf = read_or_exit(dir + "/loader.elf");
    o.stop_at_kernel_entry = true;
    const size_t kernel_size = read_or_exit(argv[2]).size();
    sim::board b(o);
    sim::run_result r = b.run();
    const size_t done = r.console.find("done!");
    if (r.outcome != sim::outcome::kernel_entered || done == std::string::npos || done == 0) {
        std::fprintf(stderr, "boot_instructions: the image did not boot: %s\n%s", sim::outcome_name(r.outcome),
                     r.console.c_str());
        return 1;
    }
    uint32_t code_end = 0, messages_end = 0;
    elf32::find_symbol(o.loader_elf, "__loader_code_end", code_end);
    elf32::find_symbol(o.loader_elf, "__loader_messages_end", messages_end);
    const uint64_t decoding = store_count(r, done) - store_count(r, done - 1);
    std::printf("code %u bytes, messages %u bytes; decoding %zu bytes: %llu instructions, %.2f per output byte;"
                " up to the main routine %llu, whole boot %llu\n",
                code_end - layout::link_address, messages_end - code_end, kernel_size,
                static_cast<unsigned long long>(decoding), double(decoding) / double(kernel_size),
                static_cast<unsigned long long>(r.main_entry->count),
                static_cast<unsigned long long>(r.instructions));
    return 0;
}
