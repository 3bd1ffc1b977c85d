// tarnisk-sim: boot an image on the simulated board, print its console, report the run.

#include <cstdio>
#include <string>
#include <vector>

#include "sim/board.h"
#include "sim/cli_options.h"
#include "sim/report.h"

// Two separate try blocks: a bad command line prints the usage text as well, while a file or image
// failure prints only its message. Both return the same status.
int main(int argc, char** argv) {
    sim::cli_request request;
    try {
        request = sim::parse_command_line(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const sim::usage_error& e) {
        std::fprintf(stderr, "tarnisk-sim: %s\n%s", e.what(), sim::usage_text);
        return sim::exit_usage_or_file_error;
    }
    if (request.help) {
        std::fputs(sim::usage_text, stdout);
        return 0;
    }
    try {
        sim::board_options& o = request.options;
        o.image = sim::read_file(request.image_path);
        if (!request.loader_elf_path.empty()) o.loader_elf = sim::read_file(request.loader_elf_path);
        o.on_console = [](char c) {
            std::fputc(c, stdout);
            // Flushing at each newline lets a slow boot be followed live even when stdout is a
            // pipe.
            if (c == '\n') std::fflush(stdout);
        };
        sim::board board(std::move(o));
        const sim::run_result r = board.run();
        std::fflush(stdout);
        // Written before the summary, so a report that cannot be saved ends in the handler below
        // instead of returning the run's own status.
        if (!request.report_path.empty()) sim::write_report(r, request.report_path);
        std::fprintf(stderr, "tarnisk-sim: %s\n", sim::summary_line(r).c_str());
        return sim::exit_status(r.outcome);
    } catch (const sim::image_error& e) {
        // Console output from before the failure comes out ahead of the message.
        std::fflush(stdout);
        std::fprintf(stderr, "tarnisk-sim: %s\n", e.what());
        return sim::exit_usage_or_file_error;
    }
}
