#include "probe/performance/far_field.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "probe/performance/distance.h"
#include "world/far/far_mesh.h"
#include "world/far/far_statistics.h"

namespace mf::probe {
namespace {

using base::json::Value;

std::string compact(const Value& v) {
    return base::json::to_compact(v);
}

TEST(FarField, RadiiCentresAndFlightSteps) {
    // 12 chunks: W = 283.92; 4 chunks: the inner radius formula goes negative.
    EXPECT_EQ(far_survey_radii(283.92f), (std::pair<float, float>{384.0f, 88.0f}));
    EXPECT_EQ(far_survey_radii(91.92f), (std::pair<float, float>{192.0f, 0.0f}));
    EXPECT_EQ(far_build_cell_centre(100.0f, -30.0f), (std::array<int32_t, 2>{144, -48}));
    EXPECT_EQ(far_build_cell_centre(0.0f, 95.9f), (std::array<int32_t, 2>{48, 48}));
    EXPECT_EQ(far_build_cell_centre(-0.1f, 96.0f), (std::array<int32_t, 2>{-48, 144}));
    std::vector<std::array<int32_t, 2>> centres;
    for (int32_t i = 0; i < 6; ++i)
        centres.push_back(far_flight_step_centre(i));
    EXPECT_EQ(centres, (std::vector<std::array<int32_t, 2>>{
                           {144, 48}, {240, 48}, {336, 144}, {432, 144}, {528, 144}, {624, 240}}));
}

TEST(FarField, FlightStepFiguresKeepUpBelow480Ms) {
    const FlightStepFigures f = far_flight_step_figures({50, 10, 600, 30, 20, 40});
    EXPECT_EQ(f.median_ms, 40.0);  // the upper median
    EXPECT_EQ(f.max_ms, 600.0);
    EXPECT_EQ(f.max_speed_m_s, 160.0);
    EXPECT_FALSE(f.keeps_up_at_200);
    EXPECT_TRUE(far_flight_step_figures({10, 479}).keeps_up_at_200);
    EXPECT_FALSE(far_flight_step_figures({10, 480}).keeps_up_at_200);
}

TEST(FarField, PopAndSeamStatistics) {
    EXPECT_EQ(compact(world::far_pop_statistics({0.5f})), R"({"max_m":0.5,"mean_m":0.5,"p99_m":0.5,"samples":1})");
    EXPECT_EQ(compact(world::far_pop_statistics({})), R"({"max_m":0.0,"mean_m":-0.0,"p99_m":0.0,"samples":0})");
    std::vector<float> jumps(200, 0.0f);
    jumps[7] = 2.0f;   // the largest
    jumps[50] = 1.0f;  // index 198 after the sort: the 99th percentile
    const Value p = world::far_pop_statistics(jumps);
    EXPECT_EQ(compact(*p.find("max_m")), "2.0");
    EXPECT_EQ(compact(*p.find("p99_m")), "1.0");
    EXPECT_EQ(compact(*p.find("mean_m")), "0.014999999664723873");

    const Value s = world::far_seam_statistics({-2.0f, 1.0f, 0.5f, -0.25f});
    EXPECT_EQ(compact(s),
              R"({"max":1.0,"mean_abs":0.9375,"median":0.5,"min":-2.0,"p95_abs":2.0,"samples":4})");
    EXPECT_EQ(compact(world::far_seam_statistics({})),
              R"({"max":null,"mean_abs":-0.0,"median":null,"min":null,"p95_abs":0.0,"samples":0})");
}

TEST(FarField, RingVerticesAndTexelSizes) {
    world::FarMeshRing plain;
    plain.x0 = plain.z0 = 0;
    plain.x1 = plain.z1 = 64;
    plain.cell = 4;
    world::FarMeshRing holed;
    holed.x0 = holed.z0 = -64;
    holed.x1 = holed.z1 = 64;
    holed.cell = 8;
    holed.has_inner = 1;
    holed.inner_x0 = holed.inner_z0 = -32;
    holed.inner_x1 = holed.inner_z1 = 32;
    const world::FarMeshRing one[] = {plain};
    const world::FarMeshRing two[] = {plain, holed};
    EXPECT_EQ(world::far_ring_vertices(one), 289);
    EXPECT_EQ(world::far_ring_vertices(two), 289 + 240);

    EXPECT_EQ(far_texel_size(512, 3, 500.0f), 2.0);  // level 0 reaches 508
    EXPECT_EQ(far_texel_size(512, 3, 508.0f), 4.0);
    EXPECT_EQ(far_texel_size(512, 3, 2000.0f), 8.0);  // level 2 reaches 2032
    EXPECT_EQ(far_texel_size(512, 3, 5000.0f), std::nullopt);
    EXPECT_EQ(far_texel_size(512, 0, 1.0f), std::nullopt);
}

TEST(FarField, HorizonPopCheck) {
    auto field = [](Value max) {
        return Value(Value::Object{
            {"pop_on_recentre", Value(Value::Object{{"geomorph", Value(Value::Object{{"max_m", max}})}})}});
    };
    EXPECT_TRUE(check_horizon_pop(field(Value(0.25)), 6).has_value());
    EXPECT_TRUE(check_horizon_pop(field(Value(uint64_t{0})), 6).has_value());
    auto high = check_horizon_pop(field(Value(0.251)), 12);
    ASSERT_FALSE(high.has_value());
    EXPECT_EQ(high.error().chain(), "Horizon pops by 0.25 m when recentred at 12 chunks");
    EXPECT_FALSE(check_horizon_pop(field(Value("0.1")), 6).has_value());
    EXPECT_EQ(far_field_pop_m(Value(nullptr)), std::numeric_limits<double>::max());
}

// The surveys on a real far map at the shortest view: every key, and geomorphing never makes
// the recentre jump worse than without it, and keeps it within the pop check's quarter block.
TEST(FarField, SurveysOfARealFarMap) {
    const Value flight = far_map_distance_survey(12345, 4, 2);
    for (const char* k :
         {"budget_ms_at_200", "chunks", "fresh_bake_ms", "fresh_columns", "gpu_bytes", "keeps_up_at_200",
          "levels", "max_speed_m_s", "reach_m", "side", "step_bake_ms_max", "step_bake_ms_median",
          "step_columns_mean", "step_sampling_ms_mean", "step_upload_bytes_mean"})
        EXPECT_TRUE(flight.find(k)) << k;
    EXPECT_EQ(compact(*flight.find("reach_m")), "672.0");
    EXPECT_GT(*flight.find("fresh_columns")->as_number(), 0.0);

    const Value field = far_map_geomorph_survey(12345, {100.0f, 40.0f, -30.0f}, 672.0f, 91.92f);
    const Value* pop = field.find("pop_on_recentre");
    ASSERT_TRUE(pop);
    const double with = *pop->find("geomorph")->find("max_m")->as_number();
    const double without = *pop->find("without_geomorph")->find("max_m")->as_number();
    EXPECT_GT(*pop->find("geomorph")->find("samples")->as_number(), 0.0);
    EXPECT_LT(with, without);
    EXPECT_LE(with, 0.25);
    EXPECT_GT(*field.find("seam_m")->find("samples")->as_number(), 0.0);
    EXPECT_EQ(compact(*field.find("grid")->find("fine_band_m")), "192.0");
}

}  // namespace
}  // namespace mf::probe
