// A small JSON text builder for the run report: numbers, keys, escaped strings.
#pragma once

#include <charconv>
#include <cstdint>
#include <string>

namespace sim {

class json_out {
public:
    explicit json_out(std::string& s) : s_(s) {}
    json_out& raw(const char* t) { s_ += t; return *this; }
    json_out& num(uint64_t v) {
        char buf[24];
        s_.append(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
        return *this;
    }
    json_out& key(const char* k) { s_ += '"'; s_ += k; s_ += "\":"; return *this; }
    // Bytes are taken as Latin-1, so any console output stays valid UTF-8 JSON.
    json_out& str(const std::string& t) {
        static const char digits[] = "0123456789abcdef";
        s_ += '"';
        for (unsigned char c : t) {
            if (c == '"' || c == '\\') { s_ += '\\'; s_ += char(c); }
            else if (c == '\n') s_ += "\\n";
            else if (c == '\r') s_ += "\\r";
            else if (c == '\t') s_ += "\\t";
            else if (c < 0x20 || c >= 0x7F) { s_ += "\\u00"; s_ += digits[c >> 4]; s_ += digits[c & 15]; }
            else s_ += char(c);
        }
        s_ += '"';
        return *this;
    }

private:
    std::string& s_;
};

}  // namespace sim
