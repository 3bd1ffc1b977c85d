// The print engine, through console_print: the bytes that reach the UART and the
// console_write calls that carry them.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "console/console.h"
#include "tests/console/write_spy.h"
#include "tests/fakes/fakes.h"

using namespace std::string_literals;

namespace {

// These 24 characters are the final count of 24 in every halting case.
const std::string fatal = "fatal error in lp_Print!";

// One argument of console_print: a 32-bit word, or (for %s) the address of a string.
struct arg {
    // Only integral types convert implicitly, so a case can list plain numbers and characters,
    // while a string has to go through text(). Negative values keep their bit pattern: -12 becomes
    // 0xFFFFFFF4.
    template <typename T, typename = std::enable_if_t<std::is_integral_v<T>>>
    arg(T v) : word(static_cast<uint32_t>(v)) {}
    bool is_text = false;
    uint32_t word = 0;
    const char* text = nullptr;
};
// The pointer is kept, not the characters, so the string must outlive the check. Null is allowed
// and serves the null-address cases.
arg text(const char* s) {
    arg a(0);
    a.is_text = true;
    a.text = s;
    return a;
}

// The counts follow the engine's order of writes: the literal run before each directive, the
// directive's field, the literal run after the last one, then the closing NUL. Empty runs are
// written too, so "%d" with 42 gives {0, 2, 0, 1}.
struct print_case {
    std::string fmt;
    std::vector<arg> args;
    std::string sent;             // every byte the UART received, CRs included
    std::vector<int32_t> counts;  // the count of each console_write call, in order
    bool halts = false;
};

// Passes each argument with its own type: words as uint32_t, strings as pointers.
template <typename... Done>
void print_with(const char* fmt, const std::vector<arg>& args, size_t next, Done... done) {
    // The types of a call's arguments are fixed at compile time, but the cases hold a run-time
    // vector. Each level of recursion therefore moves one entry into the pack, and the call is
    // made once the vector is used up.
    if (next == args.size()) {
        console_print(fmt, done...);
        return;
    }
    // The bound has to be checked at compile time: both calls below are instantiated whichever one
    // runs, so without it the templates would nest without end. Four arguments still print,
    // because the test above returns first; a fifth fails.
    if constexpr (sizeof...(Done) < 4) {
        if (args[next].is_text)
            print_with(fmt, args, next + 1, done..., args[next].text);
        else
            print_with(fmt, args, next + 1, done..., args[next].word);
    } else {
        FAIL() << "too many arguments in a row";
    }
}

void check(const print_case& c) {
    SCOPED_TRACE("format " + testing::PrintToString(c.fmt));
    // The UART record and the spy's list are shared by all cases, so both are emptied first;
    // otherwise the counts of earlier cases would be added to this one's.
    fake::reset();
    spy::writes.clear();
    bool halted = false;
    try {
        print_with(c.fmt.c_str(), c.args, 0);
    } catch (const fake::halted&) {
        // What was recorded before the halt is still there, so the comparisons below apply to
        // halting cases as well.
        halted = true;
    }
    EXPECT_EQ(halted, c.halts);
    EXPECT_EQ(fake::uart.console(), c.sent);

    std::vector<int32_t> counts;
    for (const auto& w : spy::writes) {
        EXPECT_EQ(w.context, 0u);
        counts.push_back(w.count);
    }
    EXPECT_EQ(counts, c.counts);
    // A halting case ends with the error message and has no closing write, so it is left out here.
    if (!spy::writes.empty() && !c.halts) {
        // The closing write: one NUL, which sends nothing.
        EXPECT_EQ(spy::writes.back().count, 1);
        EXPECT_EQ(spy::writes.back().run[0], '\0');
    }
}

void check_all(const std::vector<print_case>& cases) {
    for (const auto& c : cases) check(c);
}

std::string spaces(size_t n) { return std::string(n, ' '); }
// The letter is neither a percent sign nor a line feed, so as a format it is one literal run, and
// the bytes sent equal the count.
std::string letters(size_t n) { return std::string(n, 'k'); }

TEST(lp_Print, literal_text_and_formats_that_end_inside_a_directive) {
    // In {3, 0, 1} the 3 is "abc", the 0 is the empty run left after the abandoned directive, and
    // the 1 is the closing NUL. The last case goes through every optional part before the format
    // ends.
    check_all({
        {"", {}, "", {0, 1}},
        {"hello", {}, "hello", {5, 1}},
        {"a\nb", {}, "a\n\rb", {3, 1}},
        {"no line end", {}, "no line end", {11, 1}},
        // the unfinished directive sends nothing and takes nothing
        {"abc%", {}, "abc", {3, 0, 1}},
        {"abc%l", {}, "abc", {3, 0, 1}},
        {"abc%-", {}, "abc", {3, 0, 1}},
        {"abc%0", {}, "abc", {3, 0, 1}},
        {"abc%5", {}, "abc", {3, 0, 1}},
        {"abc%.", {}, "abc", {3, 0, 1}},
        {"abc%.5", {}, "abc", {3, 0, 1}},
        {"abc%l-012.34", {}, "abc", {3, 0, 1}},
    });
}

TEST(lp_Print, characters_outside_the_conversion_table_print_themselves_and_take_no_argument) {
    // A following %d shows that no argument was used up: in "%q%d" the 7 is still there for it. A
    // width has no effect either, so "%5%" sends one character and not five.
    check_all({
        {"%%", {}, "%", {0, 1, 0, 1}},
        {"100%% done", {}, "100% done", {3, 1, 5, 1}},
        {"%5%", {}, "%", {0, 1, 0, 1}},
        {"%-08.3%", {}, "%", {0, 1, 0, 1}},
        {"%q%d", {7}, "q7", {0, 1, 0, 1, 0, 1}},
        {"%257q", {}, "q", {0, 1, 0, 1}},  // no limit applies to it
        {"%i%p%B%S%d", {9}, "ipBS9", {0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1}},
        {"%\n", {}, "\n\r", {0, 1, 0, 1}},
    });
}

TEST(lp_Print, directive_parts_are_read_once_each_in_their_order) {
    // A part out of place becomes the conversion character and prints itself, and the rest is
    // literal text. In "%08lx %d" the flag and width are read, "l" is printed, "x " follows as a
    // run of two, and 18 goes to %d.
    check_all({
        // "l" only directly after "%"
        {"%lx", {0xBE}, "be", {0, 2, 0, 1}},
        {"%ld", {-12}, "-12", {0, 3, 0, 1}},
        {"%l-5d", {42}, "42   ", {0, 5, 0, 1}},
        {"%08lx %d", {18}, "lx 18", {0, 1, 2, 2, 0, 1}},
        {"%lld", {}, "ld", {0, 1, 1, 1}},
        {"%-l5d%d", {4}, "l5d4", {0, 1, 2, 1, 0, 1}},
        // "-" before "0", each at most once
        {"%-05d", {42}, "42   ", {0, 5, 0, 1}},
        {"%0-5d%d", {3}, "-5d3", {0, 1, 2, 1, 0, 1}},
        {"%--5d", {}, "-5d", {0, 1, 2, 1}},
        {"%5-d", {}, "-d", {0, 1, 1, 1}},
        // one "0" flag; a second one starts the width
        {"%00x", {5}, "5", {0, 1, 0, 1}},
        {"%005x", {5}, "00005", {0, 5, 0, 1}},
        // the precision is consumed and ignored
        {"%5.x", {5}, "    5", {0, 5, 0, 1}},
        {"%5.2d", {42}, "   42", {0, 5, 0, 1}},
        {"%.5d", {42}, "42", {0, 2, 0, 1}},
        {"%.d", {42}, "42", {0, 2, 0, 1}},
        {"%5..d", {}, ".d", {0, 1, 1, 1}},
        // the width wraps at 32 bits and is compared as signed
        {"%2147483648d", {42}, "42", {0, 2, 0, 1}},
        {"%4294967295x", {0xab}, "ab", {0, 2, 0, 1}},
        {"%4294967301d", {42}, "   42", {0, 5, 0, 1}},  // 2^32 + 5
    });
}

TEST(lp_Print, numeric_conversions) {
    // The conversion decides the sign, not the argument: 0xFFFFFFFF is -1 under %d and 4294967295
    // under %u. With both flags, "-" wins over "0", so "%-05x" fills with spaces on the right. The
    // 256-wide cases are the widest fields accepted.
    check_all({
        {"%d", {0x80000000u}, "-2147483648", {0, 11, 0, 1}},
        {"%d", {0xFFFFFFFFu}, "-1", {0, 2, 0, 1}},
        {"%D", {-7}, "-7", {0, 2, 0, 1}},
        {"%d", {0}, "0", {0, 1, 0, 1}},
        {"%d", {2147483647}, "2147483647", {0, 10, 0, 1}},
        {"%u", {0xFFFFFFFFu}, "4294967295", {0, 10, 0, 1}},
        {"%U", {-42}, "4294967254", {0, 10, 0, 1}},
        {"%x", {0xFFFFFFFFu}, "ffffffff", {0, 8, 0, 1}},
        {"%X", {0xBEEF}, "BEEF", {0, 4, 0, 1}},
        {"%08X", {0xAB}, "000000AB", {0, 8, 0, 1}},
        {"%08x", {0x80060000u}, "80060000", {0, 8, 0, 1}},
        {"%o", {8}, "10", {0, 2, 0, 1}},
        {"%O", {64}, "100", {0, 3, 0, 1}},
        {"%o", {0xFFFFFFFFu}, "37777777777", {0, 11, 0, 1}},
        {"%b", {5}, "101", {0, 3, 0, 1}},
        {"%b", {0xFFFFFFFFu}, std::string(32, '1'), {0, 32, 0, 1}},
        {"%05d", {-42}, "-0042", {0, 5, 0, 1}},
        {"%5d", {-42}, "  -42", {0, 5, 0, 1}},
        {"%-5d", {-42}, "-42  ", {0, 5, 0, 1}},
        {"%-05x", {0x2a}, "2a   ", {0, 5, 0, 1}},
        {"%256d", {42}, spaces(254) + "42", {0, 256, 0, 1}},
        {"%-256x", {1}, "1" + spaces(255), {0, 256, 0, 1}},
        {"%0256u", {7}, std::string(255, '0') + "7", {0, 256, 0, 1}},
    });
}

TEST(lp_Print, character_conversion) {
    // Fill is always spaces, even with the "0" flag. A lone NUL still makes a write with count 1,
    // although no byte reaches the UART; with width 2 the run is two long, so the NUL is sent
    // along with the space.
    check_all({
        {"%c", {0x41}, "A", {0, 1, 0, 1}},
        {"%c", {0x141}, "A", {0, 1, 0, 1}},  // only the low 8 bits
        {"%c", {0xE9}, "\xE9", {0, 1, 0, 1}},
        {"%3c", {0x41}, "  A", {0, 3, 0, 1}},
        {"%-3c", {0x41}, "A  ", {0, 3, 0, 1}},
        {"%03c", {0x41}, "  A", {0, 3, 0, 1}},
        {"%c", {'\n'}, "\n\r", {0, 1, 0, 1}},
        // NUL alone is the closing write's case and sends nothing; in a wider field it goes out
        {"%c", {0}, "", {0, 1, 0, 1}},
        {"%2c", {0}, " \0"s, {0, 2, 0, 1}},
        {"%-2c", {0}, "\0 "s, {0, 2, 0, 1}},
        {"%256c", {'x'}, spaces(255) + "x", {0, 256, 0, 1}},
        {"%-256c", {'x'}, "x" + spaces(255), {0, 256, 0, 1}},
        // a width negative as a signed number adds no fill, as for numbers and strings
        {"%2147483648c", {'A'}, "A", {0, 1, 0, 1}},
        {"%-4294967295c", {'A'}, "A", {0, 1, 0, 1}},
        {"%4294967298c", {'A'}, " A", {0, 2, 0, 1}},  // 2^32 + 2
    });
}

TEST(lp_Print, string_conversion) {
    // This is the longest string accepted; one more character is refused in the test of the limits
    // below.
    static const std::string s256 = letters(256);
    // The width only ever adds fill: seven characters in a width of 5 all go out, and a precision
    // of 1 does not shorten "abc". An empty string still makes its own write, with count 0, or
    // with the width as count when there is fill.
    check_all({
        {"%s", {text("hello")}, "hello", {0, 5, 0, 1}},
        {"%-5s", {text("ab")}, "ab   ", {0, 5, 0, 1}},
        {"%5s", {text("ab")}, "   ab", {0, 5, 0, 1}},
        {"%5s", {text("abcdefg")}, "abcdefg", {0, 7, 0, 1}},  // never cut
        {"%05s", {text("ab")}, "   ab", {0, 5, 0, 1}},
        {"%.1s", {text("abc")}, "abc", {0, 3, 0, 1}},
        {"%s", {text("")}, "", {0, 0, 0, 1}},
        {"%3s", {text("")}, "   ", {0, 3, 0, 1}},
        {"%s", {text("a\nb")}, "a\n\rb", {0, 3, 0, 1}},
        {"%256s", {text("ab")}, spaces(254) + "ab", {0, 256, 0, 1}},
        {"%s", {text(s256.c_str())}, s256, {0, 256, 0, 1}},
        {"%2147483648s", {text("ab")}, "ab", {0, 2, 0, 1}},
        {"%4294967295s", {text("ab")}, "ab", {0, 2, 0, 1}},
        // a null address reads as an empty string: only the fill is sent
        {"%s", {text(nullptr)}, "", {0, 0, 0, 1}},
        {"%-4s|", {text(nullptr)}, "    |", {0, 4, 1, 1}},
    });
}

TEST(lp_Print, arguments_are_taken_in_order_one_word_per_converting_directive) {
    // Literal text between directives has its own write. In the first case the counts are an empty
    // run, "1", a space, "two", a space, "3", a space, "ff", an empty run and the closing NUL. In
    // the second, "q" and "%" take nothing, so "s" and 6 go to %s and %u.
    check_all({
        {"%d %s %c %x", {1, text("two"), '3', 0xff}, "1 two 3 ff", {0, 1, 1, 3, 1, 1, 1, 2, 0, 1}},
        {"%q%s%%%u", {text("s"), 6}, "qs%6", {0, 1, 0, 1, 0, 1, 0, 1, 0, 1}},
        {"[%5d|%-5d]\n", {1, 2}, "[    1|2    ]\n\r", {1, 5, 1, 5, 2, 1}},
    });
}

TEST(lp_Print, runs_and_fields_over_256_characters_are_refused_before_anything_of_them_is_sent) {
    static const std::string s257 = letters(257);
    static const std::string s4000 = letters(4000);
    // The limit holds for each run or field and not for the whole output, so "1" followed by 256
    // letters passes. A refused piece is dropped whole: in the "xy%d" case the 2 and 1 are "xy"
    // and "5", and 24 is the message in place of the 257 letters.
    check_all({
        {letters(256), {}, letters(256), {256, 1}},
        {"%d" + letters(256), {1}, "1" + letters(256), {0, 1, 256, 1}},
        {letters(257), {}, fatal, {24}, true},
        {"xy%d" + letters(257), {5}, "xy5" + fatal, {2, 1, 24}, true},
        {"%257c", {'A'}, fatal, {0, 24}, true},
        {"%257s", {text("ab")}, fatal, {0, 24}, true},
        {"%-257u", {1}, fatal, {0, 24}, true},
        {"%0257x", {1}, fatal, {0, 24}, true},
        {"%257d", {-1}, fatal, {0, 24}, true},
        {"%257b", {0}, fatal, {0, 24}, true},
        {"%4294967553d", {1}, fatal, {0, 24}, true},  // 2^32 + 257
        {"%s", {text(s257.c_str())}, fatal, {0, 24}, true},
        {"%s", {text(s4000.c_str())}, fatal, {0, 24}, true},
        // what went out before the refusal stays; nothing after it is processed
        {"ok %257s%d", {text("ab"), 3}, "ok " + fatal, {3, 24}, true},
    });
}

TEST(lp_Print, literal_text_is_written_straight_from_the_format) {
    // A local array gives the format a known address that stays valid while the recorded pointers
    // are compared.
    const char fmt[] = "ab%qcd";
    fake::reset();
    spy::writes.clear();
    console_print(fmt);
    ASSERT_EQ(spy::writes.size(), 4u);
    // These compare addresses and not text, so a copy with the same characters would fail. "q" is
    // at offset 3 and "cd" starts at offset 4; the percent sign at offset 2 is never written, and
    // the fourth write is the closing NUL.
    EXPECT_EQ(spy::writes[0].run, fmt);
    EXPECT_EQ(spy::writes[1].run, fmt + 3);  // the conversion character itself
    EXPECT_EQ(spy::writes[2].run, fmt + 4);
    EXPECT_EQ(fake::uart.console(), "abqcd");
}

}  // namespace
