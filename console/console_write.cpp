#include "console/console_write.h"

#include "console/uart_put_char.h"

extern "C" void console_write(uint32_t /*context*/, const char* run, int32_t count) {
    if (count == 1 && run[0] == '\0') return;
    for (int32_t i = 0; i < count; ++i) {
        // Characters are signed: the widening carries the sign into bits 8..31.
        uart_put_char(static_cast<int8_t>(run[i]));
        if (run[i] == '\n') uart_put_char('\r');
    }
}
