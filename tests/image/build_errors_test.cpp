// What the build's tools refuse, naming the file or the argument and the reason, with no
// output left behind (not even one of an earlier run); and what they make of a kernel or a
// ready stream.

#include <lzma.h>

#include <string>
#include <vector>

#include "boot/layout.h"
#include "decompress/lzma_header.h"
#include "decompress/lzma_model.h"
#include "tests/decoder/lzma_oracle.h"
#include "tests/image/tool_run.h"

namespace {

using namespace tool_test;

// The tools and fixtures are named by macros that the build passes in, so these tests run the
// programs as separate processes and judge them by exit status, output text and the files left on
// disk.
const std::string payload_tool = TARNISK_PAYLOAD_TOOL;
const std::string image_tool = TARNISK_IMAGE_TOOL;
const std::string fixtures_tool = TARNISK_FIXTURES_TOOL;
const std::string fixtures = TARNISK_BOOT_FIXTURES_DIR;
// Decimal text, because the tools print the limit in decimal inside their messages. Taking it from
// the layout lets the expectations here follow a change of the load area.
const std::string load_area = std::to_string(layout::load_area_size);

// A run that failed with a line naming `subject` and holding `reason`, and left none of
// `outputs`, which the caller had made beforehand as an earlier run would have.
void expect_refused(const tool_run& r, const std::string& subject, const std::string& reason,
                    const std::vector<std::string>& outputs) {
    // These checks are EXPECTs, so a run that fails several of them reports them all, with the
    // tool's whole output beside a text that was not found.
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.output.find(subject), std::string::npos) << r.output;
    EXPECT_NE(r.output.find(reason), std::string::npos) << r.output;
    // An empty list skips this step: it is for runs that were given no output path, or whose
    // output directory the caller checks itself.
    for (const std::string& output : outputs) EXPECT_FALSE(fs::exists(output)) << output;
}

// Three bytes are enough: a refused run has to delete the file, so its mere presence afterwards is
// the failure. The path comes back for use as the tool's output argument.
std::string stale(const std::string& name) { return make_file(name, {1, 2, 3}); }

// Runs a liblzma coder, already set up, over all of `in`; `out` keeps what it wrote.
lzma_ret code_all(lzma_stream& strm, const std::vector<uint8_t>& in, std::vector<uint8_t>& out) {
    // `out` must come in sized to the most that may be written, since liblzma writes through a
    // bare pointer and is told the room left. The coder must be newly set up, because total_out
    // counts from then on and is taken below as the length.
    strm.next_in = in.data();
    strm.avail_in = in.size();
    strm.next_out = out.data();
    strm.avail_out = out.size();
    // One call is enough because the whole input and all the output room are there at once.
    // LZMA_STREAM_END means that the coder finished; LZMA_OK would mean that it stopped with work
    // left, for instance for want of room.
    const lzma_ret ret = lzma_code(&strm, LZMA_FINISH);
    // Cuts the vector down to what was written. The coder stays with the caller, who can still
    // read total_in and has to call lzma_end.
    out.resize(strm.total_out);
    return ret;
}

