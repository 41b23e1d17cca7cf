#pragma once
// Drawing a frame: the world scene under the interface on the GPU, or the plain window before the
// renderer exists.
#include "base/error.h"

namespace mf::gpu {
struct Renderer;
}

namespace mf::app {

struct App;

// Hands the player's view range to the renderer: the frame's fog and far fade follow the setting.
void hand_view_setting(const App& app, gpu::Renderer& renderer);
// One frame on the GPU: rebuild when asked, wait for the slot, record, submit and present.
Result<void> draw_world_frame(App& app);
// Draws the frame: scene, HUD and menus through the renderer, else the plain window.
Result<void> render_frame(App& app);
// Sends the frame the screen holds back (a software device's, see `Screen::defer_present`) to the
// window now: while nothing is drawn, it would wait for the next frame's submission.
Result<void> present_held_frame(App& app);

}  // namespace mf::app
