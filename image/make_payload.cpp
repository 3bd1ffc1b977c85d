// tarnisk-payload: prepares the payload stream of a boot image.
//   tarnisk-payload --kernel FILE [--lc N] [--lp N] [--pb N] [--preset N] [--extreme] -o OUT
//   tarnisk-payload --stream FILE -o OUT
// On any error it names the file and the limit, and leaves no output behind.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "image/file_io.h"
#include "image/payload.h"

namespace {

const char usage[] =
    "usage: tarnisk-payload --kernel FILE [--lc N] [--lp N] [--pb N] [--preset 0-9] [--extreme] -o OUT\n"
    "       tarnisk-payload --stream FILE.lzma -o OUT\n";

int fail(const std::string& file, const std::string& why, const std::string& output) {
    std::fprintf(stderr, "tarnisk-payload: error: %s: %s\n", file.c_str(), why.c_str());
    if (!output.empty()) std::remove(output.c_str());
    return 1;
}

bool parse_number(const char* text, uint32_t& value) {
    char* end = nullptr;
    unsigned long v = std::strtoul(text, &end, 0);
    if (!*text || *end || v > 0xFFFFFFFFul) return false;
    value = static_cast<uint32_t>(v);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string kernel_path, stream_path, output;
    payload_options options;
    for (int i = 1; i < argc; i++) {
        std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        uint32_t* number = arg == "--lc" ? &options.lc : arg == "--lp" ? &options.lp
                         : arg == "--pb" ? &options.pb : arg == "--preset" ? &options.preset : nullptr;
        if (arg == "--extreme") {
            options.extreme = true;
        } else if (number && value) {
            if (!parse_number(value, *number)) return std::fputs(usage, stderr), 2;
            i++;
        } else if (arg == "--kernel" && value) {
            kernel_path = argv[++i];
        } else if (arg == "--stream" && value) {
            stream_path = argv[++i];
        } else if (arg == "-o" && value) {
            output = argv[++i];
        } else {
            std::fputs(usage, stderr);
            return 2;
        }
    }
    if (output.empty() || kernel_path.empty() == stream_path.empty()) return std::fputs(usage, stderr), 2;

    const std::string& input = kernel_path.empty() ? stream_path : kernel_path;
    std::vector<uint8_t> bytes, stream;
    std::string why;
    if (!read_input_file(input, bytes, why)) return fail(input, why, output);
    if (!kernel_path.empty()) {
        why = compress_kernel(bytes, options, stream);
    } else {
        why = check_ready_stream(bytes);
        stream = bytes;
    }
    if (!why.empty()) return fail(input, why, output);
    if (!write_file(output, stream, why)) return fail(output, why, output);
    return 0;
}
