#include "probe/plants/meadow.h"

#include <gtest/gtest.h>

namespace mf::probe {
namespace {

TEST(MeadowChecks, DensityAndPassageThresholds) {
    const uint64_t bytes = 320 * 200 * 4;  // 213 depth samples is one per 1200 colour bytes
    struct Density {
        uint64_t dense, control, depth;
        bool ok;
    };
    for (const Density& c : {Density{10, 9, 214, true}, Density{10, 9, 213, false},
                             Density{9, 9, 5000, false}, Density{0, 0, 5000, false}}) {
        SCOPED_TRACE(std::to_string(c.dense) + " " + std::to_string(c.depth));
        const auto r = check_meadow_density(c.dense, c.control, c.depth, bytes);
        EXPECT_EQ(r.has_value(), c.ok);
        if (!c.ok)
            EXPECT_EQ(r.error().message(), "Dense grass must cover additional pixels in the same camera");
    }
    struct Passage {
        uint64_t patches, changed;
        bool ok;
    };
    // A quarter of 322 columns is 80 (integer division).
    for (const Passage& c : {Passage{1, 81, true}, Passage{1, 80, false}, Passage{0, 5000, false}}) {
        SCOPED_TRACE(std::to_string(c.patches) + " " + std::to_string(c.changed));
        const auto r = check_meadow_passage(c.patches, c.changed, 322);
        EXPECT_EQ(r.has_value(), c.ok);
        if (!c.ok) EXPECT_EQ(r.error().message(), "No visible grass response at the player's feet");
    }
}

}  // namespace
}  // namespace mf::probe
