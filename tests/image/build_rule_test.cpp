// The rule that builds an image, run by CMake itself: a kernel or stream it cannot take is
// refused when configuring, and a failed build leaves no image of an earlier one behind.

#include <functional>
#include <string>
#include <vector>

#include "boot/layout.h"
#include "tests/image/tool_run.h"

namespace {

using namespace tool_test;

// Bare names, because the tests look for them in two places: the stale check's image directory and
// images/main of a scratch tree. A new product of the image rule belongs in this list, or its
// leftovers go unnoticed.
const std::vector<std::string> image_files = {"payload.lzma", "payload_stream.o", "loader.elf", "loader.map",
                                              "loader.bin",   "tarnisk.elf",      "size-report.txt"};

std::vector<std::string> files_in(const std::string& dir) {
    std::vector<std::string> paths;
    for (const std::string& name : image_files) paths.push_back(dir + "/" + name);
    return paths;
}

TEST(BuildRule, AFailedBuildLeavesNoImageOfAnEarlierOne) {
    struct breakage {
        const char* what;
        // Called with the kernel's path between a build that must succeed and one that must fail.
        std::function<void(const std::string&)> break_kernel;
        std::string message;
    };
    const std::string kernel = TARNISK_STALE_CHECK_KERNEL;
    // This builds in the tree named by TARNISK_BINARY_DIR and not in a scratch copy, which is why
    // the test puts a good kernel back at its end.
    const std::string build = std::string("cmake --build ") + TARNISK_BINARY_DIR + " --target image_stale_check";
    const std::vector<uint8_t> good = read(TARNISK_DEMO_KERNEL);
    auto write_good_kernel = [&] {
        // remove_all, because the last case leaves a directory under the kernel's name; it also
        // accepts a path that is gone, as after the removal case. A failing ASSERT below leaves
        // just this lambda, which has to return void for it.
        fs::remove_all(kernel);
        fs::create_directories(fs::path(kernel).parent_path());
        std::string why;
        ASSERT_TRUE(write_file(kernel, good, why)) << why;
    };
    // 24772609 is load_area_size + 1 written out, so a change of the load area has to be made here
    // too. That case gets as far as the payload tool; the others are refused with the wording used
    // when configuring.
    const breakage cases[] = {
        {"refused by the payload tool: larger than the load area",
         [](const std::string& k) { fs::resize_file(k, layout::load_area_size + 1); },
         "tarnisk-payload: error: " + kernel + ": the kernel is 24772609 bytes, larger than the load area"},
        {"emptied", [](const std::string& k) { fs::resize_file(k, 0); }, "TARNISK_KERNEL: " + kernel + ": is empty"},
        // Where make alone would stop at "No rule to make target" and keep the old image.
        {"removed", [](const std::string& k) { fs::remove(k); }, "TARNISK_KERNEL: " + kernel + ": does not exist"},
        {"a directory in its place", [](const std::string& k) { fs::remove(k), fs::create_directory(k); },
         "TARNISK_KERNEL: " + kernel + ": is a directory"},
    };
    for (const breakage& c : cases) {
        SCOPED_TRACE(c.what);
        // Every pass needs a new good build, since the failed one before it has to have deleted
        // the files.
        write_good_kernel();
        tool_run built = run(build);
        ASSERT_EQ(built.status, 0) << built.output;
        // If the files were not there now, their absence after the failed build would prove
        // nothing.
        for (const std::string& file : files_in(TARNISK_STALE_CHECK_IMAGE_DIR)) ASSERT_TRUE(fs::exists(file)) << file;

        c.break_kernel(kernel);
        tool_run failed = run(build);
        EXPECT_NE(failed.status, 0);
        // The message is checked as well as the status, so a build that fails for another reason
        // does not pass.
        EXPECT_NE(failed.output.find(c.message), std::string::npos) << failed.output;
        for (const std::string& file : files_in(TARNISK_STALE_CHECK_IMAGE_DIR)) EXPECT_FALSE(fs::exists(file)) << file;
    }
    // Mended, as the next build of the tree finds it.
    write_good_kernel();
}

TEST(Configure, RefusesAKernelOrStreamItCannotTakeNamingTheFileAndTheReason) {
    struct refusal {
        const char* what;
        std::string options, message;
    };
    const std::string missing = test_dir() + "/no-such-kernel.bin", directory = make_directory("kernel-dir");
    const std::string empty = make_file("empty.lzma", {}), kernel = TARNISK_DEMO_KERNEL;
    // The newline that closes each message pins the reason to the end of its line. In the last
    // case both values name the same readable file, so it is the pair that is refused.
    const refusal cases[] = {
        {"missing kernel", "-DTARNISK_KERNEL=" + missing, "TARNISK_KERNEL: " + missing + ": does not exist\n"},
        {"kernel that is a directory", "-DTARNISK_KERNEL=" + directory, "TARNISK_KERNEL: " + directory + ": is a directory\n"},
        {"empty stream", "-DTARNISK_PAYLOAD=" + empty, "TARNISK_PAYLOAD: " + empty + ": is empty\n"},
        {"stream that is a device", "-DTARNISK_PAYLOAD=/dev/null", "TARNISK_PAYLOAD: /dev/null: is not a regular file\n"},
        {"both given", "-DTARNISK_KERNEL=" + kernel + " -DTARNISK_PAYLOAD=" + kernel,
         "TARNISK_KERNEL (" + kernel + ") and TARNISK_PAYLOAD (" + kernel +
             ") are both set; the image holds one of them: clear the other (-DTARNISK_KERNEL= or -DTARNISK_PAYLOAD=)\n"},
    };
    for (const refusal& c : cases) {
        SCOPED_TRACE(c.what);
        // A tree that once held a main image: a failed configure leaves none of it.
        const std::string tree = make_directory("tree"), main_dir = tree + "/images/main";
        fs::create_directories(main_dir);
        std::string why;
        // One byte each will do, as existence is all that is checked.
        for (const std::string& file : files_in(main_dir)) ASSERT_TRUE(write_file(file, {1}, why)) << why;
        // CMake keeps -D values in the tree's cache, so a tree carried over would bring one case's
        // kernel into the next. The cases count on make_directory giving an empty one.
        tool_run r = run(std::string("cmake -S ") + TARNISK_SOURCE_DIR + " -B " + tree + " " + c.options);
        EXPECT_NE(r.status, 0);
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
        for (const std::string& file : files_in(main_dir)) EXPECT_FALSE(fs::exists(file)) << file;
    }
}

}  // namespace
