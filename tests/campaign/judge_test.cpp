// The campaign's judge tells the truth: the unchanged image passes it, and an expectation
// that is wrong in any one respect is caught by the check that covers it.

#include <gtest/gtest.h>

#include <functional>

#include "tests/campaign/campaign_target.h"

namespace {

using namespace campaign;

std::string joined(const std::vector<std::string>& problems) {
    std::string all;
    for (const std::string& p : problems) all += p + "\n";
    return all;
}

TEST(CampaignJudge, UnchangedImageDecodesTheDemoKernelAndPasses) {
    const target_image& target = demo_target();
    const expectation x = expect_for(target.stream);
    ASSERT_EQ(x.end, ending::kernel_entry);
    EXPECT_EQ(x.output, boot_test::read_file(TARNISK_DEMO_KERNEL));
    const judgement j = boot_and_judge(target, target.stream, x);
    EXPECT_TRUE(j.problems.empty()) << joined(j.problems);
}

TEST(CampaignJudge, EachWrongExpectationIsCaught) {
    struct wrong_case {
        const char* what;
        std::function<void(expectation&)> make_wrong;
        const char* caught_by;  // part of the problem it must raise
    };
    const wrong_case cases[] = {
        {"one decoded byte other than the loader's", [](expectation& x) { x.output[100] ^= 1; },
         "RAM at 0x80060064 (the decoded bytes)"},
        {"a data error where the loader decodes", [](expectation& x) { x.end = ending::data_error; },
         "expected data-error"},
        {"a declared size one line longer", [](expectation& x) { x.kernel_size += 32; },
         "the final pass treats"},
        {"a smaller workspace than the stream's lc and lp need", [](expectation& x) { x.lp = 0; },
         "(above the loader's areas)"},
    };
    const target_image& target = demo_target();
    for (const wrong_case& c : cases) {
        SCOPED_TRACE(c.what);
        expectation x = expect_for(target.stream);
        c.make_wrong(x);
        const judgement j = boot_and_judge(target, target.stream, x);
        EXPECT_NE(joined(j.problems).find(c.caught_by), std::string::npos) << joined(j.problems);
    }
}

}  // namespace
