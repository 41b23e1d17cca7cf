#include "diag/trace.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

#include "diag/overlay.h"

namespace {

namespace diag = mf::diag;
using mf::base::json::to_compact;

TEST(RenderStatsRecord, NullsAndSortedKeys) {
    diag::RenderStats s;
    s.upload.meshes = 2;
    s.upload.resident = 40;
    s.visible_chunks = 12;
    s.active_lanterns = 3;
    s.handheld_lantern = true;
    s.block_light_ms = std::numeric_limits<float>::quiet_NaN();
    s.cpu_ms = {1.5f, 0.25f, 2.0f, 3.75f};
    s.far_map.canopy_trees = 0.5f;
    const std::string text = to_compact(diag::write_render_stats(s));
    // A frame without GPU timestamps writes null for the three GPU members.
    for (const char* member :
         {R"("gpu_ms":null)", R"("gpu_pass_ms":null)", R"("gpu_passes":null)", R"("block_light_ms":null)",
          R"("active_lanterns":3)", R"("handheld_lantern":true)", R"("cpu_ms":[1.5,0.25,2.0,3.75])",
          R"("visible_chunks":12)",
          R"("upload":{"bytes":0,"chunk_bytes":0,"horizon_bytes":0,"meshes":2,"queued":0,"resident":40})",
          R"("canopy_trees":0.5)", R"("far_voxels":{"building":0)"})
        EXPECT_NE(text.find(member), std::string::npos) << member << " in " << text;
    EXPECT_EQ(text.rfind(R"({"active_lanterns":)", 0), 0u) << text;
    EXPECT_NE(text.find(R"("visible_fixture_instances":0})"), std::string::npos) << text;
    EXPECT_EQ(text.back(), '}');
    EXPECT_EQ(text.find("visible_fixture_instances") + std::string(R"(visible_fixture_instances":0})").size(),
              text.size());

    s.gpu_ms = 4.5f;
    s.gpu_pass_ms = std::array<float, 3>{1.0f, std::numeric_limits<float>::infinity(), 2.0f};
    const std::string timed = to_compact(diag::write_render_stats(s));
    EXPECT_NE(timed.find(R"("gpu_ms":4.5)"), std::string::npos) << timed;
    EXPECT_NE(timed.find(R"("gpu_pass_ms":[1.0,null,2.0])"), std::string::npos) << timed;
}

TEST(FrameTrace, WritesTheFourRecordsOneFramePerLine) {
    const auto path =
        std::filesystem::temp_directory_path() / ("mf-trace-" + std::to_string(getpid()) + ".jsonl");
    {
        auto trace = diag::FrameTrace::open(path);
        ASSERT_TRUE(trace) << trace.error().message();
        diag::FrameTraceRecords r;
        r.world = {120, 7, 4};
        r.render.visible_chunks = 9;
        r.mode = diag::Mode::Dreamer;
        r.camera = diag::CameraView::Rear;
        ASSERT_TRUE(trace->write(diag::frame_trace_object(r, {{"frames", 1u}})));
        r.mode = diag::Mode::Normal;
        r.camera = diag::CameraView::First;
        ASSERT_TRUE(trace->write(diag::frame_trace_object(r, {{"frames", 2u}})));
    }
    std::ifstream in(path);
    std::string first, second, rest;
    ASSERT_TRUE(std::getline(in, first));
    ASSERT_TRUE(std::getline(in, second));
    EXPECT_FALSE(std::getline(in, rest));
    std::filesystem::remove(path);

    EXPECT_EQ(
        first.rfind(R"({"camera":"rear","frames":1,"mode":"Dreamer","render":{"active_lanterns":0,)", 0), 0u)
        << first;
    EXPECT_NE(first.find(R"("world":{"loaded":120,"pending":7,"workers":4}})"), std::string::npos) << first;
    EXPECT_NE(first.find(R"("visible_chunks":9)"), std::string::npos) << first;
    EXPECT_EQ(second.rfind(R"({"camera":"first","frames":2,"mode":"Normal",)", 0), 0u) << second;
}

TEST(RenderStatsRecord, FeedsTheOverlaysTimingFigures) {
    diag::RenderStats s;
    s.draw_calls = 321;
    s.pipeline_binds = 17;
    EXPECT_FALSE(diag::timing_of_frame(s).gpu_valid);
    std::array<float, 14> passes{};
    passes[3] = 2.5f;
    s.gpu_passes = passes;
    const diag::TimingStats t = diag::timing_of_frame(s);
    EXPECT_TRUE(t.gpu_valid);
    EXPECT_EQ(t.gpu_ms[3], 2.5f);
    EXPECT_EQ(t.draws, 321u);
    EXPECT_EQ(t.pipelines, 17u);
}

TEST(FrameTrace, AFolderThatIsMissingIsAnError) {
    EXPECT_FALSE(diag::FrameTrace::open("/nonexistent-folder/trace.jsonl"));
}

}  // namespace
