// XZ Utils' LZMA1 test files (tests/decoder/xz_files/) and how each ends under the loader's
// rules, for every decoder the tests hold against them. The loader accepts an early end
// marker and stops at the declared size, so some of xz's "bad" files decode here.
#pragma once

struct xz_file_case {
    const char* file;
    bool decodes;      // success, or a data error
    const char* text;  // the bytes written, up to the error if there is one
};

inline constexpr xz_file_case xz_file_cases[] = {
    {"good-known_size-without_eopm.lzma", true, "Hello\nWorld!\n"},
    {"good-known_size-with_eopm.lzma", true, "Hello\nWorld!\n"},
    {"good-unknown_size-with_eopm.lzma", true, "Hello\nWorld!\n"},
    {"bad-unknown_size-without_eopm.lzma", false, "Hello\nWorld!\n"},
    {"bad-too_big_size-with_eopm.lzma", true, "Hello\nWorld!\n"},
    {"bad-too_small_size-without_eopm-1.lzma", true, "Hello\nWorld!"},
    {"bad-too_small_size-without_eopm-2.lzma", true, "Hel"},
    {"bad-too_small_size-without_eopm-3.lzma", true, "Hello\nYel"},  // its text is "Hello\nYellow\nWorld!\n"
};
