#pragma once
// F3 and F4 in play: whether the debug overlay is shown, its model rebuilt at most every 0.25 s
// while shown (the interface painter draws it once it exists), and the copy of its report text.
#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "diag/overlay.h"
#include "world/stream/world_fwd.h"

namespace mf::game {
struct AimRecord;
struct AvatarState;
struct CreaturesState;
struct EffectsState;
struct Player;
}  // namespace mf::game
namespace mf::app {

struct App;

struct DebugView {
    uint8_t mode = 0;                // 0 hidden, 1 shown, 2 shown with the second mode flag
    std::optional<double> built_at;  // monotonic seconds of the last build; none rebuilds next frame
    std::optional<diag::DebugOverlay> model;
    diag::FrameSamples samples;
};

// F3: hidden → shown → shown (second flag) → hidden; the next frame rebuilds.
void step_debug_view(DebugView& view);
bool debug_view_shown(const DebugView& view);
// Shown, and never built or built 0.25 s or more before `now`.
bool debug_rebuild_due(const DebugView& view, double now);
// Keeps the frame time, and the renderer's GPU time when it measured one, among the recent
// samples the Performance card reads.
void note_debug_frame(DebugView& view, double frame_seconds, std::optional<float> gpu_ms = std::nullopt);
// The Performance card's timing figures: the renderer's last frame with the frame routine's own
// CPU times added, system by system.
diag::TimingStats frame_timing(const std::optional<diag::RenderStats>& render,
                               const std::array<float, 13>& shell_ms);

// The overlay's inputs from the open world and the game played in it.
// The overlay's target rows from what the player aims at: the aimed block (its variant name,
// cell and auxiliary byte), or the aimed creature, beast or catch (with its health bar if any).
using AimedBlockLookup =
    std::function<std::pair<std::string, std::uint8_t>(std::array<std::int32_t, 3> cell)>;
void fill_debug_target(diag::DebugInputs& in, const game::AimRecord& aim, const AimedBlockLookup& block);
diag::DebugInputs debug_inputs(const world::World& world, const game::Player& player,
                               const game::AimRecord& aim, const game::AvatarState& avatar,
                               const game::CreaturesState& creatures, const game::EffectsState& effects);

using ClipboardCopy = std::function<std::expected<void, std::string>(std::string_view)>;
// F4: stores the fresh model and copies its report text; returns the announcement for the chat.
std::string copy_debug_report(DebugView& view, diag::DebugOverlay fresh, const ClipboardCopy& copy,
                              diag::Translate tr);

// The shell's side: the keys (while playing), and the rebuild of each frame while shown.
void handle_debug_key(App& app, int scancode);
void update_debug_view(App& app, double now);

}  // namespace mf::app
