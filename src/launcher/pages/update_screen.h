#pragma once
// The update screen: the download's stage and progress, the new version's notes, and RETRY,
// PLAY OFFLINE and QUIT. It is shown while an update runs and the player has not chosen to play
// on, and ends by starting the updated executable.
#include <string>

#include "launcher/update/update_check.h"
#include "ui/toolkit/context.h"

namespace mf::launcher {

// Whether the update screen takes the place of the start screens this frame.
bool update_screen_wanted(const UpdateState& state);

// What the player chose on the screen this frame.
struct UpdateScreenResult {
    bool play_requested = false;  // PLAY OFFLINE: the screen is not shown again in this run
    bool quit_requested = false;  // QUIT, or the updated executable was started
};

// Draws one frame of the screen over `screen` at scale `s` and acts on its buttons; `start`
// starts the updated executable once it is in place.
UpdateScreenResult update_screen(UpdateState& state, ui::UiContext& ctx, const ui::Rect& screen, float s,
                                 double now, const ProcessStarter& start = restart_into_update);

// The progress bar's filled share: the downloaded part while downloading or failed, else all of
// it, never under 2%.
float update_bar_fill(const ProgressView& view);

}  // namespace mf::launcher
