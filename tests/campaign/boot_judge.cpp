/*
 * Predicts from an image's own stream how its boot must end, runs the boot, and lists each
 * departure found. read_image_map comes first: it checks the bounds and fills the offsets that
 * boot_and_judge then uses unchecked. The judge gives the stream to the reference decoder, boots
 * the same image, and compares outcome, console, arguments, RAM and cache operations in that
 * order. Differences are collected as text in the verdict, so one boot can report several.
 * Addresses come from the shared layout header, while the console texts, operation codes and
 * counter numbers are held here.
 */
#include "tests/campaign/boot_judge.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "boot/layout.h"
#include "image/elf32.h"
#include "sim/board.h"
#include "tests/reference/reference_lzma.h"

namespace campaign {
namespace {

constexpr size_t header_size = 13;
// The properties byte is (pb * 5 + lp) * 9 + lc with lc below 9 and lp and pb below 5, so 224 is
// the highest valid value (lc 8, lp 4, pb 4).
constexpr uint32_t properties_limit = 225;
constexpr uint32_t ram_base = 0x80000000u;
constexpr uint8_t writeback_invalidate_d = 0x15, invalidate_i = 0x10;
constexpr uint32_t counter_bytes = 4;
// The workspace has 1846 counters whatever the properties, plus 768 for each of the 2^(lc + lp)
// literal coders.
constexpr uint32_t fixed_counters = 1846, literal_coder_counters = 768;

// The console as the UART sees it: CR after every LF.
const std::string banner =
    "\n\r\n\rTarnisk kernel loader for AR7XXX/AR9XXX\n\rCopyright (C) 2026 The Tarnisk developers\n\r";
const std::string halted = "\n\rSystem halted!\n\r";

std::string expected_console(boot_ending e) {
    switch (e) {
        case boot_ending::bad_properties: return banner + "Incorrect LZMA stream properties!\n\r" + halted;
        case boot_ending::data_error: return banner + "Decompressing kernel... failed, data error!\n\r" + halted;
        case boot_ending::kernel_entered:
            return banner + "Decompressing kernel... done!\n\rStarting kernel at 80060000...\n\r\n\r";
    }
    // Reached only by a value outside the enumeration, as each ending returns above.
    return "";
}

std::string hex(uint32_t v, int digits) {
    char text[12];
    std::snprintf(text, sizeof text, "%0*x", digits, v);
    return text;
}
std::string hex8(uint32_t v) { return hex(v, 8); }

// Big-endian order: an address divisible by four gets the word's top byte (shift 24), the address
// three further on its lowest (shift 0).
uint8_t fill_byte(uint32_t address) { return static_cast<uint8_t>(sim::ram_fill_word >> (8 * (3 - address % 4))); }

// RAM as the boot monitor found it: the fill word everywhere. Made once, compared by range.
const std::vector<uint8_t>& fill_ram() {
    // A function-local static is built on the first call and lives to the end of the program, so
    // many boots share one copy and pointers into it stay valid.
    static const std::vector<uint8_t> ram = [] {
        std::vector<uint8_t> r(sim::default_ram_size);
        for (uint32_t i = 0; i < r.size(); i++) r[i] = fill_byte(ram_base + i);
        return r;
    }();
    return ram;
}

}  // namespace

const char* boot_ending_name(boot_ending e) {
    switch (e) {
        case boot_ending::kernel_entered: return "kernel-entered";
        case boot_ending::data_error: return "data-error";
        case boot_ending::bad_properties: return "bad-properties";
    }
    return "?";
}

bool read_image_map(const std::vector<uint8_t>& image, const std::vector<uint8_t>& loader_elf, image_map& map,
                    std::string& why) {
    elf32::file_contents contents;
    if (!elf32::read_file_contents(image, contents, why)) return false;
    // The comma expression sets the reason and returns false in one statement. The map is assigned
    // only at the end, so a refused image leaves it unchanged.
    if (contents.program_headers.size() != 1) return why = "not one program header", false;
    const elf32::program_header ph = contents.program_headers[0];
    uint32_t start = 0, end = 0, stack_top = 0;
    if (!elf32::find_symbol(loader_elf, "payload_stream_start", start) ||
        !elf32::find_symbol(loader_elf, "payload_stream_end", end) ||
        !elf32::find_symbol(loader_elf, "__loader_stack_top", stack_top))
        return why = "the loader ELF lacks the stream's or the stack's symbols", false;
    // The segment is loaded at the load address, but the symbols carry link addresses, so the
    // stream's bounds are checked against the blob as it lies after relocation. At least one byte
    // must follow the header, which boot_and_judge reads without a check of its own.
    if (ph.vaddr != layout::load_address || start < layout::link_address || end > layout::link_address + ph.filesz ||
        end - start <= header_size || ph.offset + ph.filesz > image.size())
        return why = "the stream does not lie inside the image's segment", false;
    // A symbol's distance from the link address is also its distance into the segment: with the
    // segment at file offset 0x100, a stream at link address + 0x1000 starts at file offset
    // 0x1100.
    map = {ph.offset, ph.filesz, ph.offset + (start - layout::link_address), end - start, stack_top};
    return true;
}

verdict boot_and_judge(const std::vector<uint8_t>& image, const std::vector<uint8_t>& loader_elf,
                       const image_map& map) {
    const uint8_t* stream = image.data() + map.stream_offset;
    const uint32_t properties = stream[0];
    const uint32_t kernel_size = stream[5] | stream[6] << 8 | stream[7] << 16 | uint32_t{stream[8]} << 24;
    // For example 93 gives lc = 93 % 9 = 3, lp = 10 % 5 = 0 and pb = 93 / 45 = 2.
    const uint32_t lc = properties % 9, lp = properties / 9 % 5, pb = properties / 45;

    // With properties of 225 or more this ending stands, the reference is never run, and its empty
    // output means that no kernel bytes are expected in RAM.
    verdict v{boot_ending::bad_properties, {}};
    auto fault = [&](const std::string& what) { v.faults.push_back(what); };
    reference_lzma::result reference{reference_lzma::outcome::data_error, {}};
    if (properties < properties_limit) {
        reference = reference_lzma::decode({lc, lp, pb, kernel_size, layout::load_area_size}, stream + header_size,
                                           map.stream_size - header_size);
        v.expected = reference.outcome == reference_lzma::outcome::success ? boot_ending::kernel_entered
                                                                           : boot_ending::data_error;
    }

    sim::board_options options;
    options.image = image;
    options.loader_elf = loader_elf;
    // Stopping at the entry keeps the kernel from changing the RAM compared below.
    options.stop_at_kernel_entry = true;
    sim::board board(options);
    const sim::run_result r = board.run();

    // The ending and its text.
    const sim::outcome expected_outcome =
        v.expected == boot_ending::kernel_entered ? sim::outcome::kernel_entered : sim::outcome::halted;
    if (r.outcome != expected_outcome)
        fault(std::string("ended ") + sim::outcome_name(r.outcome) + ", not " + sim::outcome_name(expected_outcome) +
              (r.fault ? " (" + r.fault->kind + " at pc " + hex8(r.fault->pc) + ")" : ""));
    if (r.console != expected_console(v.expected)) fault("console text differs: \"" + r.console + "\"");
    if (r.kernel_entry && r.kernel_entry->args != sim::default_args) fault("the kernel got other a0..a3");
    // Everything about the final pass is measured from this entry, so without it the judgement
    // ends here and RAM is not compared.
    if (!r.main_entry) {
        fault("the main routine was never entered");
        return v;
    }

    // Every byte of RAM: the load area holds the reference's bytes and, after them, what the
    // boot monitor placed; the relocated blob is whole; the variables, the stack and (once
    // decoding started) the workspace may have changed; nothing else has.
    const uint32_t own_start = layout::link_address + map.blob_size;
    // With lc 3 and lp 0 the workspace is 1846 + 768 * 8 = 7990 counters, or 31960 bytes above the
    // stack top. With bad properties nothing above the stack may change.
    const uint32_t own_end = map.stack_top + (properties < properties_limit
                                                  ? counter_bytes * (fixed_counters + (literal_coder_counters << (lc + lp)))
                                                  : 0);
    const std::vector<uint8_t> ram = board.read_memory(ram_base, sim::default_ram_size);
    const uint8_t* const blob = image.data() + map.blob_offset;
    const uint32_t produced = static_cast<uint32_t>(reference.output.size());
    // The kernel may be shorter or longer than the placed blob; beyond the longer of the two the
    // load area must still hold the fill.
    const uint32_t placed_end = std::max(produced, map.blob_size);
    auto off = [](uint32_t address) { return address - ram_base; };
    // [from, to) must hold `want`; the first byte that does not is the fault.
    auto expect_range = [&](uint32_t from, uint32_t to, const uint8_t* want, const char* what) {
        // An empty range passes before its length is computed, as when the kernel covers the whole
        // blob; the unsigned subtraction would wrap otherwise. The search below needs no bound,
        // because memcmp has already found a difference.
        if (from >= to || std::memcmp(ram.data() + off(from), want, to - from) == 0) return true;
        uint32_t at = from;
        while (ram[off(at)] == want[at - from]) at++;
        fault("RAM at " + hex8(at) + " holds " + hex(ram[off(at)], 2) + ", not " + hex(want[at - from], 2) + " (" +
              what + ")");
        return false;
    };
    const uint8_t* const fill = fill_ram().data();
    const uint32_t load = layout::load_address, link = layout::link_address;
    // The ranges rise through RAM, leaving out only own_start to own_end, and the chain stops at
    // the first mismatch, so one boot reports at most one RAM fault.
    expect_range(ram_base, load, fill, "below the load area") &&
        expect_range(load, load + produced, reference.output.data(), "the decoded kernel") &&
        expect_range(load + produced, load + map.blob_size, blob + produced, "the placed image after the kernel") &&
        expect_range(load + placed_end, link, fill + off(load + placed_end), "the load area's untouched end") &&
        expect_range(link, own_start, blob, "the relocated blob") &&
        expect_range(own_end, ram_base + sim::default_ram_size, fill + off(own_end), "above the workspace");

    // The final pass: after the main routine began, exactly the lines of the declared kernel
    // (cut at the link address), data then instruction, and only on the way to the kernel.
    std::vector<sim::cache_op> pass;
    for (const sim::cache_op& op : r.cache_ops)
        if (op.count > r.main_entry->count) pass.push_back(op);
    uint64_t lines = 0;
    // The declared size counts, not the bytes produced, since a stream may end early at its
    // marker. A size of 33 gives two 32-byte lines; a size above the load area is cut to it.
    if (v.expected == boot_ending::kernel_entered && kernel_size != 0) {
        const uint32_t covered = std::min(kernel_size, layout::load_area_size);
        lines = (covered + layout::cache_line_size - 1) / layout::cache_line_size;
    }
    if (pass.size() != 2 * lines) fault("final pass of " + std::to_string(pass.size()) + " operations, not " +
                                        std::to_string(2 * lines));
    for (size_t i = 0; i < pass.size() && i < 2 * lines; i++) {
        const uint32_t line = layout::load_address + static_cast<uint32_t>(i / 2) * layout::cache_line_size;
        if (pass[i].address != line || pass[i].op != (i % 2 ? invalidate_i : writeback_invalidate_d)) {
            fault("final pass operation " + std::to_string(i) + " at " + hex8(pass[i].address));
            break;
        }
    }
    return v;
}

}  // namespace campaign
