/*
 * Turns a finished run into text: a JSON object for scripts and a single line for people. The JSON
 * is appended piece by piece to one string by a small chaining writer that knows nothing about
 * nesting, so the code that calls it supplies the braces, brackets and commas. Nothing here
 * changes the run. The file writer builds the whole text first and only then opens the file.
 */
#include "sim/report.h"

#include <charconv>
#include <cstdio>

#include "sim/board.h"

namespace sim {
namespace {

// Appends to a string it does not own, which must outlive it. Each call returns the writer itself,
// so a chain emits its parts from left to right.
class json_out {
public:
    explicit json_out(std::string& s) : s_(s) {}
    json_out& raw(const char* t) { s_ += t; return *this; }
    json_out& num(uint64_t v) {
        // The largest uint64_t has 20 digits, so the conversion always fits and its error code
        // needs no check.
        char buf[24];
        s_.append(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
        return *this;
    }
    // Keys are not escaped, so pass only plain literals without quotes or backslashes.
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

template <size_t n>
void words(json_out& j, const std::array<uint32_t, n>& a) {
    j.raw("[");
    // The comma goes before every element but the first, so {1, 2} gives [1,2].
    for (size_t i = 0; i < n; i++) (i ? j.raw(",") : j).num(a[i]);
    j.raw("]");
}

std::string hex(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", v);
    return text;
}

}  // namespace

std::string report_json(const run_result& r) {
    std::string s;
    // Only an estimate to avoid repeated growth on long traces; a longer report still fits, at the
    // cost of a reallocation.
    s.reserve(256 + r.console.size() * 2 + r.uart.size() * 80 + r.cp0_writes.size() * 64 +
              r.cache_ops.size() * 40 + r.syncs.size() * 32);
    json_out j(s);
    j.raw("{").key("outcome").str(outcome_name(r.outcome));
    j.raw(",").key("end").str(run_end_name(r.end));
    j.raw(",").key("instructions").num(r.instructions);
    j.raw(",").key("final_pc").num(r.final_pc);
    j.raw(",").key("console").str(r.console);
    // The four optional records always have their key, with null when the event did not happen, so
    // scripts can look them up unconditionally.
    j.raw(",\n").key("main_entry");
    if (const auto& e = r.main_entry) {
        j.raw("{").key("count").num(e->count).raw(",").key("sp").num(e->sp).raw(",").key("ra").num(e->ra);
        j.raw(",").key("status").num(e->status).raw(",").key("args");
        words(j, e->args);
        j.raw(",").key("loader_vars");
        words(j, e->loader_vars);
        j.raw("}");
    } else {
        j.raw("null");
    }
    j.raw(",\n").key("kernel_entry");
    if (const auto& e = r.kernel_entry) {
        j.raw("{").key("count").num(e->count).raw(",").key("sp").num(e->sp);
        j.raw(",").key("status").num(e->status).raw(",").key("args");
        words(j, e->args);
        j.raw("}");
    } else {
        j.raw("null");
    }
    j.raw(",\n").key("halt");
    if (r.halt) j.raw("{").key("pc").num(r.halt->pc).raw(",").key("count").num(r.halt->count).raw("}");
    else j.raw("null");
    j.raw(",\n").key("fault");
    if (const auto& f = r.fault) {
        j.raw("{").key("kind").str(f->kind).raw(",").key("pc").num(f->pc);
        j.raw(",").key("address").num(f->address).raw(",").key("count").num(f->count).raw("}");
    } else {
        j.raw("null");
    }
    // Unlike those records, this key is left out altogether when the slow count was not taken.
    if (r.reference_instructions) j.raw(",\n").key("reference_instructions").num(*r.reference_instructions);

    j.raw(",\n").key("uart").raw("[");
    for (size_t i = 0; i < r.uart.size(); i++) {
        const uart_access& a = r.uart[i];
        j.raw(i ? ",\n{" : "\n{").key("kind").str(a.kind == uart_access::read ? "read" : "write");
        j.raw(",").key("offset").num(a.offset).raw(",").key("width").num(a.width);
        j.raw(",").key("value").num(a.value).raw(",").key("pc").num(a.pc).raw(",").key("count").num(a.count);
        j.raw("}");
    }
    j.raw("],\n").key("cp0_writes").raw("[");
    for (size_t i = 0; i < r.cp0_writes.size(); i++) {
        const cp0_write& w = r.cp0_writes[i];
        j.raw(i ? ",\n{" : "\n{").key("reg").num(w.reg).raw(",").key("sel").num(w.sel);
        j.raw(",").key("value").num(w.value).raw(",").key("pc").num(w.pc).raw(",").key("count").num(w.count);
        j.raw("}");
    }
    j.raw("],\n").key("syncs").raw("[");
    for (size_t i = 0; i < r.syncs.size(); i++)
        j.raw(i ? ",{" : "{").key("pc").num(r.syncs[i].pc).raw(",").key("count").num(r.syncs[i].count).raw("}");
    // Names the columns once; the order must match the num() calls in the rows below.
    j.raw("],\n").key("cache_op_fields").raw("[\"op\",\"address\",\"pc\",\"count\"],\n");
    j.key("cache_ops").raw("[");
    for (size_t i = 0; i < r.cache_ops.size(); i++) {
        const cache_op& c = r.cache_ops[i];
        j.raw(i ? ",\n[" : "\n[").num(c.op).raw(",").num(c.address).raw(",").num(c.pc).raw(",").num(c.count);
        j.raw("]");
    }
    j.raw("]}\n");
    return s;
}

void write_report(const run_result& r, const std::string& path) {
    const std::string text = report_json(r);
    // Binary mode keeps the newlines as they are on every platform.
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) throw image_error("cannot create " + path);
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // fclose comes first in the condition so that the file is closed even after a short write. It
    // can also fail by itself, when the last buffered bytes cannot be written.
    if (std::fclose(f) != 0 || !ok) throw image_error("cannot write " + path);
}

std::string summary_line(const run_result& r) {
    std::string s = std::string(outcome_name(r.outcome)) + ": " + std::to_string(r.instructions) + " instructions";
    if (r.kernel_entry) s += ", kernel entered after " + std::to_string(r.kernel_entry->count);
    if (r.halt) s += ", halt at pc " + hex(r.halt->pc);
    if (r.fault)
        s += ", fault (" + r.fault->kind + ") at pc " + hex(r.fault->pc) + ", address " + hex(r.fault->address);
    // Tests how the run ended, not its outcome: a run that entered the kernel can still use up its
    // budget afterwards.
    if (r.end == run_end::budget) s += ", budget exhausted at pc " + hex(r.final_pc);
    if (r.end == run_end::kernel_entry_stop) s += ", stopped at kernel entry";
    return s;
}

}  // namespace sim
