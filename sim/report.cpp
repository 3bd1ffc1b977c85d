/*
 * Turns a finished run_result into one JSON object, appended piece by piece to a single string
 * through a json_out. The section writers share the punctuation between them: write_entries and
 * write_ending open with the comma that parts them from what came before, while write_events also
 * closes with one, which write_cache_ops needs in order to follow it. Moving or adding a section
 * therefore means checking the commas on both sides. Entry, halt and fault records that are absent
 * become null. Cache operations are folded into runs unless the caller asks for every one.
 */
#include "sim/report.h"

#include <map>
#include <utility>
#include <vector>

#include "boot/layout.h"
#include "image/hex.h"
#include "sim/json_out.h"

namespace sim {
namespace {

// Returns j so that calls can be nested: the argument is evaluated first, so
// address(j.raw("{").key("pc"), v).raw(",") writes the brace, the key, the value and then the
// comma.
json_out& address(json_out& j, uint32_t v) { return j.str(hex32(v)); }

template <size_t n>
void words(json_out& j, const std::array<uint32_t, n>& a) {
    j.raw("[");
    // The comma goes before each element but the first, so none trails; the other arrays here do
    // the same.
    for (size_t i = 0; i < n; i++) address(i ? j.raw(",") : j, a[i]);
    j.raw("]");
}

// One cache instruction applied line after line: the same op at the same pc, each address
// one line above the one before.
struct cache_op_run {
    uint8_t op;
    // Both ends are inclusive: first and last are the addresses of the first and last line, equal
    // in a run of one.
    uint32_t pc, first, last;
    uint64_t lines, first_count, last_count;
};

// Matches each operation with the latest run of its own op and pc, not with the operation just
// before it. A loop that issues op 0x15 and then op 0x10 on every line thus gives two long runs:
// 0x15 at A, 0x10 at A, 0x15 at A+line, 0x10 at A+line become two runs of two lines. Runs come out
// in the order in which they began.
std::vector<cache_op_run> cache_op_runs(const std::vector<cache_op>& ops) {
    std::vector<cache_op_run> runs;
    std::map<std::pair<uint8_t, uint32_t>, size_t> latest;  // (op, pc) -> its latest run
    for (const cache_op& c : ops) {
        const auto key = std::make_pair(c.op, c.pc);
        const auto it = latest.find(key);
        // Only a step of exactly one line up extends a run. A repeated address, a gap or a step
        // down starts a new one, so a second pass over the same range is a run of its own.
        if (it != latest.end() && runs[it->second].last + layout::cache_line_size == c.address) {
            cache_op_run& r = runs[it->second];
            r.last = c.address;
            r.lines++;
            r.last_count = c.count;
            continue;
        }
        // Taken before the push_back, so it is the index of the run about to be added. An index
        // stays valid when the vector reallocates, where a pointer would not. Replacing the entry
        // closes the older run for good.
        latest[key] = runs.size();
        runs.push_back({c.op, c.pc, c.address, c.address, 1, c.count, c.count});
    }
    return runs;
}

// Opens without a comma, since write_events has just written one. The count is that of the
// operations, not of the runs, in both forms.
void write_cache_ops(json_out& j, const std::vector<cache_op>& ops, bool every_cache_op) {
    j.key("cache_op_count").num(ops.size()).raw(",\n");
    if (every_cache_op) {
        j.key("cache_op_fields").raw("[\"op\",\"address\",\"pc\",\"count\"],\n").key("cache_ops").raw("[");
        for (size_t i = 0; i < ops.size(); i++) {
            const cache_op& c = ops[i];
            // The columns must keep the order announced in cache_op_fields: op, address, pc,
            // count.
            address(j.raw(i ? ",\n[" : "\n[").num(c.op).raw(","), c.address).raw(",");
            address(j, c.pc).raw(",").num(c.count).raw("]");
        }
        j.raw("]");
        return;
    }
    j.key("cache_op_runs").raw("[");
    const std::vector<cache_op_run> runs = cache_op_runs(ops);
    for (size_t i = 0; i < runs.size(); i++) {
        const cache_op_run& r = runs[i];
        address(j.raw(i ? ",\n{" : "\n{").key("op").num(r.op).raw(",").key("pc"), r.pc).raw(",");
        address(j.key("first_address"), r.first).raw(",");
        address(j.key("last_address"), r.last).raw(",").key("lines").num(r.lines);
        j.raw(",").key("first_count").num(r.first_count).raw(",").key("last_count").num(r.last_count).raw("}");
    }
    j.raw("]");
}

// Both keys are written even when the run never got that far, with null as the value, so a script
// need not test whether they are there.
void write_entries(json_out& j, const run_result& r) {
    j.raw(",\n").key("main_entry");
    if (const auto& e = r.main_entry) {
        j.raw("{").key("count").num(e->count).raw(",");
        address(j.key("sp"), e->sp).raw(",");
        address(j.key("ra"), e->ra).raw(",");
        address(j.key("status"), e->status).raw(",").key("args");
        words(j, e->args);
        j.raw(",").key("loader_vars");
        words(j, e->loader_vars);
        j.raw("}");
    } else {
        j.raw("null");
    }
    j.raw(",\n").key("kernel_entry");
    if (const auto& e = r.kernel_entry) {
        j.raw("{").key("count").num(e->count).raw(",");
        address(j.key("sp"), e->sp).raw(",");
        address(j.key("status"), e->status).raw(",").key("args");
        words(j, e->args);
        j.raw("}");
    } else {
        j.raw("null");
    }
}

void write_ending(json_out& j, const run_result& r) {
    j.raw(",\n").key("halt");
    if (r.halt) address(j.raw("{").key("pc"), r.halt->pc).raw(",").key("count").num(r.halt->count).raw("}");
    else j.raw("null");
    j.raw(",\n").key("fault");
    if (const auto& f = r.fault) {
        address(j.raw("{").key("kind").str(f->kind).raw(",").key("pc"), f->pc).raw(",");
        address(j.key("address"), f->address).raw(",").key("count").num(f->count).raw("}");
    } else {
        j.raw("null");
    }
}

void write_events(json_out& j, const run_result& r) {
    j.raw(",\n").key("uart").raw("[");
    for (size_t i = 0; i < r.uart.size(); i++) {
        const uart_access& a = r.uart[i];
        j.raw(i ? ",\n{" : "\n{").key("kind").str(a.kind == uart_access::read ? "read" : "write");
        j.raw(",").key("offset").num(a.offset).raw(",").key("width").num(a.width).raw(",");
        address(j.key("value"), a.value).raw(",");
        address(j.key("pc"), a.pc).raw(",").key("count").num(a.count).raw("}");
    }
    j.raw("],\n").key("cp0_writes").raw("[");
    for (size_t i = 0; i < r.cp0_writes.size(); i++) {
        const cp0_write& w = r.cp0_writes[i];
        j.raw(i ? ",\n{" : "\n{").key("reg").num(w.reg).raw(",").key("sel").num(w.sel).raw(",");
        address(j.key("value"), w.value).raw(",");
        address(j.key("pc"), w.pc).raw(",").key("count").num(w.count).raw("}");
    }
    j.raw("],\n").key("syncs").raw("[");
    for (size_t i = 0; i < r.syncs.size(); i++)
        address(j.raw(i ? ",{" : "{").key("pc"), r.syncs[i].pc).raw(",").key("count").num(r.syncs[i].count).raw("}");
    j.raw("],\n");
}

}  // namespace

std::string report_json(const run_result& r, bool every_cache_op) {
    std::string s;
    // An estimate to spare reallocations, not a limit: the string still grows if it falls short. A
    // row such as [21,"0x80060000","0x80061220",1234567] with its comma and newline takes 40
    // characters, within the 48 allowed.
    const size_t cache_bytes = every_cache_op ? r.cache_ops.size() * 48 : 4096;
    s.reserve(512 + r.console.size() * 2 + r.uart.size() * 96 + r.cp0_writes.size() * 80 + r.syncs.size() * 40 +
              cache_bytes);
    json_out j(s);
    j.raw("{").key("outcome").str(outcome_name(r.outcome)).raw(",").key("loader_halt");
    if (r.loader_halt) j.str(halt_reason_name(*r.loader_halt));
    else j.raw("null");
    j.raw(",").key("end").str(run_end_name(r.end));
    j.raw(",").key("instructions").num(r.instructions).raw(",").key("kernel_instructions");
    // The entry's count is what had completed before the kernel's first instruction, so the
    // difference is the kernel's share: 1500 in all with entry at 1200 gives 300. Null means never
    // entered, as distinct from 0.
    if (r.kernel_entry) j.num(r.instructions - r.kernel_entry->count);
    else j.raw("null");
    address(j.raw(",").key("final_pc"), r.final_pc);
    j.raw(",").key("console").str(r.console);
    write_entries(j, r);
    write_ending(j, r);
    // Unlike the records above, this key is left out altogether when absent. The test is for
    // presence, so a count of 0 would still be written.
    if (r.reference_instructions) j.raw(",\n").key("reference_instructions").num(*r.reference_instructions);
    write_events(j, r);
    write_cache_ops(j, r.cache_ops, every_cache_op);
    j.raw("}\n");
    return s;
}

}  // namespace sim
