/* A raw kernel image, linked where the loader decodes and enters it. */
#include "boot/layout.h"

OUTPUT_FORMAT("elf32-tradbigmips")
OUTPUT_ARCH(mips)
ENTRY(kernel_head)

SECTIONS
{
    . = LAYOUT_LOAD_ADDRESS;
    .image : {
        KEEP(*(.text.head))
        *(.text .text.*)
        *(.rodata .rodata.*)
        *(.data .data.* .sdata .sdata.*)
        *(.bss .bss.* .sbss .sbss.* COMMON)
        . = ALIGN(16);
        . += 1024;
        demo_stack_top = .;
    }
    /DISCARD/ : {
        *(.MIPS.abiflags) *(.reginfo) *(.MIPS.options) *(.gnu.attributes) *(.comment)
        *(.note .note.*) *(.pdr) *(.mdebug.*) *(.eh_frame)
    }
}
