/*
 * Packs the variadic arguments into a va_list that lp_Print consumes.
 */
#include "console/console.h"

#include <stdarg.h>

#include "console/lp_print.h"

extern "C" void console_print(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    lp_Print(fmt, args);
    va_end(args);
}
