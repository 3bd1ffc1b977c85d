# One fault per value of a0; each label marks the instruction that faults.
    .set    noreorder
    .set    noat
    .text
    .globl  _start
_start:
    lui     $s0, 0x8400             # kseg0, beyond 64 MiB of RAM
    lui     $s1, 0x8006
    lui     $s2, 0x8010             # RAM still holding the fill pattern
    beqz    $a0, unmapped_load
    li      $t0, 1
    beq     $a0, $t0, misaligned_load
    li      $t0, 2
    beq     $a0, $t0, break_here
    li      $t0, 3
    beq     $a0, $t0, unmapped_store
    li      $t0, 4
    beq     $a0, $t0, fetch
    li      $t0, 5
    beq     $a0, $t0, runaway
    li      $t0, 6
    beq     $a0, $t0, in_delay_slot
    li      $t0, 7
    beq     $a0, $t0, misaligned_jump
    nop
    .globl  halt
halt:
    b       halt
    nop
    .globl  unmapped_load
unmapped_load:
    lw      $t1, 8($s0)
    .globl  misaligned_load
misaligned_load:
    lw      $t1, 2($s1)
    .globl  break_here
break_here:
    break
    .globl  unmapped_store
unmapped_store:
    sw      $t1, 0x10($s0)
fetch:
    jr      $s0
    nop
runaway:
    jr      $s2
    nop
in_delay_slot:
    b       halt
    .globl  delay_slot
delay_slot:
    lw      $t1, 6($s1)
misaligned_jump:
    addiu   $t2, $s1, 0x22
    jr      $t2
    nop
