// The loader's console: printf-style text out of the serial port.
#pragma once

// Prints fmt with one 32-bit argument word per b o O d D u U x X c s directive (for s,
// the address of a NUL-terminated string). LF goes out as LF CR; no line end is added.
extern "C" void console_print(const char* fmt, ...);
