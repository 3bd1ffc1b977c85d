# A loader in miniature, linked at 0x81800000 and placed anywhere in kseg0: start-up writes
# CP0, moves the image to its link address with a cache pass and a sync, fills the loader
# variables with 1..8 and jumps to the main routine, which writes a four-word kernel at
# 0x80060000, treats its lines and enters it with a0..a3 untouched. a0 = 0xdead0000 makes
# the main routine halt instead.
    .set    noreorder
    .set    noat
    .text
    .globl  _start
    .globl  startup
_start:
startup:
    mtc0    $zero, $18              # WatchLo
    li      $t0, 0x1234abcd
    mtc0    $t0, $19                # WatchHi
    mtc0    $t0, $18, 1             # WatchLo, select 1
    mfc0    $t1, $12
    li      $t2, 0x1000001f
    or      $t1, $t1, $t2
    xori    $t1, $t1, 0x1f
    .globl  status_write
status_write:
    mtc0    $t1, $12                # Status: CU0 on, KSU/ERL/EXL/IE off
    ehb
    bal     probe
    nop
    .globl  probe
probe:
    la      $t3, probe
    subu    $t4, $ra, $t3           # run address minus link address
    beqz    $t4, resident
    nop
    la      $t5, startup
    la      $t6, __copy_end
    addu    $t7, $t5, $t4
copy:
    lw      $t8, 0($t7)
    addiu   $t7, $t7, 4
    sw      $t8, 0($t5)
    addiu   $t5, $t5, 4
    bne     $t5, $t6, copy
    nop
    la      $t5, startup
    .globl  startup_lines
startup_lines:
    cache   0x15, 0($t5)
    cache   0x10, 0($t5)
    addiu   $t5, $t5, 32
    bne     $t5, $t6, startup_lines
    nop
    .globl  startup_sync
startup_sync:
    sync
resident:
    la      $t5, loader_vars
    li      $t8, 1
vars:
    sw      $t8, 0($t5)
    addiu   $t8, $t8, 1
    li      $t9, 9
    bne     $t8, $t9, vars
    addiu   $t5, $t5, 4
    li      $sp, 0x81f00000
    la      $t9, decompress_and_boot
    jr      $t9
    nop

    .globl  decompress_and_boot
decompress_and_boot:
    lui     $t0, 0xdead
    beq     $a0, $t0, loader_halt
    nop
    la      $t1, kernel_image
    la      $t2, kernel_image_end
    lui     $t3, 0x8006
kernel_copy:
    lw      $t4, 0($t1)
    addiu   $t1, $t1, 4
    sw      $t4, 0($t3)
    bne     $t1, $t2, kernel_copy
    addiu   $t3, $t3, 4
    lui     $t3, 0x8006
    addiu   $t3, $t3, 32
    .globl  main_lines
main_lines:
    cache   0x15, -32($t3)
    cache   0x10, -32($t3)
    cache   0x15, 0($t3)
    cache   0x10, 0($t3)
    .globl  main_sync
main_sync:
    sync    0x10
    lui     $t9, 0x8006
    jr      $t9
    nop
    .globl  loader_halt
loader_halt:
    b       loader_halt
    nop
    .globl  __loader_code_end
__loader_code_end:

# The kernel: one character, then its own halt at 0x8006000c.
kernel_image:
    lui     $s0, 0xb802
    li      $t0, 'K'
    sw      $t0, 0($s0)
1:  b       1b
    nop
kernel_image_end:
