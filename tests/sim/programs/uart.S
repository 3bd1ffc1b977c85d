# Console traffic: "Hi\n", the byte 0x80 (stored sign-extended), one byte-wide store, and
# one access each to two other UART registers; then the halt.
    .set    noreorder
    .text
    .globl  _start
_start:
    lui     $s0, 0xb802             # UART base, kseg1
    jal     put
    li      $a0, 'H'
    jal     put
    li      $a0, 'i'
    jal     put
    li      $a0, '\n'
    jal     put
    li      $a0, -128
    li      $t0, 'b'
    .globl  byte_store
byte_store:
    sb      $t0, 0($s0)
    lw      $t1, 4($s0)             # interrupt enable: reads as 0
    li      $t2, 0x5a
    sw      $t2, 0xc($s0)           # line control
    .globl  halt
halt:
    b       halt
    nop

put:
    lw      $t9, 0x14($s0)
    andi    $t9, $t9, 0x20
    beqz    $t9, put
    nop
    .globl  thr_store
thr_store:
    sw      $a0, 0($s0)
1:  lw      $t9, 0x14($s0)
    andi    $t9, $t9, 0x20
    beqz    $t9, 1b
    nop
    jr      $ra
    nop
