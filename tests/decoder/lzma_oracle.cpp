/*
 * Wraps liblzma so that tests can encode a payload, or decode one for comparison, in a single
 * call, and builds the payloads. Both encoders set up options, open a stream and share run(),
 * which feeds all input at once and closes the stream when done. The encoders throw on failure,
 * whereas the decoder returns false. The generated payloads depend on size and seed alone, so a
 * failing case can be repeated.
 */
#include "tests/decoder/lzma_oracle.h"

#include <lzma.h>

#include <cstdio>
#include <stdexcept>

namespace {

lzma_options_lzma options_for(uint32_t lc, uint32_t lp, uint32_t pb, uint32_t preset) {
    lzma_options_lzma options{};
    // lzma_lzma_preset returns true on failure; it fills in lc, lp and pb as well, so the caller's
    // values have to be set after it.
    if (lzma_lzma_preset(&options, preset)) throw std::runtime_error("bad preset");
    options.lc = lc;
    options.lp = lp;
    options.pb = pb;
    return options;
}

bytes run(lzma_stream& stream, const bytes& input) {
    // Room for data that does not shrink: 1000 input bytes get 1000 + 500 + 4096 = 5596. A full
    // buffer ends in the throw below, not in a second call.
    bytes output(input.size() + input.size() / 2 + 4096);
    stream.next_in = input.data();
    stream.avail_in = input.size();
    stream.next_out = output.data();
    stream.avail_out = output.size();
    lzma_ret ret = lzma_code(&stream, LZMA_FINISH);
    if (ret != LZMA_STREAM_END) throw std::runtime_error("liblzma encoder failed");
    output.resize(stream.total_out);
    lzma_end(&stream);
    return output;
}

}  // namespace

bytes liblzma_encode_raw(const bytes& input, uint32_t lc, uint32_t lp, uint32_t pb, uint32_t preset) {
    lzma_options_lzma options = options_for(lc, lp, pb, preset);
    options.ext_flags = 0;  // no end marker
    // liblzma reads filters up to the LZMA_VLI_UNKNOWN entry, so it must come last.
    lzma_filter filters[] = {{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    lzma_stream stream = LZMA_STREAM_INIT;
    if (lzma_raw_encoder(&stream, filters) != LZMA_OK) throw std::runtime_error("lzma_raw_encoder");
    return run(stream, input);
}

bytes liblzma_encode_alone(const bytes& input, uint32_t lc, uint32_t lp, uint32_t pb, uint32_t preset) {
    lzma_options_lzma options = options_for(lc, lp, pb, preset);
    lzma_stream stream = LZMA_STREAM_INIT;
    if (lzma_alone_encoder(&stream, &options) != LZMA_OK) throw std::runtime_error("lzma_alone_encoder");
    return run(stream, input);
}

bool liblzma_decode_raw(const uint8_t* data, size_t data_size, uint32_t lc, uint32_t lp, uint32_t pb,
                        uint64_t size, bytes& output) {
    lzma_options_lzma options{};
    options.dict_size = 1u << 26;  // the output is the whole history
    options.lc = lc;
    options.lp = lp;
    options.pb = pb;
    lzma_set_ext_size(options, size);
    lzma_filter filters[] = {{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    lzma_stream stream = LZMA_STREAM_INIT;
    if (lzma_raw_decoder(&stream, filters) != LZMA_OK) return false;
    output.assign(size, 0);
    stream.next_in = data;
    stream.avail_in = data_size;
    stream.next_out = output.data();
    stream.avail_out = output.size();
    lzma_ret ret = lzma_code(&stream, LZMA_FINISH);
    bool ok = ret == LZMA_STREAM_END && stream.total_out == size;
    lzma_end(&stream);
    return ok;
}

bytes text_payload(size_t size, uint32_t seed) {
    static const char* const words[] = {
        "the ", "kernel ", "loader ", "decodes ", "a ", "stream ", "into ", "memory ", "and ",
        "jumps ", "to ", "its ", "entry ", "point", ", ", ". ", "\n", "with ", "every ", "byte ",
        "of ", "output ", "written ", "once ", "0x80060000 ", "board ", "serial ", "port "};
    bytes text;
    text.reserve(size);
    uint32_t x = seed * 2654435761u + 1;
    while (text.size() < size) {
        x = x * 1103515245u + 12345u;
        // The upper bits pick the word, as the low bits of this kind of generator repeat after
        // short periods.
        const char* w = words[(x >> 16) % (sizeof words / sizeof words[0])];
        while (*w && text.size() < size) text.push_back(static_cast<uint8_t>(*w++));
    }
    return text;
}

bytes random_payload(size_t size, uint32_t seed) {
    bytes data(size);
    // The added 7 gives seed 0 a nonzero state; from zero the xorshift steps would yield zeros for
    // ever.
    uint64_t x = seed * 0x9E3779B97F4A7C15ull + 7;
    for (auto& b : data) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        b = static_cast<uint8_t>(x >> 24);
    }
    return data;
}

bytes read_file(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) throw std::runtime_error("cannot open " + path);
    bytes data;
    uint8_t buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) data.insert(data.end(), buffer, buffer + n);
    std::fclose(f);
    return data;
}

bytes mips_payload(const char* library, size_t offset, size_t size) {
    bytes all = read_file(library);
    // offset is clamped first so that the subtraction cannot wrap. A slice may come out short: 100
    // bytes with offset 90 and size 20 give 10.
    if (offset > all.size()) offset = all.size();
    if (size > all.size() - offset) size = all.size() - offset;
    return bytes(all.begin() + offset, all.begin() + offset + size);
}
