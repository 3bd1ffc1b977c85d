/* Test programs for the board: code (and any data) from program_base, nothing else. */
OUTPUT_FORMAT("elf32-tradbigmips")
OUTPUT_ARCH(mips)
ENTRY(_start)

SECTIONS
{
    . = program_base;
    .text : { *(.text) *(.data) }
    __blob_end = .;
    loader_vars = ALIGN(32);
    __copy_end = loader_vars;
    /DISCARD/ : {
        *(.MIPS.abiflags) *(.reginfo) *(.MIPS.options) *(.gnu.attributes) *(.pdr) *(.comment) *(.note*)
    }
}
