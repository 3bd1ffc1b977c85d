// Host throughput of the decoder against liblzma's raw LZMA1 decoder on the same streams.
// Reports MB/s of output for each and, at the end, our throughput over liblzma's.
#include <benchmark/benchmark.h>
#include <lzma.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "decompress/lzma_decoder.h"
#include "tests/decoder/lzma_oracle.h"

namespace {

// One payload with its encoded form; both decoders are given this same data with the same lc, lp
// and pb, so their rates are comparable.
struct bench_stream {
    const char* name;
    uint32_t lc, lp, pb;
    bytes payload;
    bytes data;  // raw range-coded data, no end marker
};

bench_stream make(const char* name, bytes payload, uint32_t lc, uint32_t lp, uint32_t pb, uint32_t preset) {
    bench_stream s{name, lc, lp, pb, std::move(payload), {}};
    // Encodes from s.payload because the parameter was moved from on the line above.
    s.data = liblzma_encode_raw(s.payload, lc, lp, pb, preset);
    return s;
}

bytes first_4_mib_of_mips_code() {
    bytes code = read_file(mips_libc);
    bytes more = read_file(mips_libstdcxx);
    code.insert(code.end(), more.begin(), more.end());
    // Cuts the two joined libraries to exactly 4,194,304 bytes; shorter input would be filled up
    // with zeros.
    code.resize(4u << 20);
    return code;
}

std::vector<bench_stream>& streams() {
    // Built once, on the first call. main makes that call while registering, so the slow encoding
    // stays out of the timed loops, and references into the vector stay valid until exit.
    static std::vector<bench_stream> all = [] {
        std::vector<bench_stream> v;
        v.push_back(make("mips_code", first_4_mib_of_mips_code(), 1, 2, 2, 9 | LZMA_PRESET_EXTREME));
        v.push_back(make("text", text_payload(4u << 20, 5), 3, 0, 2, 6));
        return v;
    }();
    return all;
}

void tarnisk(benchmark::State& state, size_t which) {
    const bench_stream& s = streams()[which];
    // Output and workspace are allocated before the loop, so their cost is not timed.
    bytes out(s.payload.size());
    std::vector<uint32_t> workspace(lzma_workspace_counters(s.lc, s.lp));
    for (auto _ : state) {
        lzma_decode_job job = {s.lc, s.lp, s.pb, s.data.data(), s.data.data() + s.data.size(), out.data(),
                               static_cast<uint32_t>(s.payload.size()), static_cast<uint32_t>(out.size()),
                               workspace.data()};
        if (lzma_decode(job) != lzma_outcome::success) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(out.data());
    }
    // Compared once, after timing has stopped; this checks what the last iteration left in out.
    if (out != s.payload) state.SkipWithError("wrong output");
    // Counts decoded bytes, not compressed ones. The library turns this into the bytes_per_second
    // counter that ratio_reporter reads.
    state.SetBytesProcessed(state.iterations() * s.payload.size());
}

void liblzma(benchmark::State& state, size_t which) {
    const bench_stream& s = streams()[which];
    bytes out(s.payload.size());
    for (auto _ : state) {
        if (!liblzma_decode_raw(s.data.data(), s.data.size(), s.lc, s.lp, s.pb, s.payload.size(), out))
            state.SkipWithError("liblzma failed");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * s.payload.size());
}

// Keeps each benchmark's best throughput over its repetitions (the least disturbed by
// other load on the machine), so that the ratio can be printed after the table.
class ratio_reporter : public benchmark::ConsoleReporter {
public:
    // Keyed by registered name, such as "tarnisk/text"; main looks the rates up under the same
    // strings.
    std::map<std::string, double> bytes_per_second;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            auto it = r.counters.find("bytes_per_second");
            // Repetitions also produce mean, median and deviation rows; only real runs that carry
            // a rate may compete for the best.
            if (r.run_type != Run::RT_Iteration || it == r.counters.end()) continue;
            // A name seen for the first time starts at 0, so its first positive rate is taken.
            double& best = bytes_per_second[r.run_name.function_name];
            if (it->second > best) best = it->second;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::AddCustomContext("ratio", "best of the repetitions, tarnisk over liblzma");
    for (size_t i = 0; i < streams().size(); i++) {
        const std::string name = streams()[i].name;
        // The index i reaches the benchmark as which, so the name and the stream must come from
        // the same position.
        benchmark::RegisterBenchmark(("tarnisk/" + name).c_str(), tarnisk, i)->Unit(benchmark::kMillisecond)->Repetitions(5);
        benchmark::RegisterBenchmark(("liblzma/" + name).c_str(), liblzma, i)->Unit(benchmark::kMillisecond)->Repetitions(5);
    }
    ratio_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n%-12s %14s %14s %8s\n", "stream", "tarnisk MB/s", "liblzma MB/s", "ratio");
    for (const bench_stream& s : streams()) {
        // A benchmark that was filtered out or gave no rate reads as 0 here.
        double ours = reporter.bytes_per_second["tarnisk/" + std::string(s.name)] / 1e6;
        double theirs = reporter.bytes_per_second["liblzma/" + std::string(s.name)] / 1e6;
        // Drops the row unless both rates exist, which also avoids dividing by zero. Rates of 150
        // and 100 MB/s would print 1.50x.
        if (ours > 0 && theirs > 0)
            std::printf("%-12s %14.1f %14.1f %7.2fx\n", s.name, ours, theirs, ours / theirs);
    }
    benchmark::Shutdown();
    return 0;
}
