// tarnisk-payload: prepares the payload stream of a boot image, and writes it only if the
// loader's own decoder, run as on the board, turns it into a kernel.
// On any error it names the file or the argument and the reason, and leaves no output.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "image/file_io.h"
#include "image/payload.h"

namespace {

const char usage[] =
    "usage: tarnisk-payload --kernel FILE [--lc N] [--lp N] [--pb N] [--preset 0-9] [--extreme] -o OUT\n"
    "       tarnisk-payload --stream FILE.lzma [--unchecked-stream] -o OUT\n"
    "  --kernel            compress a raw kernel image; the stream is decoded back and compared\n"
    "  --stream            take a ready .lzma stream byte for byte, once the loader's decoder has\n"
    "                      shown that it boots\n"
    "  --unchecked-stream  take the stream without decoding it: only for the boot tests' images of\n"
    "                      streams the loader must refuse; such an image does not boot a kernel\n";

// Also deletes whatever is at the output path, including a stream from an earlier run, so a failed
// run cannot be followed by a build on old data.
int fail(const std::string& file, const std::string& why, const std::string& output) {
    std::fprintf(stderr, "tarnisk-payload: error: %s: %s\n", file.c_str(), why.c_str());
    if (!output.empty()) std::remove(output.c_str());
    return 1;
}

int usage_error(const std::string& why) {
    std::fprintf(stderr, "tarnisk-payload: error: %s\n%s", why.c_str(), usage);
    return 2;
}

bool parse_number(const char* text, uint32_t& value) {
    char* end = nullptr;
    errno = 0;
    unsigned long v = std::strtoul(text, &end, 0);
    if (!*text || *end || *text == '-' || errno || v > 0xFFFFFFFFul) return false;
    value = static_cast<uint32_t>(v);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string kernel_path, stream_path, output;
    std::string compression_option;  // the first option that only compressing a kernel takes
    bool unchecked = false;
    payload_options options;
    for (int i = 1; i < argc; i++) {
        const std::string arg = argv[i];
        uint32_t* number = arg == "--lc" ? &options.lc : arg == "--lp" ? &options.lp
                         : arg == "--pb" ? &options.pb : arg == "--preset" ? &options.preset : nullptr;
        std::string* path = arg == "--kernel" ? &kernel_path : arg == "--stream" ? &stream_path
                          : arg == "-o" ? &output : nullptr;
        if ((number || arg == "--extreme") && compression_option.empty()) compression_option = arg;
        if (arg == "-h" || arg == "--help") {
            std::fputs(usage, stdout);
            return 0;
        } else if (arg == "--extreme") {
            options.extreme = true;
        } else if (arg == "--unchecked-stream") {
            unchecked = true;
        } else if (!number && !path) {
            return usage_error("cannot take the argument \"" + arg +
                               "\": not an option (each option and each value is an argument of its own)");
        } else if (i + 1 == argc) {
            return usage_error("the option " + arg + " needs a value");
        } else if (number && !parse_number(argv[i + 1], *number)) {
            return usage_error("cannot take \"" + std::string(argv[i + 1]) + "\" after " + arg + ": not a number");
        } else {
            if (path) *path = argv[i + 1];
            i++;
        }
    }
    if (output.empty()) return usage_error("no output given (-o OUT)");
    if (kernel_path.empty() == stream_path.empty()) return usage_error("give one of --kernel and --stream");
    if (unchecked && stream_path.empty()) return usage_error("--unchecked-stream goes with --stream only");
    if (!stream_path.empty() && !compression_option.empty())
        return usage_error(compression_option + " goes with --kernel only: a ready stream is taken as it is");

    const std::string& input = kernel_path.empty() ? stream_path : kernel_path;
    std::vector<uint8_t> bytes, stream;
    std::string why;
    if (!read_input_file(input, bytes, why)) return fail(input, why, output);
    if (!kernel_path.empty()) {
        why = compress_kernel(bytes, options, stream);
        if (why.empty()) why = check_stream_gives_kernel(stream, bytes);
    } else {
        why = unchecked ? check_stream_layout(bytes) : check_stream_boots(bytes);
        stream = bytes;
    }
    if (!why.empty()) return fail(input, why, output);
    if (!write_file(output, stream, why)) return fail(output, why, output);
    return 0;
}