TEST(PayloadTool, RefusesInputsAndStreamsTheImageCannotHoldNamingTheFileAndTheLimit) {
    struct refusal {
        const char* what;
        // `options` ends with the switch that takes `input`, and `input` is also the text that the
        // error must name. `message` may be a piece of the reason, since it is looked for anywhere
        // in the output.
        std::string options, input, message;
    };
    const std::string dir = test_dir();
    // Several sizes sit right at a limit: short.lzma has 12 bytes where the header needs 13, and
    // the huge kernel and big.lzma go one byte past the load area. The last case declares 2^40
    // bytes, whose low 32 bits are zero, so a check of the low half alone would see 0 and miss it.
    const refusal cases[] = {
        {"missing kernel", "--kernel", dir + "/no-such-kernel", "cannot open: No such file or directory"},
        {"kernel that is a directory", "--kernel", make_directory("kernel-dir"), "is a directory"},
        {"kernel that is a device", "--kernel", "/dev/null", "is not a regular file"},
        {"empty kernel", "--kernel", make_file("empty-kernel", {}), "is empty"},
        {"kernel one byte over the load area", "--kernel",
         make_sparse_file("huge-kernel", layout::load_area_size + 1), "(" + load_area + " bytes) by 1 bytes"},
        {"missing stream", "--stream", dir + "/no-such.lzma", "cannot open: No such file or directory"},
        {"stream that is a directory", "--stream", make_directory("stream-dir"), "is a directory"},
        {"stream that is a device", "--stream", "/dev/zero", "is not a regular file"},
        {"empty stream", "--stream", make_file("empty.lzma", {}), "is empty"},
        {"stream shorter than its header", "--stream",
         make_file("short.lzma", {0x6D, 0, 0, 0x80, 0, 1, 2, 3, 4, 5, 6, 7}), "shorter than its 13-byte header"},
        {"stream declaring a kernel over the load area", "--stream",
         make_file("big.lzma", stream_with(0x6D, layout::load_area_size + 1ull)), "(" + load_area + " bytes) by 1"},
        // Whatever the boot tests may ask for, the image must be able to hold the stream.
        {"unchecked stream shorter than its header", "--unchecked-stream --stream",
         make_file("short-unchecked.lzma", {0x6D, 0, 0}), "shorter than its 13-byte header"},
        {"unchecked stream declaring a kernel over the load area", "--unchecked-stream --stream",
         make_file("big-unchecked.lzma", stream_with(0x6D, 1ull << 40)), "larger than the load area"},
    };
    for (const refusal& c : cases) {
        SCOPED_TRACE(c.what);
        // Made anew on each pass, because the refusal in the pass before has to have deleted it.
        const std::string out = stale("refused.lzma");
        expect_refused(run(payload_tool + " " + c.options + " " + c.input + " -o " + out), c.input, c.message, {out});
    }
}

TEST(PayloadTool, RefusesStreamsThatWouldNotBootWithTheReasonAndWhere) {
    struct refusal {
        const char* what;
        std::string input, message;
    };
    // Parentheses make this a count of zero bytes rather than a list of two values. They follow
    // the header that declares 2^32 bytes, so that stream, unlike the one with a header and
    // nothing more, has the bytes that start the range decoder.
    const std::vector<uint8_t> range_start(lzma::range_start_bytes, 0);
    // The first cases fail on header fields, the later ones when the body is decoded. The stream
    // of a bare header marks the edge: 13 bytes read and 0 bytes of kernel made. Where a message
    // ends in "after reading ", the position is left open, as it depends on the fixture's
    // contents.
    const refusal cases[] = {
        {"properties 225", fixtures + "/properties-225.lzma",
         "its properties byte (offset 0) is 225, not below 225: the loader would halt with \"Incorrect LZMA stream "
         "properties!\""},
        {"properties 255", fixtures + "/properties-255.lzma", "is 255, not below 225"},
        {"declared size 0", fixtures + "/size-0.lzma",
         "it declares a kernel of 0 bytes: the loader would print \"done!\" and jump into the load area, where the "
         "image itself still lies, and boot it again, in a loop"},
        {"declared size 2^32, whose low half the loader takes: 0", make_file("4g.lzma", stream_with(0x6D, 1ull << 32, range_start)),
         "the kernel that the stream declares is 4294967296 bytes, larger than the load area"},
        {"an end marker as the first symbol", make_file("nothing.lzma", liblzma_encode_alone({}, LZMA_LC_DEFAULT, LZMA_LP_DEFAULT, LZMA_PB_DEFAULT, 0)),
         "it decodes to no kernel: its first symbol is the end marker: the loader would print \"done!\""},
        {"a header and nothing more", make_file("header.lzma", stream_with(0x6D, 100)),
         "it ends after its 13 bytes while the decoder still needs input, 0 bytes into the kernel (cut short?): the "
         "loader would halt with \"data error!\""},
        {"cut in half", fixtures + "/truncated.lzma", "while the decoder still needs input"},
        {"damaged", fixtures + "/corrupted.lzma", "the loader's decoder finds a data error after reading "},
        {"no size declared, more than the load area before the end marker", fixtures + "/overflow.lzma",
         "it decodes to more than the load area holds (" + load_area +
             " bytes) without an end marker, after reading "},
    };
    for (const refusal& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string out = stale("refused.lzma");
        // Without --unchecked-stream the tool decodes the stream before taking it, which is how it
        // can name both the place and what the loader would do there.
        expect_refused(run(payload_tool + " --stream " + c.input + " -o " + out), c.input, c.message, {out});
    }
}

