// tarnisk-image: wraps the loader blob into the boot image and reports the layout.
//   tarnisk-image --blob loader.bin --loader-elf loader.elf --payload stream.lzma -o IMAGE [--size-report FILE]
// The blob is checked against the load area first; on an error nothing is written.

#include <cstdio>
#include <string>

#include "boot/layout.h"
#include "decompress/lzma_header.h"
#include "decompress/lzma_model.h"
#include "image/boot_image.h"
#include "image/elf32.h"
#include "image/file_io.h"
#include "image/hex.h"

namespace {

const char usage[] =
    "usage: tarnisk-image --blob loader.bin --loader-elf loader.elf --payload stream.lzma -o IMAGE"
    " [--size-report FILE]\n";

// Neither the image nor its size report of an earlier run may outlive a failed one.
std::string image_path, report_path;

int fail(const std::string& file, const std::string& why) {
    std::fprintf(stderr, "tarnisk-image: error: %s: %s\n", file.c_str(), why.c_str());
    for (const std::string* output : {&image_path, &report_path})
        if (!output->empty()) std::remove(output->c_str());
    return 1;
}

int usage_error(const std::string& why) {
    std::fprintf(stderr, "tarnisk-image: error: %s\n%s", why.c_str(), usage);
    return 2;
}

std::string row(const char* what, uint32_t start, uint32_t end) {
    char text[160];
    std::snprintf(text, sizeof text, "  %-18s %s .. %s %10u bytes\n", what, hex32(start).c_str(), hex32(end).c_str(),
                  end - start);
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    std::string blob_path, elf_path, payload_path;
    for (int i = 1; i < argc; i += 2) {
        const std::string arg = argv[i];
        std::string* slot = arg == "--blob" ? &blob_path : arg == "--loader-elf" ? &elf_path
                          : arg == "--payload" ? &payload_path : arg == "-o" ? &image_path
                          : arg == "--size-report" ? &report_path : nullptr;
        if (!slot) return usage_error("cannot take the argument \"" + arg + "\": not an option");
        if (i + 1 == argc) return usage_error("the option " + arg + " needs a value");
        *slot = argv[i + 1];
    }
    if (blob_path.empty() || elf_path.empty() || payload_path.empty() || image_path.empty())
        return usage_error("--blob, --loader-elf, --payload and -o are all needed");

    std::vector<uint8_t> blob, loader_elf, stream;
    std::string why;
    if (!read_input_file(blob_path, blob, why)) return fail(blob_path, why);
    if (!read_input_file(elf_path, loader_elf, why)) return fail(elf_path, why);
    if (!read_input_file(payload_path, stream, why)) return fail(payload_path, why);
    if (stream.size() < lzma_header::size) return fail(payload_path, "the stream is shorter than its header");

    // The loaded blob and its relocated copy, gap included, must not overlap.
    const uint64_t line = layout::cache_line_size;
    const uint64_t with_gap = (blob.size() + line - 1) / line * line;
    if (with_gap > layout::load_area_size)
        return fail(blob_path,
                    "the blob with its gap is " + std::to_string(with_gap) + " bytes, larger than the load area (" +
                        std::to_string(layout::load_area_size) + " bytes) by " +
                        std::to_string(with_gap - layout::load_area_size) + " bytes; the payload " + payload_path +
                        " alone is " + std::to_string(stream.size()) + " bytes");

    uint32_t code_end = 0, messages_start = 0, messages_end = 0, stream_start = 0, stream_end = 0;
    uint32_t vars = 0, stack_top = 0, initial_sp = 0;
    const std::pair<const char*, uint32_t*> symbols[] = {
        {"__loader_code_end", &code_end},        {"__loader_messages_start", &messages_start},
        {"__loader_messages_end", &messages_end}, {"payload_stream_start", &stream_start},
        {"payload_stream_end", &stream_end},      {"__loader_vars_start", &vars},
        {"__loader_stack_top", &stack_top},       {"__loader_initial_sp", &initial_sp}};
    for (const auto& [name, value] : symbols)
        if (!elf32::find_symbol(loader_elf, name, *value))
            return fail(elf_path, std::string("has no symbol ") + name);

    const uint32_t blob_size = static_cast<uint32_t>(blob.size());
    if (blob_size != stream_end - layout::link_address)
        return fail(blob_path, "does not end where the payload stream ends in " + elf_path);

    std::vector<uint8_t> image = build_boot_image(blob);
    if (!write_file(image_path, image, why)) return fail(image_path, why);

    if (!report_path.empty()) {
        const uint32_t properties = stream[lzma_header::properties_offset];
        const uint64_t declared = lzma_header::declared_size(stream.data());
        std::string report = "Boot image " + image_path + ": " + std::to_string(image.size()) + " bytes\n";
        report += row("code", layout::link_address, code_end);
        report += row("messages", messages_start, messages_end);
        report += row("payload stream", stream_start, stream_end);
        report += row("blob (loader.bin)", layout::link_address, stream_end);
        report += row("gap", stream_end, vars);
        report += row("loader variables", vars, vars + layout::loader_variables_size);
        report += row("stack", vars + layout::loader_variables_size, stack_top);
        report += "  initial sp         " + hex32(initial_sp) + "\n";
        if (properties < lzma_header::properties_limit) {
            const lzma_header::coder_bits bits = lzma_header::split_properties(properties);
            report += row("workspace", stack_top, stack_top + 4 * lzma_workspace_counters(bits.lc, bits.lp));
            report += "  stream properties  lc " + std::to_string(bits.lc) + ", lp " + std::to_string(bits.lp) +
                      ", pb " + std::to_string(bits.pb) + "\n";
        } else {
            report += "  stream properties  " + std::to_string(properties) + " (invalid: the loader will refuse it)\n";
        }
        report += "  kernel size        " +
                  (declared == lzma_header::unknown_size ? std::string("unknown (ends with an end marker)")
                                                         : std::to_string(declared) + " bytes of " +
                                                               std::to_string(layout::load_area_size) +
                                                               " in the load area") +
                  "\n";
        std::vector<uint8_t> text(report.begin(), report.end());
        if (!write_file(report_path, text, why)) return fail(report_path, why);
        std::fputs(report.c_str(), stdout);
    }
    return 0;
}
