// The main routine: banners, header, decoding, the final cache pass and the jump into
// the kernel. Entered once from startup at its link address; never returns.

#include <stdint.h>

#include "boot/cache_ops.h"
#include "boot/halt.h"
#include "boot/layout.h"
#include "console/console.h"
#include "decompress/boot_messages.h"
#include "decompress/kernel_entry.h"
#include "decompress/loader_variables.h"
#include "decompress/lzma_decoder.h"
#include "decompress/payload_header.h"

// Boundaries from the link description.
extern "C" const uint8_t payload_stream_start[];
extern "C" const uint8_t payload_stream_end[];
extern "C" uint32_t __loader_workspace[];

namespace {

[[noreturn]] void halt_with(const char* reason) {
    console_print(reason);
    console_print(halted_text);
    halt_forever();
}

// Write back and invalidate every line that holds a byte of [start, start + size), but
// never a line at or above the link address: a size beyond the load area (the stream's
// "unknown size" mark among them) is cut to it, and the pass cannot wrap.
void clean_kernel_lines(uintptr_t start, uint32_t size) {
    uint32_t room = layout::link_address - start;
    if (size > room) size = room;
    if (size == 0) return;
    constexpr uint32_t line_mask = ~(layout::cache_line_size - 1);
    uint32_t line = start & line_mask;
    uint32_t last = (start + size - 1) & line_mask;
    for (;;) {
        dcache_writeback_invalidate_line(line);
        icache_invalidate_line(line);
        if (line == last) break;
        line += layout::cache_line_size;
    }
}

}  // namespace

extern "C" [[noreturn]] void decompress_and_boot(uint32_t a0, uint32_t a1, uint32_t a2, uint32_t a3) {
    // The boot monitor's words stay in this frame until the jump; nothing else writes there.
    volatile uint32_t boot_words[4] = {a0, a1, a2, a3};

    console_print(banner_text);
    console_print(authorship_text);
    loader_vars.kernel_load_address = layout::load_address;

    if (read_payload_header(payload_stream_start, payload_stream_end) == header_outcome::properties_invalid)
        halt_with(bad_properties_text);

    console_print(decompressing_text);
    loader_vars.lzma_properties.workspace = __loader_workspace;
    const uint8_t* input = loader_vars.payload_cursor;
    uintptr_t out = layout::load_address;
    lzma_decode_job job = {
        loader_vars.lzma_properties.lc, loader_vars.lzma_properties.lp, loader_vars.lzma_properties.pb,
        input, input + loader_vars.payload_remaining,
        reinterpret_cast<uint8_t*>(out), loader_vars.kernel_size,
        layout::link_address - static_cast<uint32_t>(out),
        __loader_workspace,
    };
    if (lzma_decode(job) == lzma_outcome::data_error) {
        console_print(failed_text);
        halt_with(data_error_text);
    }
    console_print(done_text);

    uintptr_t entry = loader_vars.kernel_load_address;
    clean_kernel_lines(entry, loader_vars.kernel_size);
    console_print(starting_text, static_cast<uint32_t>(entry));
    enter_kernel(entry, boot_words[0], boot_words[1], boot_words[2], boot_words[3]);
}
