// The board as tests and the command line see it: RAM, the UART, and a boot monitor that
// places an ELF image and jumps to it. One board runs once.
//
//   sim::board_options o;
//   o.image = bytes of tarnisk.elf;            // all a true verdict needs
//   o.loader_elf = bytes of loader.elf;        // optional: main routine, end of code
//   sim::board b(o);
//   sim::run_result r = b.run();
//   std::vector<uint8_t> kernel = b.read_memory(0x80060000, size);
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sim/error.h"
#include "sim/hardware.h"
#include "sim/trace.h"

namespace sim {

constexpr std::array<uint32_t, 4> default_args = {0x11111111u, 0x22222222u, 0x33333333u, 0x44444444u};

struct board_options {
    std::vector<uint8_t> image;          // the boot image: ELF32, big-endian MIPS, one PT_LOAD
    uint32_t ram_size = default_ram_size;
    std::optional<uint32_t> place_address;  // word-aligned kseg0; default the segment's p_vaddr
    std::array<uint32_t, 4> args = default_args;  // a0..a3 at entry
    std::optional<uint32_t> status;      // CP0 Status at entry; default the CPU's reset value
    bool line_status_held_clear = false; // the UART never reports its transmitter empty

    // Where the loader's code ends and its main routine begins. The loader ELF (linked at
    // the link address) supplies both; explicit values win over it. Kernel entry is seen
    // without them: the first arrival at the load address after code ran from the link
    // address.
    std::vector<uint8_t> loader_elf;
    std::optional<uint32_t> code_size;   // bytes of code from the blob's start
    std::optional<uint32_t> main_address;

    uint64_t budget = default_budget;    // at most this many instructions are executed
    // After kernel entry, the kernel runs at most this many more.
    uint64_t kernel_budget = default_kernel_budget;
    bool stop_at_kernel_entry = false;
    // Also count with a hook on every instruction (slow), into run_result::reference_instructions.
    bool count_every_instruction = false;
    // Called with each character as the UART receives it.
    std::function<void(char)> on_console;
};

class machine;
struct placement;

class board {
public:
    explicit board(board_options options);  // places the image; throws image_error
    ~board();
    board(const board&) = delete;
    board& operator=(const board&) = delete;

    run_result run();  // once per board

    // Bytes of RAM as they are now. addr is kseg0, kseg1 or physical.
    std::vector<uint8_t> read_memory(uint32_t addr, uint32_t len) const;
    uint32_t read_word(uint32_t addr) const;  // big-endian

    uint32_t place_address() const;
    uint32_t entry_address() const;
    uint32_t blob_size() const;
    uint32_t code_size() const;
    std::optional<uint32_t> main_address() const;
    uint32_t loader_vars_address() const;

private:
    board_options options_;
    std::unique_ptr<placement> placement_;
    std::unique_ptr<machine> machine_;
    bool ran_ = false;
};

}  // namespace sim
