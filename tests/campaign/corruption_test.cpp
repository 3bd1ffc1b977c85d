// Each kind of corruption changes only the bytes it names, and the same seed and variant
// number make the same variant again.

#include <gtest/gtest.h>

#include <map>

#include "tests/campaign/corruption.h"
#include "tests/campaign/campaign_target.h"

namespace {

using namespace campaign;

TEST(Corruption, EachKindChangesOnlyWhatItNamesAndRepeatsFromItsSeed) {
    const std::vector<uint8_t>& original = demo_target().stream;
    const uint32_t true_size = static_cast<uint32_t>(expect_for(original).output.size());
    std::map<corruption_kind, bool> changed_something;
    for (uint64_t variant = 0; variant < 40 * campaign_schedule().size(); variant++) {
        const corruption_kind kind = campaign_schedule()[variant % campaign_schedule().size()];
        SCOPED_TRACE(std::string(corruption_name(kind)) + " variant " + std::to_string(variant));
        std::vector<uint8_t> stream = original, again = original;
        draws d(7, variant), same(7, variant);
        const corruption c = corrupt(stream, kind, true_size, d);
        corrupt(again, kind, true_size, same);
        ASSERT_EQ(stream, again);
        ASSERT_EQ(c.kind, kind);
        ASSERT_LE(c.offset + c.length, stream.size());
        for (size_t i = 0; i < stream.size(); i++) {
            if (stream[i] == original[i]) continue;
            ASSERT_TRUE(i >= c.offset && i < c.offset + c.length) << "byte " << i << " changed; " << c.detail;
            changed_something[kind] = true;
        }
    }
    // Only the draws of one value that may be the stream's own can leave it whole.
    for (corruption_kind kind : campaign_schedule()) {
        const bool may_keep_the_stream =
            kind == corruption_kind::properties_valid || kind == corruption_kind::dictionary;
        EXPECT_TRUE(may_keep_the_stream || changed_something[kind]) << corruption_name(kind);
    }
}

}  // namespace
