// One character out of the serial port, waiting for the transmitter on both sides.
#pragma once

// c is a signed 8-bit character widened with its sign; the word stored is c as given, so
// bytes 0x80..0xFF reach the port with bits 8..31 set. Reads the line status register
// until the holding register is empty, stores once, then waits for empty again. No
// time-out: a port that never empties keeps the loader here.
extern "C" void uart_put_char(int c);
