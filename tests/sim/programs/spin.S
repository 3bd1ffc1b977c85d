# a0 iterations of a loop that loads, computes and stores, like a decoder's inner loop;
# then the halt. Nine instructions per iteration.
    .set    noreorder
    .text
    .globl  _start
_start:
    lui     $s0, 0x8100             # scratch word in RAM
    sw      $zero, 0($s0)
    beqz    $a0, halt
    move    $t0, $a0
loop:
    lw      $t1, 0($s0)
    addiu   $t0, $t0, -1
    sll     $t2, $t1, 3
    xor     $t1, $t1, $t2
    srl     $t2, $t1, 5
    addu    $t1, $t1, $t2
    sw      $t1, 0($s0)
    bnez    $t0, loop
    addiu   $t3, $t3, 1
    .globl  halt
halt:
    b       halt
    nop
