// Every console_write call made so far, in order (tests clear it before each case). Linked
// with --wrap=console_write: each call is recorded, then handed to the real routine.
#pragma once

#include <cstdint>
#include <vector>

namespace spy {

struct write_call {
    uint32_t context;
    const char* run;
    int32_t count;
};

extern std::vector<write_call> writes;

}  // namespace spy
