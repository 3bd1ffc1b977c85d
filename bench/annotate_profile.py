#!/usr/bin/env python3
# Joins a mips_count profile (MIPS_COUNT_PROFILE) with the decoder's disassembly:
#   annotate_profile.py <decoder.elf> <profile> [output bytes]
# prints every instruction with its executions (per output byte if the size is given).
import subprocess, sys
elf, prof = sys.argv[1], sys.argv[2]
scale = float(sys.argv[3]) if len(sys.argv) > 3 else 1.0
counts = {}
for line in open(prof):
    a, c = line.split()
    counts[int(a, 16)] = int(c)
dis = subprocess.run(["mips-linux-gnu-objdump", "-d", "--no-show-raw-insn", elf], capture_output=True, text=True).stdout
for line in dis.splitlines():
    head = line.split(":", 1)[0].strip()
    try:
        a = int(head, 16)
    except ValueError:
        print(line); continue
    c = counts.get(a, 0)
    print(f"{c / scale:9.3f} {line}" if c else f"{'':9} {line}")
