# The image's entry point. The boot monitor jumps here, wherever it placed the image,
# with its four argument words in a0..a3. Until the last jump this code only branches
# relative to the PC; every data address is an absolute link-time constant. a0..a3,
# s0..s7, fp and gp are never touched.

#include "boot/cache_ops.h"
#include "boot/layout.h"

# Coprocessor-0 registers (select 0).
#define CP0_COUNT    $9
#define CP0_COMPARE  $11
#define CP0_STATUS   $12
#define CP0_CAUSE    $13
#define CP0_CONFIG   $16
#define CP0_WATCHLO  $18
#define CP0_WATCHHI  $19

#define STATUS_SET        0x1000001F   /* CU0, and KSU/ERL/EXL/IE so that the XOR clears them */
#define STATUS_CLEAR      0x1F
#define CONFIG_K0_MASK    0xFFFFFFF8
#define CONFIG_K0_CACHED  3            /* cacheable, write-back */

    .section .text.boot_entry, "ax", @progbits
    .set    noreorder
    .set    noat
    .globl  startup
    .type   startup, @function
    .ent    startup
startup:
    # Watch point, pending software interrupts and Cause's writable bits off.
    mtc0    $zero, CP0_WATCHLO
    mtc0    $zero, CP0_WATCHHI
    mtc0    $zero, CP0_CAUSE

    # Kernel mode, interrupts off, no exception level, coprocessor 0 usable.
    mfc0    $t0, CP0_STATUS
    li      $t1, STATUS_SET
    or      $t0, $t0, $t1
    xori    $t0, $t0, STATUS_CLEAR
    mtc0    $t0, CP0_STATUS
    ehb

    # kseg0 cacheable, write-back.
    mfc0    $t0, CP0_CONFIG
    li      $t1, CONFIG_K0_MASK
    and     $t0, $t0, $t1
    ori     $t0, $t0, CONFIG_K0_CACHED
    mtc0    $t0, CP0_CONFIG
    nop

    # Timer restarted, and with it any pending timer interrupt cleared.
    mtc0    $zero, CP0_COUNT
    mtc0    $zero, CP0_COMPARE
    ehb

    # Where are we? The branch-and-link lands on its own return point, so ra holds the
    # run address of probe_return; t0 its link address.
    la      $t0, probe_return
    bal     probe_return
    nop
probe_return:
    subu    $t1, $ra, $t0               # relocation offset
    beq     $t1, $zero, clear_variables # already at the link address: nothing to move
    nop

    # Copy the image, one word at a time, to its link address.
    la      $t2, __loader_link_address  # destination
    addu    $t3, $t2, $t1               # source: where the boot monitor put us
    la      $t4, __loader_copy_end
copy_word:
    lw      $t5, 0($t3)
    addiu   $t3, $t3, 4
    sw      $t5, 0($t2)
    addiu   $t2, $t2, 4
    slt     $t6, $t2, $t4
    bne     $t6, $zero, copy_word
    nop

    # Make the copy visible to instruction fetch: write back and drop each data line,
    # drop each instruction line, over exactly the copied range.
    li      $t6, -LAYOUT_CACHE_LINE_SIZE
    la      $t2, __loader_link_address
    and     $t2, $t2, $t6
    la      $t4, __loader_copy_end
    and     $t4, $t4, $t6
cache_line:
    beq     $t2, $t4, cache_done
    nop
    cache   CACHE_OP_HIT_WRITEBACK_INV_D, 0($t2)
    cache   CACHE_OP_HIT_INVALIDATE_I, 0($t2)
    b       cache_line
    addiu   $t2, $t2, LAYOUT_CACHE_LINE_SIZE
cache_done:
    sync

clear_variables:
    la      $t2, __loader_vars_start
    la      $t4, __loader_vars_end
clear_word:
    beq     $t2, $t4, enter_main
    nop
    sw      $zero, 0($t2)
    b       clear_word
    addiu   $t2, $t2, 4

enter_main:
    la      $sp, __loader_initial_sp
    la      $t0, decompress_and_boot
    jr      $t0
    nop
    .end    startup
    .size   startup, . - startup
