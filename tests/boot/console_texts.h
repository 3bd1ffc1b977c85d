// What the console shows at each ending of a boot, as the serial line carries it (CR after
// every LF). Written out byte for byte rather than taken from the loader's own messages, so
// that a wrong text there fails the tests that hold a boot against these.
#pragma once

#include <string>

namespace boot_test {

const std::string banner_on_the_line =
    "\n\r\n\rTarnisk kernel loader for AR7XXX/AR9XXX\n\rCopyright (C) 2026 The Tarnisk developers\n\r";
const std::string halted_on_the_line = "\n\rSystem halted!\n\r";

// Up to the kernel's first instruction.
const std::string console_started =
    banner_on_the_line + "Decompressing kernel... done!\n\rStarting kernel at 80060000...\n\r\n\r";
const std::string console_data_error =
    banner_on_the_line + "Decompressing kernel... failed, data error!\n\r" + halted_on_the_line;
const std::string console_bad_properties =
    banner_on_the_line + "Incorrect LZMA stream properties!\n\r" + halted_on_the_line;

}  // namespace boot_test
