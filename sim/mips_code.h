// The few instruction words the board watches for, and the scan that finds them in code.
#pragma once

#include <cstdint>
#include <vector>

namespace sim::mips {

// mtc0 rt, rd, sel: 0100 0000 100 rt rd 00000000 sel
constexpr bool is_mtc0(uint32_t w) { return (w & 0xFFE007F8u) == 0x40800000u; }
constexpr unsigned mtc0_rt(uint32_t w) { return (w >> 16) & 31; }
constexpr unsigned mtc0_rd(uint32_t w) { return (w >> 11) & 31; }
constexpr unsigned mtc0_sel(uint32_t w) { return w & 7; }

// cache op, offset(base): opcode 0x2F
constexpr bool is_cache(uint32_t w) { return (w >> 26) == 0x2F; }
constexpr unsigned cache_base(uint32_t w) { return (w >> 21) & 31; }  // as for any memory access
constexpr unsigned cache_op(uint32_t w) { return (w >> 16) & 31; }
constexpr int32_t cache_offset(uint32_t w) { return int16_t(w & 0xFFFF); }

// sync stype: SPECIAL with function 0x0F; only the stype field (bits 6..10) may vary.
constexpr bool is_sync(uint32_t w) { return (w & 0xFFFFF83Fu) == 0x0000000Fu; }

// Loads, stores, cache, pref, ll/sc and the coprocessor loads and stores: every opcode from
// 0x20 up addresses memory as offset(base).
constexpr bool is_memory_access(uint32_t w) { return (w >> 26) >= 0x20; }
constexpr unsigned memory_base(uint32_t w) { return (w >> 21) & 31; }
constexpr int32_t memory_offset(uint32_t w) { return int16_t(w & 0xFFFF); }

// jr rs and jalr rd, rs: SPECIAL with function 0x08 or 0x09, the target in rs.
constexpr bool is_jump_register(uint32_t w) { return (w >> 26) == 0 && ((w & 0x3F) == 0x08 || (w & 0x3F) == 0x09); }
constexpr unsigned jump_register(uint32_t w) { return (w >> 21) & 31; }

// The endless loop: b . with an empty delay slot.
constexpr uint32_t halt_branch = 0x1000FFFFu;
constexpr uint32_t halt_delay_slot = 0x00000000u;

enum class site_kind { cp0_write, cache, sync, halt };

struct found_site {
    uint32_t offset;  // from the start of the scanned bytes, word-aligned
    site_kind kind;
    uint32_t word;
};

// Word-aligned scan of code[0, size) (big-endian words); a halt pair must lie wholly inside.
std::vector<found_site> scan_code(const uint8_t* code, uint32_t size);

}  // namespace sim::mips
