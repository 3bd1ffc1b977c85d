/*
 * Turns the argument list into a cli_request in one pass from left to right, without opening the
 * files it names. Options that take a value pull the next argument through a shared lambda, and
 * numeric ones go on through parse_number, which applies the range and suffix rules. Bad input
 * leaves as a usage_error carrying the text to show. When an option is repeated, the later value
 * replaces the earlier one.
 */
#include "sim/cli_options.h"

#include <cerrno>
#include <cstdlib>

#include "boot/layout.h"

namespace sim {

// Built at start-up, since it joins strings at run time, so another file's static initializer must
// not rely on it. Only the two budgets come from their constants; the other defaults are typed in
// and must be changed by hand along with theirs.
const std::string usage_text =
    "usage: tarnisk-sim [options] IMAGE.elf\n"
    "Boots IMAGE.elf on the simulated board (RAM and the UART), prints its console, and\n"
    "says what the loader did and, after kernel entry, what the kernel did.\n"
    "  --kernel-budget N   instructions the kernel may run after its entry (default " +
    std::to_string(default_kernel_budget) + ")\n"
    "  --budget N          instructions the whole run may take (default " + std::to_string(default_budget) + ")\n"
    "  --stop-at-kernel    end the run when the kernel is entered\n"
    "  --report PATH       write the trace as JSON (checked before the run)\n"
    "  --report-every-cache-op  list every cache operation in the report, not their runs\n"
    "  --loader-elf PATH   the loader's inner link, for detail: main routine entry, end of code\n"
    "  --code-size N       bytes of loader code from the blob's start (default: from\n"
    "                      --loader-elf, else 16K)\n"
    "  --main ADDR         link address of the main routine (default: from --loader-elf)\n"
    "  --place ADDR|link   place the image at ADDR (word-aligned kseg0) or the link address\n"
    "  --a0 V .. --a3 V    argument registers at entry (default 0x11111111 .. 0x44444444)\n"
    "  --status V          CP0 Status at entry (default: the CPU's reset value)\n"
    "  --ram-size N        RAM in bytes, K/M suffix allowed (default 64M)\n"
    "  --lsr-clear         the UART never reports its transmitter empty\n"
    "exit status, the loader's outcome whatever the kernel did:\n"
    "  0 kernel entered\n"
    "  1 loader halted in an endless loop after none of its failure messages\n"
    "  2 budget exhausted before kernel entry\n"
    "  3 fault before kernel entry\n"
    "  4 usage or file error: nothing was run\n"
    "  5 loader halted: \"Incorrect LZMA stream properties!\"\n"
    "  6 loader halted: \"failed, data error!\"\n"
    "  7 loader hung: \"fatal error in lp_Print!\"\n";

namespace {

// Base 0 lets the prefix choose the radix: 0x10 is 16 and 010 is 8. The limit applies to the
// scaled result, not to the digits as typed.
uint64_t parse_number(const std::string& option, const std::string& text, uint64_t limit, bool sizes) {
    if (text.empty() || text[0] == '-') throw usage_error(option + " needs a non-negative number, not '" + text + "'");
    // strtoull sets errno on overflow but does not clear it on success, so a stale value would
    // reject a good number.
    errno = 0;
    char* end = nullptr;
    uint64_t v = std::strtoull(text.c_str(), &end, 0);
    uint64_t scale = 1;
    // A suffix counts only as the last character: 64MB leaves end at the M and is refused below.
    if (sizes && *end && !end[1]) {
        if (*end == 'k' || *end == 'K') scale = 1u << 10, end++;
        else if (*end == 'm' || *end == 'M') scale = 1u << 20, end++;
    }
    // Dividing the limit keeps the later product from overflowing. With a 32-bit limit and M, the
    // quotient is 4095, so 4095M passes and 4096M is refused.
    if (errno != 0 || *end != 0 || v > limit / scale)
        throw usage_error(option + ": '" + text + "' is not a number up to " + std::to_string(limit));
    return v * scale;
}

// The limit makes the narrowing cast lossless. Suffixes are off unless asked for, so addresses and
// register values do not take them.
uint32_t parse_u32(const std::string& option, const std::string& text, bool sizes = false) {
    return uint32_t(parse_number(option, text, 0xFFFFFFFFu, sizes));
}

}  // namespace

cli_request parse_command_line(const std::vector<std::string>& args) {
    cli_request r;
    for (size_t i = 0; i < args.size(); i++) {
        const std::string& a = args[i];
        // Moves i past the value, so the loop does not see it as an option; a still refers to the
        // option's own name for messages. The next argument is taken even if it starts with a
        // dash.
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size()) throw usage_error(a + " needs a value");
            return args[++i];
        };
        // Help only sets a flag, so later arguments are still parsed and can still throw. Order
        // matters further down: the test for a leading dash must follow every known option, or it
        // would reject them.
        if (a == "-h" || a == "--help") r.help = true;
        else if (a == "--loader-elf") r.loader_elf_path = value();
        else if (a == "--code-size") r.options.code_size = parse_u32(a, value(), true);
        else if (a == "--main") r.options.main_address = parse_u32(a, value());
        else if (a == "--place") {
            // Kept in a reference because a second call to value() would consume another argument.
            const std::string& v = value();
            r.options.place_address = v == "link" ? layout::link_address : parse_u32(a, v);
        } else if (a.size() == 4 && a.compare(0, 3, "--a") == 0 && a[3] >= '0' && a[3] <= '3')
            r.options.args[a[3] - '0'] = parse_u32(a, value());
        else if (a == "--status") r.options.status = parse_u32(a, value());
        else if (a == "--ram-size") r.options.ram_size = parse_u32(a, value(), true);
        else if (a == "--lsr-clear") r.options.line_status_held_clear = true;
        else if (a == "--budget") r.options.budget = parse_number(a, value(), UINT64_MAX, false);
        else if (a == "--kernel-budget") r.options.kernel_budget = parse_number(a, value(), UINT64_MAX, false);
        else if (a == "--stop-at-kernel") r.options.stop_at_kernel_entry = true;
        else if (a == "--report-every-cache-op") r.report_every_cache_op = true;
        else if (a == "--report") r.report_path = value();
        else if (!a.empty() && a[0] == '-') throw usage_error("unknown option " + a);
        else if (r.image_path.empty()) r.image_path = a;
        else throw usage_error("more than one image: " + r.image_path + " and " + a);
    }
    if (r.image_path.empty() && !r.help) throw usage_error("no image given");
    return r;
}

}  // namespace sim
