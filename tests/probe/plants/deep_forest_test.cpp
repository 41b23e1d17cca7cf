// The woodland scene's own steps: the warm-up that waits for uploads within a frame budget, the
// deep-forest switch read from the environment at the time of the report, and the refusal
// without a core.
#include "probe/plants/deep_forest.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/scoped_env.h"
#include "world/stream/world.h"

namespace mf::probe {
namespace {

TEST(WoodlandWarmUp, RendersWhileUploadsWaitWithinItsFrameBudget) {
    struct Case {
        const char* what;
        std::vector<uint64_t> queued;  // each frame's uploads still waiting; the last repeats
        uint32_t frames;
    };
    const Case cases[] = {
        {"nothing waits after the first frame", {0}, 1},
        {"uploads drain on the fourth frame", {9, 5, 1, 0, 7}, 4},
        {"uploads never drain: the budget ends it without an error", {3}, 96},
        {"the budget's last frame drains them", std::vector<uint64_t>(95, 2), 96},
    };
    for (const Case& c : cases) {
        uint32_t rendered = 0;
        auto frames = warm_up_uploads(
            [&]() -> Result<gpu::RenderStats> {
                gpu::RenderStats stats;
                stats.upload.queued = rendered < c.queued.size() ? c.queued[rendered] : c.queued.back();
                if (c.queued.size() == 95 && rendered == 95) stats.upload.queued = 0;
                ++rendered;
                return stats;
            },
            kWoodlandWarmUpFrames);
        ASSERT_TRUE(frames.has_value()) << c.what;
        EXPECT_EQ(*frames, c.frames) << c.what;
        EXPECT_EQ(rendered, c.frames) << c.what;
    }

    // A frame that fails ends the warm-up with its error; no frame follows it.
    uint32_t rendered = 0;
    auto failed = warm_up_uploads(
        [&]() -> Result<gpu::RenderStats> {
            if (++rendered == 3) return fail("device lost");
            gpu::RenderStats stats;
            stats.upload.queued = 4;
            return stats;
        },
        96);
    ASSERT_FALSE(failed.has_value());
    EXPECT_NE(failed.error().chain().find("device lost"), std::string::npos);
    EXPECT_EQ(rendered, 3u);
}

// Off only for exactly "0"; read afresh at each call.
TEST(WoodlandWarmUp, TheDeepForestSwitchIsReadAtTheTimeOfTheReport) {
    struct Case {
        const char* value;
        bool on;
    };
    const Case cases[] = {{nullptr, true}, {"0", false}, {"", true}, {"00", true}, {"1", true}, {" 0", true}};
    test::ScopedEnv env("MORROWFEN_DEEP_FOREST", nullptr);
    for (const Case& c : cases) {
        env.set(c.value);
        EXPECT_EQ(deep_forest_switch_now(), c.on) << (c.value ? c.value : "(unset)");
    }
}

// Without a core the scene refuses before it needs a GPU, whatever the surveys hold.
TEST(WoodlandWarmUp, NoCoreEndsTheSceneWithItsMessage) {
    world::World world =
        world::World::create(7, world::ForestGenerator::Models, world::WorldKind::Biomes, 2, 1);
    WoodlandSurveys surveys;
    surveys.survey_ms = 12;
    auto out = deep_forest_at({}, world, std::move(surveys));
    ASSERT_FALSE(out.has_value());
    EXPECT_EQ(out.error().chain(), "No deep forest core within 1.5 km of the woodland probe");
}

}  // namespace
}  // namespace mf::probe
