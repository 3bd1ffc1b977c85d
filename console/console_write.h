// A counted run of bytes to the serial port, with CR sent after every LF.
#pragma once

#include <stdint.h>

// Reads run[0..count) and nothing else; a count of 0 or less reads nothing. A run of one
// NUL sends nothing (the print engine closes every format with one). Every other byte,
// NUL, CR and 0x80..0xFF included, is sent as it is. context is never read.
extern "C" void console_write(uint32_t context, const char* run, int32_t count);
