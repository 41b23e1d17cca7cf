#include "app/window/frame_trace.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <string>
#include <thread>

#include "app/scene/scene.h"
#include "app/window/app.h"
#include "base/json.h"
#include "diag/alloc.h"
#include "diag/overlay.h"

namespace mf::app {
namespace {

using base::json::to_compact;

// Each shell system lands under its own key of "shell_ms" and each scene stage under its own key
// of "scene_ms": a system or stage read from the wrong slot would misplace one figure of the
// trace's table.
TEST(FrameTraceMembers, EachTimeGoesUnderItsOwnName) {
    std::array<float, 13> shell{};
    for (size_t i = 0; i < shell.size(); ++i)
        shell[i] = float(i + 1);
    SceneTimes scene{.camera = 0.5f, .world_parts = 1.5f, .trees = 2.5f, .actors = 3.5f, .objects = 4.5f};
    const std::string text = to_compact(diag::Value(frame_trace_members(42, 0.5, shell, scene)));
    struct Case {
        diag::CpuSystem system;
        const char* key;
    };
    for (const Case c : {Case{diag::CpuSystem::Sim, "sim"}, Case{diag::CpuSystem::Stream, "stream"},
                         Case{diag::CpuSystem::Ui, "ui"}, Case{diag::CpuSystem::Prepare, "prepare"},
                         Case{diag::CpuSystem::Wait, "wait"}, Case{diag::CpuSystem::Render, "present"}}) {
        const std::string member =
            std::string("\"") + c.key + "\":" + std::to_string(int(c.system) + 1) + ".0";
        EXPECT_NE(text.find(member), std::string::npos) << member << " in " << text;
    }
    for (const char* member :
         {R"("frames":42)", R"("frame_ms":500.0)",
          R"("scene_ms":{"actors":3.5,"camera":0.5,"objects":4.5,"trees":2.5,"world_parts":1.5})"})
        EXPECT_NE(text.find(member), std::string::npos) << member << " in " << text;

    // A time that could not be measured is null, never a number a table would average in.
    shell[size_t(diag::CpuSystem::Wait)] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_NE(to_compact(diag::Value(frame_trace_members(1, 0.0, shell, {}))).find(R"("wait":null)"),
              std::string::npos);
}

// The renderer reads pass timings back for the trace and for the shown debug overlay, in either
// overlay mode, and for nobody else.
TEST(PassTimings, OnlyTheTraceAndTheShownOverlayReadThem) {
    for (const bool traced : {false, true})
        for (const uint8_t mode : {uint8_t{0}, uint8_t{1}, uint8_t{2}}) {
            App app;
            if (traced) app.args.trace = "frames.jsonl";
            app.debug.mode = mode;
            EXPECT_EQ(pass_timings_read(app), traced || mode != 0) << traced << " " << int(mode);
        }
}

// The log names the render library's holders in English, whatever their number or sparse suffix;
// the game's own holders pass unchanged.
// The heap's free bytes are read off the frame, by a thread of their own: once the figures are
// published the gauge is set again after being cleared, without another frame. The wait is for the
// reading to happen at all, never for how soon.
TEST(MemoryFigures, TheHeapsFreeBytesReachTheirGaugeFromTheirOwnThread) {
    App app;
    publish_memory_figures(app);
    diag::clear_gauge(diag::Gauge::HeapFreeMib);
    const auto heap_free = [] {
        for (const auto& [name, value] : diag::collect_gauges())
            if (name == "heap_free_mib") return true;
        return false;
    };
    for (int i = 0; i < 6000 && !heap_free(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(heap_free());
}

TEST(DeviceHolderLabel, TheLogNamesTheRenderLibrarysHoldersInEnglish) {
    struct Case {
        const char* origin;
        const char* label;
    };
    for (const Case c :
         {Case{"bloc partagé (type 0)", "shared block (type 0)"},
          Case{"bloc partagé (type 12)", "shared block (type 12)"}, Case{"cible de rendu", "render target"},
          Case{"Morrowfen far map (morceau épars)", "Morrowfen far map (sparse piece)"},
          Case{"Morrowfen sampled material", "Morrowfen sampled material"},
          Case{"model_geometry.cpp:278", "model_geometry.cpp:278"}, Case{"", ""}})
        EXPECT_EQ(device_holder_label(c.origin), c.label) << c.origin;
}

}  // namespace
}  // namespace mf::app
