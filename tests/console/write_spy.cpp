/*
 * Records a wrapped write, then forwards it; only run's pointer is kept, not the text behind it.
 */
#include "tests/console/write_spy.h"

namespace spy {
std::vector<write_call> writes;
}

extern "C" void __real_console_write(uint32_t context, const char* run, int32_t count);

extern "C" void __wrap_console_write(uint32_t context, const char* run, int32_t count) {
    spy::writes.push_back({context, run, count});
    __real_console_write(context, run, count);
}
