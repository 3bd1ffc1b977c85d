# The demo kernel's first bytes, shaped like a real kernel image: 1 KiB of zero words
# (no-operations) and then a jump to the entry code.
    .section .text.head, "ax", @progbits
    .set    noreorder
    .globl  kernel_head
kernel_head:
    .fill   256, 4, 0
    j       kernel_entry
    nop

    .text
kernel_entry:
    # a0..a3 are exactly what the loader handed over; keep them for the report.
    la      $sp, demo_stack_top
    mfc0    $t0, $12            # Status
    mfc0    $t1, $16            # Config
    addiu   $sp, $sp, -32
    sw      $t0, 16($sp)
    jal     demo_kernel_main
    sw      $t1, 20($sp)        # delay slot: sixth argument on the stack
1:  b       1b                  # the board simulator sees this pair as the halt
    nop
