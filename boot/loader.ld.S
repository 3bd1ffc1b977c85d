/* The loader's own link: the memory map of the relocated image.
 *
 *   link address   code (startup first), then the message area, then the payload stream
 *   copy end       first cache-line boundary after the blob: the loader variables, then
 *                  the stack; its top is where the decoder's counters begin.
 *
 * Only the code, the messages and the stream take bytes in loader.bin; the variables, the
 * stack and the workspace lie above it. Every boundary is a symbol here and nowhere else;
 * the numbers come from boot/layout.h, through the preprocessor.
 */
#include "boot/layout.h"

OUTPUT_FORMAT("elf32-tradbigmips")
OUTPUT_ARCH(mips)
ENTRY(startup)

__loader_link_address = LAYOUT_LINK_ADDRESS;

SECTIONS
{
    . = __loader_link_address;

    .text : {
        KEEP(*(.text.boot_entry))
        *(.text .text.*)
    }
    __loader_code_end = .;

    .messages : ALIGN(4) {
        __loader_messages_start = .;
        KEEP(*(SORT_BY_NAME(.loader_messages.*)))
        . = ALIGN(4);
        __loader_messages_end = .;
    }

    .payload : ALIGN(4) {
        payload_stream_start = .;
        KEEP(*(.payload_stream))
        payload_stream_end = .;
    }

    .loader_variables (NOLOAD) : ALIGN(LAYOUT_CACHE_LINE_SIZE) {
        __loader_vars_start = .;
        loader_vars = .;
        . += LAYOUT_LOADER_VARIABLES_SIZE;
        __loader_vars_end = .;
    }
    __loader_copy_end = __loader_vars_start;

    .stack (NOLOAD) : {
        . += LAYOUT_STACK_SIZE;
        __loader_stack_top = .;
    }
    __loader_initial_sp = __loader_stack_top - LAYOUT_INITIAL_STACK_GAP;
    __loader_workspace = __loader_stack_top;

    /* The loader has no data besides its messages: a table or variable the compiler
     * slipped in would land here and stop the build. */
    .unexpected_data : {
        *(.rodata .rodata.* .data .data.* .sdata .sdata.* .bss .bss.* .sbss .sbss.* COMMON)
    }

    /DISCARD/ : {
        *(.MIPS.abiflags) *(.reginfo) *(.MIPS.options) *(.gnu.attributes) *(.comment)
        *(.note .note.*) *(.pdr) *(.mdebug.*) *(.eh_frame) *(.gcc_except_table)
    }
}

ASSERT(SIZEOF(.unexpected_data) == 0,
       "loader.ld: the loader code has data outside the message area (a table, a variable or a literal); only LOADER_MESSAGE texts are allowed")
ASSERT(startup == __loader_link_address, "loader.ld: startup must be the first byte of the blob")
ASSERT(__loader_copy_end % LAYOUT_CACHE_LINE_SIZE == 0, "loader.ld: the copy end must lie on a cache line boundary")
/* The blob's size against the load area is checked by the image tool, which can name the payload. */
