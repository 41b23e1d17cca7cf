#include "launcher/pages/update_screen.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include "gpu/screen/ui_painter.h"
#include "ui/toolkit/fonts.h"

namespace mf::launcher {
namespace {

namespace fs = std::filesystem;

// A 1280 × 720 screen (scale 1): the card's buttons sit 66 below its bottom at 630, RETRY on the
// left half of the content, PLAY OFFLINE on the right; QUIT in the screen's bottom-right corner.
const ImVec2 kRetry{494, 588};
const ImVec2 kPlayOffline{786, 588};
const ImVec2 kQuit{1210, 683};

struct Screen {
    ui::UiContext ctx;
    UpdateState state;
    double time = 100.0;
    int downloads = 0;
    std::vector<fs::path> started;
    gpu::UiDrawList list;

    explicit Screen(UpdateStage stage) {
        ctx.textures.upload = [n = 0u](std::string_view, uint32_t, uint32_t,
                                       std::span<const uint8_t>) mutable { return ++n; };
        EXPECT_TRUE(ui::build_font_atlas(ctx, ui::font_definitions()));
        Manifest m;
        m.version = "0.2.0";
        m.notes.nouveautes = {"Faster boats"};
        state.update_job = UpdateJob{m, std::make_shared<UpdateProgress>()};
        state.update_job->progress->stage = std::move(stage);
        state.start_download = [this](Manifest again) {
            ++downloads;
            return UpdateJob{std::move(again), std::make_shared<UpdateProgress>()};
        };
    }
    UpdateScreenResult frame(ImVec2 mouse, bool left = false, double dt = 0.01) {
        ImGui::SetCurrentContext(ctx.imgui);
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = mouse;
        io.MouseDown[0] = left;
        ui::begin_ui_frame(ctx, 1280, 720, time);
        const UpdateScreenResult r = update_screen(state, ctx, ui::Rect{0, 0, 1280, 720}, 1.0f, time,
                                                   [this](const fs::path& p) -> Result<void> {
                                                       started.push_back(p);
                                                       return {};
                                                   });
        ui::end_ui_frame(ctx, list);
        time += dt;
        return r;
    }
    UpdateScreenResult click(ImVec2 at) {
        frame(at);
        frame(at, true);
        return frame(at);
    }
};

TEST(UpdateScreen, AFailedUpdateOffersRetryAndTheWayOut) {
    Screen screen(Failed{"download: boom"});
    EXPECT_TRUE(update_screen_wanted(screen.state));
    screen.click(kRetry);
    EXPECT_EQ(screen.downloads, 1);
    ASSERT_TRUE(screen.state.update_job);
    EXPECT_EQ(screen.state.update_job->manifest.version, "0.2.0");
    EXPECT_TRUE(std::holds_alternative<Downloading>(read_progress(*screen.state.update_job->progress).stage));

    // While downloading there is no RETRY.
    screen.click(kRetry);
    EXPECT_EQ(screen.downloads, 1);

    const UpdateScreenResult played = screen.click(kPlayOffline);
    EXPECT_TRUE(played.play_requested);
    EXPECT_FALSE(played.quit_requested);
    EXPECT_TRUE(screen.state.update_declined);
    EXPECT_FALSE(update_screen_wanted(screen.state));

    Screen other(Downloading{});
    EXPECT_TRUE(other.click(kQuit).quit_requested);
    EXPECT_FALSE(other.state.update_declined);
}

// The page draws its logo and card over the launcher's backdrop and paints no sky of its own: no
// corner of the screen is covered.
TEST(UpdateScreen, ThePageLeavesTheLaunchersBackdropShowing) {
    Screen screen(Downloading{});
    screen.frame({-100, -100});
    ASSERT_FALSE(screen.list.vertices.empty());
    for (const ImVec2 corner : {ImVec2{4, 4}, ImVec2{1276, 4}, ImVec2{4, 716}, ImVec2{1276, 716}})
        for (size_t i = 0; i + 2 < screen.list.indices.size(); i += 3) {
            const gpu::UiVertex* v[3];
            for (int k = 0; k < 3; ++k)
                v[k] = &screen.list.vertices[screen.list.indices[i + size_t(k)]];
            const auto side = [&](const gpu::UiVertex& a, const gpu::UiVertex& b) {
                return (b.x - a.x) * (corner.y - a.y) - (b.y - a.y) * (corner.x - a.x);
            };
            const float d0 = side(*v[0], *v[1]), d1 = side(*v[1], *v[2]), d2 = side(*v[2], *v[0]);
            const bool inside = (d0 > 0 && d1 > 0 && d2 > 0) || (d0 < 0 && d1 < 0 && d2 < 0);
            EXPECT_FALSE(inside) << "a triangle covers the corner " << corner.x << ", " << corner.y;
        }
}

TEST(UpdateScreen, AReadyUpdateRestartsAfterEightTenthsOfASecond) {
    Screen screen(Ready{"/g/morrowfen", true});
    // Frames at 100, 100.5 and 100.75 s wait; the one at 100.8125 s starts the new executable.
    EXPECT_FALSE(screen.frame({0, 0}, false, 0.5).quit_requested);
    EXPECT_FALSE(screen.frame({0, 0}, false, 0.25).quit_requested);
    EXPECT_FALSE(screen.frame({0, 0}, false, 0.0625).quit_requested);
    EXPECT_TRUE(screen.started.empty());
    EXPECT_TRUE(screen.frame({0, 0}, false, 0.0625).quit_requested);
    EXPECT_EQ(screen.started, std::vector<fs::path>{"/g/morrowfen"});

    Screen aside(Ready{"/d/update/morrowfen", false});
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(aside.frame({0, 0}, false, 1.0).quit_requested);
    EXPECT_TRUE(aside.started.empty());
}

TEST(UpdateScreen, TheBarShowsTheDownloadedShareNeverUnderTwoPercent) {
    struct Case {
        ProgressView view;
        float fill;
    };
    const Case cases[] = {
        {{Downloading{}, 0, 100, 0}, 0.02f},    {{Downloading{}, 50, 100, 0}, 0.5f},
        {{Failed{"x"}, 30, 100, 0}, 0.3f},      {{Verifying{}, 0, 100, 0}, 1.0f},
        {{Ready{"/x", true}, 0, 100, 0}, 1.0f}, {{Downloading{}, 0, 0, 0}, 0.02f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(update_bar_fill(c.view), c.fill);
}

}  // namespace
}  // namespace mf::launcher
