#include "diag/stats_records.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

namespace {

namespace diag = mf::diag;
using mf::base::json::to_compact;

constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

TEST(StatsRecords, WritesCountsAndFloatsWithSortedKeys) {
    diag::FarMapStats far;
    far.levels = 3;
    far.gpu_bytes = 1ull << 40;
    far.canopy_trees = 2.5f;
    far.bake_ms = 1.25;
    far.mesh_ms = std::numeric_limits<double>::infinity();
    far.uploads = 4294967295u;
    EXPECT_EQ(to_compact(diag::write_far_map_stats(far)),
              R"({"bake_ms":1.25,"canopy_trees":2.5,"cards":0,"crowns":0,"gpu_bytes":1099511627776,)"
              R"("levels":3,"mesh_ms":null,"sampled":0,"upload_bytes":0,"uploads":4294967295,)"
              R"("vertices":0})");

    diag::FarRegionStats region;
    region.regions = 7;
    region.complete = true;
    region.fading = 2;
    EXPECT_EQ(to_compact(diag::write_far_region_stats(region)),
              R"({"building":0,"bytes":0,"complete":true,"evicted_for_memory":0,"fading":2,)"
              R"("occluded":0,"queued":0,"regions":7,"skirt_triangles":0,"staged":0,"swaps":0,)"
              R"("triangles":0,"wanted":0,"water_triangles":0})");

    diag::SectionBuildStats build;
    build.built = 9;
    build.kinds = {1, 2, 3, 4, 5, 6, 7};
    build.sample_ms_max = nan;
    build.update_ms = 0.5f;
    EXPECT_EQ(to_compact(diag::write_section_build_stats(build)),
              R"({"built":9,"from_disk":0,"kinds":[1,2,3,4,5,6,7],"lite":0,"mesh_ms_total":0.0,)"
              R"("quads":0,"rebuilds":0,"sample_ms_max":null,"sample_ms_total":0.0,)"
              R"("update_ms":0.5,"update_ms_max":0.0})");

    EXPECT_EQ(to_compact(diag::write_worker_stats({.loaded = 121, .pending = 4, .workers = 3})),
              R"({"loaded":121,"pending":4,"workers":3})");
}

TEST(StatsRecords, WritesTheGameTexts) {
    using K = diag::DeathCause::Kind;
    EXPECT_EQ(to_compact(diag::mode_to_json(diag::Mode::Normal)), R"("Normal")");
    EXPECT_EQ(to_compact(diag::mode_to_json(diag::Mode::Dreamer)), R"("Dreamer")");
    EXPECT_EQ(to_compact(diag::camera_view_to_json(diag::CameraView::First)), R"("first")");
    EXPECT_EQ(to_compact(diag::camera_view_to_json(diag::CameraView{1})), R"("rear")");
    EXPECT_EQ(to_compact(diag::camera_view_to_json(diag::CameraView::Front)), R"("front")");

    const char* names[] = {"Impact",    "Drowned", "Rirarod", "Thornhound", nullptr,  "Frozen",
                           "Quicksand", "Lava",    "Vacuum",  "Moon",       "Reentry"};
    for (uint8_t k = 0; k <= 10; ++k) {
        if (!names[k]) continue;
        EXPECT_EQ(to_compact(diag::death_cause_to_json({K{k}, ""})), std::string("\"") + names[k] + "\"");
    }
    EXPECT_EQ(to_compact(diag::death_cause_to_json({K::Beast, "lava_golem"})), R"({"Beast":"lava_golem"})");
}

TEST(StatsRecords, WritesFallShotsAndOptionalGpuTimes) {
    diag::FallShot shot{{1, 2, 3}, {0.5f, inf, -1}, {4, 5, 6}, {nan, 0, 0}};
    EXPECT_EQ(to_compact(diag::write_fall_shot(shot)),
              R"({"end":[4.0,5.0,6.0],"focus":[null,0.0,0.0],"start":[1.0,2.0,3.0],)"
              R"("via":[0.5,null,-1.0]})");

    diag::Value::Object absent;
    diag::write_gpu_pass_ms_field(absent, std::nullopt);
    diag::write_gpu_passes_field(absent, std::nullopt);
    EXPECT_EQ(to_compact(diag::Value(absent)), R"({"gpu_pass_ms":null,"gpu_passes":null})");

    diag::Value::Object present;
    diag::write_gpu_pass_ms_field(present, std::array<float, 3>{0.25f, nan, 2});
    std::array<float, 14> passes{};
    passes[13] = inf;
    diag::write_gpu_passes_field(present, passes);
    const diag::Value value(present);
    const auto* pass_ms = value.find("gpu_pass_ms");
    ASSERT_TRUE(pass_ms);
    EXPECT_EQ(to_compact(*pass_ms), "[0.25,null,2.0]");
    const auto* all = present.at("gpu_passes").as_array();
    ASSERT_TRUE(all);
    ASSERT_EQ(all->size(), 14u);
    EXPECT_TRUE((*all)[13].is_null());
    EXPECT_EQ((*all)[0], diag::Value(0.0));
}

// The fragments a pixel: absent from a frame not counted; a counted frame writes every pass (null
// for those not the camera's) and their sum over the counted ones.
TEST(StatsRecords, WritesTheCountedPassesFragmentsAndTheirSum) {
    diag::Value::Object absent;
    diag::write_overdraw_fields(absent, std::nullopt);
    EXPECT_EQ(to_compact(diag::Value(absent)), "{}");

    std::array<float, 14> passes;
    passes.fill(nan);
    passes[3] = 4.0f;
    passes[4] = 2.25f;
    passes[11] = 1.0f;
    passes[13] = 0.0f;
    diag::Value::Object present;
    diag::write_overdraw_fields(present, passes);
    EXPECT_EQ(to_compact(diag::Value(present)),
              R"({"overdraw":7.25,"overdraw_passes":[null,null,null,4.0,2.25,null,null,null,null,null,null,)"
              R"(1.0,null,0.0]})");

    diag::RenderStats s;
    const diag::Value uncounted = diag::write_render_stats(s);
    EXPECT_EQ(uncounted.find("overdraw"), nullptr);
    EXPECT_EQ(uncounted.find("overdraw_passes"), nullptr);
    s.pass_overdraw = passes;
    const diag::Value counted = diag::write_render_stats(s);
    ASSERT_TRUE(counted.find("overdraw"));
    EXPECT_EQ(*counted.find("overdraw"), diag::Value(7.25));
}

}  // namespace