TEST(PayloadTool, StreamsThatBootAreTakenByteForByte) {
    // No size declared and an end marker before the load area is full; a declared size with
    // the end marker 100 bytes before it: both boot.
    for (const char* name : {"unknown-size.lzma", "early-end.lzma"}) {
        SCOPED_TRACE(name);
        const std::string in = fixtures + "/" + name, out = test_dir() + "/taken.lzma";
        tool_run r = run(payload_tool + " --stream " + in + " -o " + out);
        EXPECT_EQ(r.status, 0) << r.output;
        // Comparing whole files shows that the tool does not mend the header, for example by
        // filling in the missing size or correcting one that the end marker contradicts.
        EXPECT_EQ(read(out), read(in));
    }
}

TEST(PayloadTool, UncheckedStreamsAreTakenByteForByteWhateverTheyHold) {
    // Only the boot tests ask for this: the loader, not the build, refuses these on the board.
    std::vector<std::vector<uint8_t>> streams;
    // 0x5D is 93, a valid properties byte (lc 3, lp 0, pb 2); 0xE1 is 225, the first value out of
    // range; 0xFF is the largest a byte can hold. A size with all 64 bits set means, in this
    // format, that none is declared.
    for (uint8_t properties : {0x5D, 0xE1, 0xFF}) streams.push_back(stream_with(properties, ~0ull, {0, 0x41, 0x42, 0x43, 0x44}));
    // The same fixture is refused when the switch is absent, so here the switch alone makes the
    // difference.
    streams.push_back(read(fixtures + "/size-0.lzma"));
    for (const std::vector<uint8_t>& stream : streams) {
        // The unary plus turns the byte into an int, so the trace shows 93 and not a character.
        SCOPED_TRACE(+stream[0]);
        const std::string in = make_file("ready.lzma", stream), out = test_dir() + "/ready-out.lzma";
        // The switch follows the stream here and precedes it in the refusal cases: the tool has to
        // take both orders.
        tool_run r = run(payload_tool + " --stream " + in + " --unchecked-stream -o " + out);
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_EQ(read(out), stream);
    }
}

TEST(PayloadTool, NamesTheArgumentItCannotTake) {
    struct refusal {
        const char* what;
        std::string arguments, message;
    };
    // A kernel that can be read, so that the arguments alone are at fault. It is also passed as
    // the stream where the combination of options has to be refused before the contents matter.
    const std::string kernel = TARNISK_DEMO_KERNEL;
    // --lc 4 --lp 1 keeps each number within 0..4 and breaks the sum alone, 5 against 4, whereas
    // --lc 9 breaks the range. The single quotes in the first case hold its four words together as
    // one argument.
    const refusal cases[] = {
        {"options in one argument", "--kernel " + kernel + " '--lc 3 --lp 0'",
         "cannot take the argument \"--lc 3 --lp 0\": not an option (each option and each value is an argument of its own)"},
        {"unknown option", "--kernel " + kernel + " --best", "cannot take the argument \"--best\": not an option"},
        {"not a number", "--kernel " + kernel + " --lc three", "cannot take \"three\" after --lc: not a number"},
        {"a negative number", "--kernel " + kernel + " --pb -1", "cannot take \"-1\" after --pb: not a number"},
        {"a value missing", "--kernel " + kernel + " --lp", "the option --lp needs a value"},
        {"a number out of range", "--kernel " + kernel + " --lc 9", "lc, lp and pb must each be 0..4"},
        {"lc + lp above the encoder's limit", "--kernel " + kernel + " --lc 4 --lp 1", "lc + lp at most 4"},
        {"unchecked with a kernel", "--kernel " + kernel + " --unchecked-stream", "--unchecked-stream goes with --stream only"},
        {"both inputs", "--kernel " + kernel + " --stream " + kernel, "give one of --kernel and --stream"},
        {"compression options with a ready stream", "--stream " + kernel + " --preset 9",
         "--preset goes with --kernel only: a ready stream is taken as it is"},
    };
    // A run that cannot take its arguments does not know its output: it writes none, and the
    // build's rule has removed any of an earlier run before.
    const std::string out = test_dir() + "/refused.lzma";
    for (const refusal& c : cases) {
        SCOPED_TRACE(c.what);
        // Removed and not made stale: a leftover would fail the existence check although the tool
        // has no duty to delete it here.
        fs::remove(out);
        // -o comes first, so a tool that created its output on reading that option, before the
        // rest was parsed, would be caught.
        expect_refused(run(payload_tool + " -o " + out + " " + c.arguments), "tarnisk-payload: error: ", c.message, {out});
    }
    // No output was named, so there is no path to look for.
    expect_refused(run(payload_tool + " --kernel " + kernel), "tarnisk-payload: error: ", "no output given (-o OUT)", {});
}

