// The command line of tarnisk-sim, turned into board options.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "sim/board.h"

namespace sim {

struct usage_error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct cli_request {
    board_options options;  // without the file contents, which the caller reads
    std::string image_path, loader_elf_path, report_path;
    bool report_every_cache_op = false;
    bool help = false;
};

cli_request parse_command_line(const std::vector<std::string>& args);  // throws usage_error
extern const std::string usage_text;


}  // namespace sim
