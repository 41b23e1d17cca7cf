#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "app/window/app.h"
#include "app/window/drawing.h"
#include "app/worlds/saves.h"
#include "gpu/frame/renderer.h"
#include "save/settings.h"
#include "save/store.h"

namespace mf::app {
namespace {

// The player's view distance reaches the frame: the fog closes in at the streamed distance and
// the far fade and horizon haze sit at the setting's far distance (a read 5 snaps up to 6).
TEST(ViewSetting, ThePlayersViewDistanceReachesTheFrame) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("mf-view-setting-" + std::to_string(::getpid()));
    struct Case {
        int32_t setting;
        int32_t radius;
        float far;
    };
    for (const Case c :
         {Case{4, 4, 672.0f}, Case{5, 6, 896.0f}, Case{12, 12, 3072.0f}, Case{24, 24, 8192.0f}}) {
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        save::Settings settings = save::default_settings("en");
        settings.view_distance = c.setting;
        ASSERT_TRUE(save::save_settings(save::SaveStore(folder, std::nullopt), settings));
        App app;
        app.settings_dir = folder;
        load_settings_at_start(app);
        EXPECT_EQ(view_range_setting(app).radius, c.radius) << c.setting;

        gpu::Renderer renderer;
        hand_view_setting(app, renderer);
        const gpu::FrameData frame =
            gpu::build_frame(gpu::SceneInput{}, gpu::frame_settings(renderer, 0, true), {}, {});
        EXPECT_EQ(frame.block->camera_light.x, c.far) << c.setting;
        EXPECT_FLOAT_EQ(frame.block->scene.x, (static_cast<float>(c.radius) - 0.17f) * 24.0f) << c.setting;
    }
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace mf::app