TEST(PayloadTool, HelpSaysWhatTheUncheckedSwitchIsFor) {
    tool_run r = run(payload_tool + " --help");
    EXPECT_EQ(r.status, 0);
    // Pins the wording, down to the two spaces after the switch: a change to this help line has to
    // be made here too.
    EXPECT_NE(r.output.find("--unchecked-stream  take the stream without decoding it: only for the boot tests' images"),
              std::string::npos)
        << r.output;
}

TEST(PayloadTool, AcceptsAKernelThatFillsTheLoadAreaExactly) {
    // The accepted side of the limit, one byte below the huge kernel that is refused. Preset 0 is
    // liblzma's fastest, which suits an input this large whose contents do not matter.
    const std::string kernel = make_sparse_file("full-kernel", layout::load_area_size);
    tool_run r = run(payload_tool + " --kernel " + kernel + " --preset 0 -o " + test_dir() + "/full.lzma");
    EXPECT_EQ(r.status, 0) << r.output;
}

TEST(PayloadTool, CompressedKernelCarriesItsTrueSizeAndDecodesBack) {
    struct props {
        uint32_t lc, lp, pb;
    };
    const std::vector<uint8_t> kernel = read(TARNISK_DEMO_KERNEL);
    ASSERT_FALSE(kernel.empty());
    // Each set keeps lc + lp within the encoder's limit of 4; the last one reaches it with lp
    // alone.
    for (props p : {props{1, 2, 2}, props{3, 0, 2}, props{0, 4, 0}}) {
        // Packs the three digits into one number: lc 1, lp 2, pb 2 shows as 122, and the last set
        // as 40.
        SCOPED_TRACE(p.lc * 100 + p.lp * 10 + p.pb);
        const std::string out = test_dir() + "/kernel.lzma";
        tool_run r = run(payload_tool + " --kernel " + TARNISK_DEMO_KERNEL + " --lc " + std::to_string(p.lc) +
                         " --lp " + std::to_string(p.lp) + " --pb " + std::to_string(p.pb) + " -o " + out);
        ASSERT_EQ(r.status, 0) << r.output;
        std::vector<uint8_t> stream = read(out);
        // The next checks read the header by index and by bare pointer, neither of which knows the
        // length, so a short stream has to stop the test here.
        ASSERT_GT(stream.size(), lzma_header::size);
        // For lc 1, lp 2, pb 2 this is 1 + 18 + 90 = 109, or 0x6D, the byte used in the handmade
        // streams above; the other sets give 93 and 36.
        EXPECT_EQ(stream[0], p.lc + 9 * p.lp + 45 * p.pb);
        EXPECT_EQ(lzma_header::declared_size(stream.data()), kernel.size());

        // liblzma, told the size by the header, must find exactly the kernel in the whole stream.
        lzma_stream strm = LZMA_STREAM_INIT;
        // UINT64_MAX lifts the memory limit, so the dictionary size cannot be a reason for liblzma
        // to refuse.
        ASSERT_EQ(lzma_alone_decoder(&strm, UINT64_MAX), LZMA_OK);
        // The 16 spare bytes let a result that is too long show as such, where a buffer of the
        // exact size would cut it to the right length.
        std::vector<uint8_t> decoded(kernel.size() + 16);
        EXPECT_EQ(code_all(strm, stream, decoded), LZMA_STREAM_END);
        // All input used up means that nothing trails behind the end of the stream.
        EXPECT_EQ(strm.total_in, stream.size());
        lzma_end(&strm);
        EXPECT_EQ(decoded, kernel);
    }
}

