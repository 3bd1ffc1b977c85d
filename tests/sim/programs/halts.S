# The loader's three failure texts: the one that a0 chooses is sent to the UART, then the
# halt. a0 = 0: the print engine's, 1: the properties', 2: the data error's; any other
# value sends nothing.
    .set    noreorder
    .text
    .globl  _start
_start:
    lui     $s0, 0xb802             # UART base, kseg1
    la      $t1, texts
    sltiu   $t0, $a0, 3
    beqz    $t0, halt
    sll     $t2, $a0, 2
    addu    $t1, $t1, $t2
    lw      $t1, 0($t1)
send:
    lbu     $t3, 0($t1)
    beqz    $t3, halt
    addiu   $t1, $t1, 1
    b       send
    sw      $t3, 0($s0)
halt:
    b       halt
    nop

texts:
    .word   print_engine, properties, data_error
print_engine:
    .asciz  "fatal error in lp_Print!"
properties:
    .asciz  "Incorrect LZMA stream properties!\n\nSystem halted!\n"
data_error:
    .asciz  "Decompressing kernel... failed, data error!\n\nSystem halted!\n"
