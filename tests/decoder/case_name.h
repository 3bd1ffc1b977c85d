// GoogleTest names for the rows of a table of cases, made from each row's own text:
// apostrophes go, every other run of characters outside [A-Za-z0-9] becomes one '_', and
// none leads or trails.
#pragma once

#include <cctype>
#include <string>

inline std::string case_name(const std::string& text) {
    std::string name;
    bool gap = false;
    for (unsigned char c : text) {
        if (std::isalnum(c)) {
            if (gap && !name.empty()) name += '_';
            name += static_cast<char>(c);
            gap = false;
        } else if (c != '\'') {
            gap = true;
        }
    }
    return name;
}
