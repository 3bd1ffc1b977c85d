// The message area: every text the loader prints lives here, each on a 4-byte
// boundary, in the order of the number given (the link description gathers the
// .loader_messages.* sections sorted by name). These texts are the only data in the blob
// besides the payload stream.
#pragma once

#define LOADER_MESSAGE(order) __attribute__((section(".loader_messages." #order), aligned(4), used))
