#include "tests/campaign/judge.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "boot/cache_ops.h"
#include "boot/layout.h"
#include "decompress/lzma_model.h"
#include "decompress/lzma_header.h"
#include "image/elf32.h"
#include "image/hex.h"
#include "sim/board.h"
#include "sim/hardware.h"
#include "sim/verdict.h"
#include "tests/boot/console_texts.h"
#include "tests/campaign/ram_check.h"
#include "tests/reference/reference_lzma.h"

namespace campaign {
namespace {

uint32_t symbol(const std::vector<uint8_t>& elf, const char* name) {
    uint32_t value = 0;
    std::string why;
    if (!elf32::find_symbol(elf, name, value, why)) throw std::runtime_error("the loader ELF " + why);
    return value;
}

const std::string& console_for(ending e) {
    switch (e) {
        case ending::kernel_entry: return boot_test::console_started;
        case ending::data_error: return boot_test::console_data_error;
        case ending::bad_properties: return boot_test::console_bad_properties;
    }
    throw std::logic_error("no such ending");
}

ending ending_of(reference_lzma::outcome o) {
    switch (o) {
        case reference_lzma::outcome::success: return ending::kernel_entry;
        case reference_lzma::outcome::data_error: return ending::data_error;
        case reference_lzma::outcome::bad_properties: return ending::bad_properties;
    }
    throw std::logic_error("no such outcome");
}

bool ended_as(const sim::run_result& r, ending e) {
    switch (e) {
        case ending::kernel_entry:
            return r.outcome == sim::outcome::kernel_entered && r.end == sim::run_end::kernel_entry_stop;
        case ending::data_error:
            return r.outcome == sim::outcome::halted && r.loader_halt == sim::halt_reason::data_error;
        case ending::bad_properties:
            return r.outcome == sim::outcome::halted && r.loader_halt == sim::halt_reason::bad_properties;
    }
    return false;
}

std::string one_line(std::string text) {
    while (!text.empty() && text.back() == '\n') text.pop_back();
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

// The eight words in their order, as the header step and the decoding leave them.
void check_variables(const sim::board& b, const target_image& t, const expectation& x,
                     std::vector<std::string>& problems) {
    const bool decoded = x.end != ending::bad_properties;
    const uint32_t stream_size = static_cast<uint32_t>(t.stream.size());
    struct word {
        const char* name;
        uint32_t want;
    };
    const word words[] = {
        {"payload_remaining", stream_size - lzma_header::size},
        {"payload_cursor", t.stream_start + lzma_header::size},
        {"lc", x.lc},
        {"lp", x.lp},
        {"pb", x.pb},
        {"workspace", decoded ? t.stack_top : 0},
        {"kernel_size", x.kernel_size},
        {"kernel_load_address", layout::load_address},
    };
    uint32_t at = t.copy_end;
    for (const word& w : words) {
        const uint32_t found = b.read_word(at);
        if (found != w.want)
            problems.push_back(std::string("loader variable ") + w.name + " is " + hex32(found) + ", not " + hex32(w.want));
        at += 4;
    }
}

// Start-up's pass stays on its copy; the final one treats, after a good decoding only, each
// line of the declared size (cut at the load area's end) once, data cache first.
void check_cache_operations(const sim::run_result& r, const target_image& t, const expectation& x,
                            std::vector<std::string>& problems) {
    if (!r.main_entry) {
        problems.push_back("the main routine was never entered");
        return;
    }
    std::vector<sim::cache_op> final_pass;
    for (const sim::cache_op& op : r.cache_ops) {
        if (op.count > r.main_entry->count) {
            final_pass.push_back(op);
        } else if (op.address < layout::link_address || op.address >= t.copy_end) {
            problems.push_back("start-up's cache operation at " + hex32(op.address) + " lies outside its copy");
            return;
        }
    }
    const uint32_t covered = x.end == ending::kernel_entry ? std::min(x.kernel_size, layout::load_area_size) : 0;
    constexpr uint32_t line_mask = ~(layout::cache_line_size - 1);
    const uint32_t first = layout::load_address & line_mask;
    const uint32_t last = (layout::load_address + covered - 1) & line_mask;
    const size_t lines = covered == 0 ? 0 : (last - first) / layout::cache_line_size + 1;
    for (size_t i = 0; i < final_pass.size(); i++) {
        const sim::cache_op& op = final_pass[i];
        if (op.address < layout::load_address || op.address >= layout::link_address) {
            problems.push_back("the final pass's cache operation at " + hex32(op.address) +
                               " lies outside the load area");
            return;
        }
        const uint32_t line = first + static_cast<uint32_t>(i / 2) * layout::cache_line_size;
        const uint8_t code = i % 2 == 0 ? CACHE_OP_HIT_WRITEBACK_INV_D : CACHE_OP_HIT_INVALIDATE_I;
        if (i >= 2 * lines || op.address != line || op.op != code) {
            char text[160];
            std::snprintf(text, sizeof text,
                          "final pass operation %zu is 0x%02x at 0x%08x; the pass should have %zu lines from 0x%08x", i,
                          static_cast<unsigned>(op.op), static_cast<unsigned>(op.address), lines,
                          static_cast<unsigned>(first));
            problems.push_back(text);
            return;
        }
    }
    if (final_pass.size() != 2 * lines)
        problems.push_back("the final pass treats " + std::to_string(final_pass.size()) + " operations, not " +
                           std::to_string(2 * lines));
}

// Every byte of RAM that the loader must leave as it was, or as the decoding made it.
std::vector<ram_span> ram_after(const target_image& t, const std::vector<uint8_t>& blob, const expectation& x) {
    const uint32_t ram_start = sim::kseg0_base, ram_end = sim::kseg0_base + sim::default_ram_size;
    const uint32_t blob_size = static_cast<uint32_t>(blob.size());
    const uint32_t produced = static_cast<uint32_t>(x.output.size());
    const uint32_t load_end = layout::load_address + blob_size;
    const uint32_t decoded_end = layout::load_address + produced;
    const uint32_t workspace_end =
        x.end == ending::bad_properties ? t.stack_top : t.stack_top + 4 * lzma_workspace_counters(x.lc, x.lp);
    std::vector<ram_span> spans = {
        {"below the load area", ram_start, layout::load_address, nullptr},
        {"the decoded bytes", layout::load_address, decoded_end, x.output.data()},
    };
    // Beyond the decoded bytes the load area keeps what the boot monitor put there.
    if (decoded_end < load_end)
        spans.push_back({"the loaded image beyond the decoded bytes", decoded_end, load_end, blob.data() + produced});
    spans.push_back({"the load area beyond the image and the decoded bytes", std::max(decoded_end, load_end),
                     layout::link_address, nullptr});
    spans.push_back({"the relocated blob", layout::link_address, layout::link_address + blob_size, blob.data()});
    // The copy is of whole words up to the copy end: what followed the blob comes along.
    spans.push_back({"the copy beyond the blob", layout::link_address + blob_size, t.copy_end, nullptr});
    // Then the variables, the stack and the counters, which may hold anything.
    spans.push_back({"above the loader's areas", workspace_end, ram_end, nullptr});
    return spans;
}

}  // namespace

const char* ending_name(ending e) {
    switch (e) {
        case ending::kernel_entry: return "kernel-entry";
        case ending::data_error: return "data-error";
        case ending::bad_properties: return "bad-properties";
    }
    return "?";
}

target_image target_from(const std::vector<uint8_t>& image, const std::vector<uint8_t>& loader_elf) {
    elf32::file_contents contents;
    std::string why;
    if (!elf32::read_file_contents(image, contents, why)) throw std::runtime_error("the image: " + why);
    const auto segment = std::find_if(contents.program_headers.begin(), contents.program_headers.end(),
                                      [](const elf32::program_header& p) { return p.type == elf32::pt_load; });
    if (segment == contents.program_headers.end()) throw std::runtime_error("the image has no loadable segment");

    target_image t;
    t.image = image;
    t.loader_elf = loader_elf;
    t.stream_start = symbol(loader_elf, "payload_stream_start");
    const uint32_t stream_end = symbol(loader_elf, "payload_stream_end");
    t.copy_end = symbol(loader_elf, "__loader_copy_end");
    t.stack_top = symbol(loader_elf, "__loader_stack_top");
    // The stream is the blob's tail, and the blob is the segment.
    if (stream_end - layout::link_address != segment->filesz || t.stream_start >= stream_end ||
        t.copy_end != layout::copy_end_for(segment->filesz))
        throw std::runtime_error("the loader's link does not describe the image's segment");
    t.blob_file_offset = segment->offset;
    t.stream_file_offset = segment->offset + (t.stream_start - layout::link_address);
    t.stream.assign(image.begin() + t.stream_file_offset, image.begin() + segment->offset + segment->filesz);
    if (t.stream.size() <= lzma_header::size) throw std::runtime_error("the image's stream is shorter than a header");
    return t;
}

std::vector<uint8_t> image_with_stream(const target_image& t, const std::vector<uint8_t>& stream) {
    if (stream.size() != t.stream.size()) throw std::invalid_argument("a variant keeps the stream's length");
    std::vector<uint8_t> image = t.image;
    std::copy(stream.begin(), stream.end(), image.begin() + t.stream_file_offset);
    return image;
}

expectation expect_for(const std::vector<uint8_t>& stream) {
    reference_lzma::stream_result r =
        reference_lzma::decode_stream(stream.data(), stream.size(), layout::load_area_size);
    const reference_lzma::stream_settings& s = r.settings;
    return {ending_of(r.decoded.outcome), s.kernel_size, s.lc, s.lp, s.pb, std::move(r.decoded.output)};
}

judgement boot_and_judge(const target_image& t, const std::vector<uint8_t>& stream, const expectation& x) {
    sim::board_options o;
    o.image = image_with_stream(t, stream);
    o.loader_elf = t.loader_elf;
    o.stop_at_kernel_entry = true;
    sim::board b(o);
    judgement j{b.run(), {}};
    const sim::run_result& r = j.result;

    if (!ended_as(r, x.end)) {
        j.problems.push_back(std::string("expected ") + ending_name(x.end) + "; " +
                             one_line(sim::verdict_text(r, sim::default_ram_size)));
        return j;  // the rest would only repeat it
    }
    if (r.console != console_for(x.end)) j.problems.push_back("the console shows: " + one_line(r.console));
    if (x.end == ending::kernel_entry && (!r.kernel_entry || r.kernel_entry->args != sim::default_args))
        j.problems.push_back("a0..a3 did not reach the kernel unchanged");
    check_variables(b, t, x, j.problems);
    check_cache_operations(r, t, x, j.problems);
    const std::vector<uint8_t> blob(o.image.begin() + t.blob_file_offset,
                                    o.image.begin() + t.stream_file_offset + stream.size());
    const std::string ram = first_ram_difference(b, ram_after(t, blob, x));
    if (!ram.empty()) j.problems.push_back(ram);
    return j;
}

}  // namespace campaign