TEST(ImageTool, RefusesABlobThatWithItsGapOutgrowsTheLoadArea) {
    const std::string dir = TARNISK_DEMO_IMAGE_DIR;
    const std::string out = stale("refused.elf"), report = stale("refused-report.txt");
    // One byte more than the load area: rounded up to a cache line, 32 too many.
    const std::string blob = make_sparse_file("loader.bin", layout::load_area_size + 1);
    tool_run r = run(image_tool + " --blob " + blob + " --loader-elf " + dir + "/loader.elf --payload " + dir +
                     "/payload.lzma -o " + out + " --size-report " + report);
    // The load area is itself a whole number of 32-byte lines: 24772608 bytes. One byte more
    // rounds up to 24772640, hence 32. The report has to go along with the image.
    expect_refused(r, blob, "(" + load_area + " bytes) by 32 bytes", {out, report});
}

TEST(ImageTool, RefusesInputsItCannotReadAndArgumentsItCannotTake) {
    struct refusal {
        const char* what;
        // `more` is put at the end of the command. `subject` has a field of its own because the
        // input at fault differs from case to case, and for bad arguments it is the tool's error
        // prefix.
        std::string blob, loader_elf, payload, more, subject, message;
    };
    const std::string dir = TARNISK_DEMO_IMAGE_DIR;
    const std::string blob = dir + "/loader.bin", elf = dir + "/loader.elf", payload = dir + "/payload.lzma";
    const std::string missing = test_dir() + "/no-such-file", directory = make_directory("a-directory");
    const std::string empty = make_file("empty", {});
    const refusal cases[] = {
        {"missing blob", missing, elf, payload, "", missing, "cannot open: No such file or directory"},
        {"loader link that is a directory", blob, directory, payload, "", directory, "is a directory"},
        {"empty payload", blob, elf, empty, "", empty, "is empty"},
        {"payload that is a device", blob, elf, "/dev/null", "", "/dev/null", "is not a regular file"},
        {"unknown option", blob, elf, payload, "--map x", "tarnisk-image: error: ",
         "cannot take the argument \"--map\": not an option"},
        {"a value missing", blob, elf, payload, "--size-report", "tarnisk-image: error: ",
         "the option --size-report needs a value"},
    };
    for (const refusal& c : cases) {
        SCOPED_TRACE(c.what);
        // An earlier run's image and report, except where the arguments cannot be taken: then
        // the tool writes nothing, and the build's rule has removed them before.
        const std::string out = test_dir() + "/refused.elf", report = test_dir() + "/refused-report.txt";
        // stale() takes a bare name, so the path is cut down to its last part. This counts on
        // make_file putting the file in test_dir(), where `out` and `report` point.
        for (const std::string& output : {out, report})
            if (c.more.empty()) stale(fs::path(output).filename()); else fs::remove(output);
        // `more` comes last, so that a closing --size-report has nothing after it to take as its
        // value. The complete one before it does not save the run.
        tool_run r = run(image_tool + " --blob " + c.blob + " --loader-elf " + c.loader_elf + " --payload " +
                         c.payload + " -o " + out + " --size-report " + report + " " + c.more);
        expect_refused(r, c.subject, c.message, {out, report});
    }
}

TEST(BootFixtures, RefuseInputsTheyCannotReadAndWriteNothing) {
    struct refusal {
        const char* what;
        // The demo kernel is also passed as the library in the cases where the library is not
        // under test; `bad` is the path that the error must name.
        std::string demo_kernel, library, bad;
        const char* message;
    };
    const std::string kernel = TARNISK_DEMO_KERNEL;
    const std::string missing = test_dir() + "/no-such-kernel", directory = make_directory("library-dir");
    const std::string empty = make_file("empty-kernel", {});
    // In the last case the demo kernel is good, so a tool that wrote fixtures from it before
    // reading the library would leave some behind.
    const refusal cases[] = {
        {"missing demo kernel", missing, kernel, missing, "cannot open: No such file or directory"},
        {"empty demo kernel", empty, kernel, empty, "is empty"},
        {"library that is a directory", kernel, directory, directory, "is a directory"},
    };
    for (const refusal& c : cases) {
        SCOPED_TRACE(c.what);
        // It has to start out empty, or the check at the end of the pass would count older files
        // against the tool.
        const std::string out = make_directory("fixtures");
        tool_run r = run(fixtures_tool + " " + out + " " + c.demo_kernel + " " + c.library);
        // The tool is given a directory and no file names, so the empty directory is checked in
        // place of a list of outputs.
        expect_refused(r, "make_boot_fixtures: error: " + c.bad, c.message, {});
        EXPECT_TRUE(fs::is_empty(out));
    }
}

}  // namespace
