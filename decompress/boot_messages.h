// The boot sequence's texts, in the message area after the console's own.
#pragma once

#include "boot/message_area.h"

LOADER_MESSAGE(10) static const char banner_text[] = "\n\nTarnisk kernel loader for AR7XXX/AR9XXX\n";
LOADER_MESSAGE(11) static const char authorship_text[] = "Copyright (C) 2026 The Tarnisk developers\n";
LOADER_MESSAGE(12) static const char bad_properties_text[] = "Incorrect LZMA stream properties!\n";
// The reason printed before it ends its own line, so the leading LF leaves a blank one.
LOADER_MESSAGE(13) static const char halted_text[] = "\nSystem halted!\n";
// No line end: done_text or failed_text finishes this line after decoding.
LOADER_MESSAGE(14) static const char decompressing_text[] = "Decompressing kernel... ";
LOADER_MESSAGE(15) static const char done_text[] = "done!\n";
// data_error_text follows directly, giving "failed, data error!".
LOADER_MESSAGE(16) static const char failed_text[] = "failed, ";
LOADER_MESSAGE(17) static const char data_error_text[] = "data error!\n";
// Takes the entry address as its argument: 0x80060000 prints as 80060000.
LOADER_MESSAGE(18) static const char starting_text[] = "Starting kernel at %08x...\n\n";
