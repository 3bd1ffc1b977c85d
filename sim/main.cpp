// tarnisk-sim: boot an image on the simulated board, print its console, report the run.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "image/file_io.h"
#include "sim/board.h"
#include "sim/cli_options.h"
#include "sim/report.h"
#include "sim/verdict.h"

namespace {

// One line naming the file and the reason; nothing was run, nothing is left behind.
int file_error(const std::string& path, const std::string& why) {
    // Console text still held in stdout's buffer goes out first, so the message lands after it
    // when both streams share a terminal.
    std::fflush(stdout);
    std::fprintf(stderr, "tarnisk-sim: %s: %s\n", path.c_str(), why.c_str());
    return sim::exit_usage_or_file_error;
}

// Reads errno at the moment of the call, so nothing that may change errno can come between the
// failed operation and this.
std::string os_reason(const char* doing) { return std::string(doing) + ": " + std::strerror(errno); }

}  // namespace

int main(int argc, char** argv) {
    sim::cli_request request;
    try {
        request = sim::parse_command_line(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const sim::usage_error& e) {
        std::fprintf(stderr, "tarnisk-sim: %s\n%s", e.what(), sim::usage_text.c_str());
        return sim::exit_usage_or_file_error;
    }
    if (request.help) {
        std::fputs(sim::usage_text.c_str(), stdout);
        return 0;
    }
    sim::board_options& o = request.options;
    std::string why;
    if (!read_input_file(request.image_path, o.image, why)) return file_error(request.image_path, why);
    if (!request.loader_elf_path.empty() && !read_input_file(request.loader_elf_path, o.loader_elf, why))
        return file_error(request.loader_elf_path, why);
    // The flush at each newline shows the boot line by line even when stdout is a pipe. A last
    // line without a newline waits for the flush after the run.
    o.on_console = [](char c) {
        std::fputc(c, stdout);
        if (c == '\n') std::fflush(stdout);
    };
    // Copied now because the options are moved into the board below, while the verdict needs the
    // size after the run.
    const uint32_t ram_size = o.ram_size;
    // Declared outside the try so that the handler can close and remove a report already created.
    std::FILE* report = nullptr;
    try {
        sim::board board(std::move(o));
        // The report's file is made before the run, so a path that cannot take it costs no boot.
        if (!request.report_path.empty() && !(report = std::fopen(request.report_path.c_str(), "wb")))
            return file_error(request.report_path, os_reason("cannot create"));
        const sim::run_result r = board.run();
        std::fflush(stdout);
        const std::string verdict = sim::verdict_text(r, ram_size);
        // Prefixes each line separately. Text after the last newline would be dropped, so this
        // relies on verdict_text ending every line with one.
        for (size_t at = 0, end; (end = verdict.find('\n', at)) != std::string::npos; at = end + 1)
            std::fprintf(stderr, "tarnisk-sim: %s\n", verdict.substr(at, end - at).c_str());
        if (report) {
            const std::string text = sim::report_json(r, request.report_every_cache_op);
            bool written = std::fwrite(text.data(), 1, text.size(), report) == text.size();
            // Saved at once, because the fclose below may overwrite errno. That fclose counts as
            // part of the write, since buffered bytes may reach the disk only then; the first
            // failure's reason is the one kept.
            int reason = written ? 0 : errno;
            if (std::fclose(report) != 0 && written) written = false, reason = errno;
            report = nullptr;
            if (!written) {
                std::remove(request.report_path.c_str());
                // std::remove may have changed errno, so the saved reason is put back for
                // os_reason to read.
                errno = reason;
                return file_error(request.report_path, os_reason("cannot write"));
            }
        }
        return sim::exit_status(r);
    } catch (const sim::image_error& e) {
        if (report) {
            std::fclose(report);
            std::remove(request.report_path.c_str());
        }
        return file_error(request.image_path, std::string("cannot boot: ") + e.what());
    }
}
