#include "probe/space/space_sky.h"

#include <gtest/gtest.h>

namespace mf::probe {
namespace {

using base::json::Value;

Value sky_record(double luminance, uint64_t chunks = 0, uint64_t horizon = 0, double planet = 0.5,
                 double moon = 0.2) {
    return Value(Value::Object{{"luminance", luminance},
                               {"visible_chunks", chunks},
                               {"horizon_triangles", horizon},
                               {"planet_disc_coverage", planet},
                               {"moon_coverage", moon}});
}

std::string sky_error(const Result<void>& r) {
    return r ? std::string() : r.error().chain();
}

TEST(SpaceSky, EachViewIsHeldToItsLimits) {
    struct Case {
        const char* name;
        Value record;
        float eye_y;
        const char* error;  // empty: passes
    };
    const Case cases[] = {
        {"sky-zenith-ground", sky_record(100.0), 80.0f, ""},
        {"sky-zenith-ground", sky_record(2.0), 80.0f, "sky-zenith-ground: luminance 2.0"},
        {"sky-zenith-ground", sky_record(250.0), 80.0f, "sky-zenith-ground: luminance 250.0"},
        // Black space from orbit is what the zenith view wants; only the upper limit applies.
        {"sky-zenith-orbit", sky_record(0.0), 20000.0f, ""},
        {"sky-zenith-orbit", sky_record(250.0), 20000.0f, "sky-zenith-orbit: luminance 250.0"},
        {"cloud-climb-250m", Value(Value::Object{{"luminance", Value(nullptr)}}), 250.0f,
         "cloud-climb-250m: luminance nan"},
        // At exactly 2600 m the chunks may still be drawn; above, any one fails.
        {"space-climb", sky_record(50.0, 3, 10), 2600.0f, ""},
        {"space-limb", sky_record(50.0, 1, 0), 20000.0f, "space-limb: voxels drawn from orbit"},
        {"space-limb", sky_record(50.0, 0, 1), 3000.0f, "space-limb: voxels drawn from orbit"},
        {"space-orbit-20km", sky_record(50.0, 0, 0, 0.25), 20000.0f,
         "space-orbit-20km: planet covers only 0.25"},
        {"space-orbit-20km", sky_record(50.0, 0, 0, 0.26), 20000.0f, ""},
        {"space-moon-approach", sky_record(50.0, 0, 0, 0.0, 0.05), 6700.0f,
         "space-moon-approach: moon covers only 0.050"},
        {"space-moon-approach", sky_record(50.0, 0, 0, 0.0, 0.051), 6700.0f, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sky_error(check_space_view(c.name, c.record, c.eye_y)), c.error)
            << c.name << " " << c.eye_y;
}

Value views_of(double orbit_sky, double ground_sky, Value planet, double orbit_lum, double night_lum) {
    return Value(Value::Object{
        {"sky-zenith-orbit", Value(Value::Object{{"luminance_sky", orbit_sky}})},
        {"sky-zenith-ground", Value(Value::Object{{"luminance_sky", ground_sky}})},
        {"space-orbit-20km",
         Value(
             Value::Object{{"luminance", orbit_lum}, {"luminance_planet", planet}, {"luminance_sky", 4.0}})},
        {"space-orbit-night", Value(Value::Object{{"luminance", night_lum}})},
    });
}

TEST(SpaceSky, TheFinalChecksCompareTheViews) {
    EXPECT_EQ(sky_error(check_space_views(views_of(10.0, 100.0, Value(40.0), 60.0, 10.0))), "");
    EXPECT_EQ(sky_error(check_space_views(views_of(25.0, 100.0, Value(40.0), 60.0, 10.0))),
              "Space sky not dark: 25 vs 100");
    // A planet of no pixels reads as 0.
    EXPECT_EQ(sky_error(check_space_views(views_of(10.0, 100.0, Value(nullptr), 60.0, 10.0))),
              "Planet 0.0 not brighter than space");
    EXPECT_EQ(sky_error(check_space_views(views_of(10.0, 100.0, Value(12.0), 60.0, 10.0))),
              "Planet 12.0 not brighter than space");
    EXPECT_EQ(sky_error(check_space_views(views_of(10.0, 100.0, Value(40.0), 10.0, 10.0))),
              "Night orbit as bright as day");
}

TEST(SpaceSky, TheGateAnswersAndTheShotNames) {
    EXPECT_TRUE(check_stream_gate({true, false, false, true}));
    EXPECT_EQ(sky_error(check_stream_gate({true, false, true, true})),
              "Streaming gate [true, false, true, true]");
    // The gate's altitudes lie in the ranges the answers stand for.
    EXPECT_LT(kGateAltitudes[0], 1200.0f);
    EXPECT_GE(kGateAltitudes[1], 1300.0f);
    EXPECT_GE(kGateAltitudes[2], 1200.0f);
    EXPECT_LT(kGateAltitudes[2], 1300.0f);
    EXPECT_LT(kGateAltitudes[3], 1200.0f);
    EXPECT_EQ(sweep_shot_name("day-away", 500.0f), "sweep-day-away-00500");
    EXPECT_EQ(sweep_shot_name("sunset", 20000.0f), "sweep-sunset-20000");
    EXPECT_EQ(kSweepAltitudes.size() * 3 + 15, 96u);
}

}  // namespace
}  // namespace mf::probe
