#pragma once
// The dialog of a close whose save failed: the game stays open, shows why and lets the player
// retry, save in the fallback folder or quit without saving.
#include <optional>
#include <string>
#include <vector>

#include "ui/toolkit/context.h"

namespace mf::ui {

struct QuitFailure {
    std::string reason;                           // why the save failed, as the save said it
    std::string elsewhere;                        // the fallback folder "save elsewhere" writes to
    std::optional<std::string> elsewhere_failed;  // why the last save there failed
    friend bool operator==(const QuitFailure&, const QuitFailure&) = default;
};

enum class QuitChoice : uint8_t { Retry = 0, SaveElsewhere = 1, QuitUnsaved = 2 };

// Draws the dialog over the screen; the button chosen this frame, if any.
std::optional<QuitChoice> quit_failure_dialog(UiContext& ctx, const QuitFailure& failure);

}  // namespace mf::ui
