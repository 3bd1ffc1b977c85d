# Nested loops, delay slots doing work, a call and a return: 308 instructions before the halt.
    .set    noreorder
    .text
    .globl  _start
_start:
    li      $t0, 7                  # 1
outer:
    li      $t1, 13                 # 7 x (1 + 13 x 3 + 3)
inner:
    addiu   $t1, $t1, -1
    bnez    $t1, inner
    addiu   $t2, $t2, 1
    addiu   $t0, $t0, -1
    bnez    $t0, outer
    nop
    jal     leaf                    # 2
    nop
    b       halt                    # 2
    nop
leaf:
    jr      $ra                     # 2
    addiu   $t3, $t3, 1
    .globl  halt
halt:
    b       halt
    nop
