# A loader already at its link address (linked and placed at 0x81800000): it writes one of
# three four-word kernels at 0x80060000, chosen by a0, and enters it.
#   a0 = 0: the kernel reads a device register the board does not have (0xb8060090)
#   a0 = 1: the kernel counts in a loop without end that is no `b .`
#   a0 = 2: the kernel jumps into RAM that holds only the fill word
    .set    noreorder
    .text
    .globl  _start
_start:
    la      $t1, kernels
    sll     $t2, $a0, 4
    addu    $t1, $t1, $t2
    lui     $t3, 0x8006
    li      $t4, 4
copy:
    lw      $t5, 0($t1)
    addiu   $t1, $t1, 4
    sw      $t5, 0($t3)
    addiu   $t4, $t4, -1
    bnez    $t4, copy
    addiu   $t3, $t3, 4
    lui     $t9, 0x8006
    jr      $t9
    nop

kernels:
device_kernel:
    lui     $s0, 0xb806
    lw      $t0, 0x90($s0)
    nop
    nop
counting_kernel:
1:  addiu   $t0, $t0, 1
    b       1b
    nop
    nop
runaway_kernel:
    lui     $t9, 0x8007
    jr      $t9
    nop
    nop
