// The print engine's refusal, in the message area. A header of its own, so that the board
// simulator knows the refusal on the console by the loader's own text.
#pragma once

#include "boot/message_area.h"

LOADER_MESSAGE(01) static const char fatal_text[] = "fatal error in lp_Print!";
