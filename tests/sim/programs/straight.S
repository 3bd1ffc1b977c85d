# Five instructions, then the halt.
    .set    noreorder
    .text
    .globl  _start
_start:
    addiu   $t0, $zero, 1
    addiu   $t0, $t0, 1
    addiu   $t0, $t0, 1
    addiu   $t0, $t0, 1
    addiu   $t0, $t0, 1
    .globl  halt
halt:
    b       halt
    nop
