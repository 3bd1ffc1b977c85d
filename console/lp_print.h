// The formatted-print engine behind console_print.
#pragma once

#include <stdarg.h>

// Walks fmt once and sends every literal run and every field through console_write
// (context 0), then closes with a write of one NUL, which sends nothing. Each of
// b o O d D u U x X c s takes the next argument word from args; nothing else takes one.
// A run or a field longer than 256 characters is refused before any of it is sent or
// built: the engine prints "fatal error in lp_Print!" and never returns.
extern "C" void lp_Print(const char* fmt, va_list args);
