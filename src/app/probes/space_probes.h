#pragma once
// The Moon trip scene of probe mode ("lune"): the Moon world of a seed, stood on and looked at,
// its far view measured, then left for space, landed on again and left once more at a spaceship's
// controls; every frame runs the game's arrival check, trip, streaming, tick and offscreen render.
// It lives in the shell, which owns the trips between worlds; probe mode reaches it through its
// options' hook and runs it alone (MORROWFEN_PROBE_ONLY=lune). The frame step and its state are
// shared with the space round trip (app/space_round_trip.h).
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "game/core/input.h"
#include "game/game_states.h"
#include "gpu/frame/renderer.h"
#include "probe/shared/context.h"
#include "save/session.h"
#include "world/core/view_range.h"
#include "world/stream/world_fwd.h"

namespace mf::probe {
struct GpuObjects;
}

namespace mf::app {

// Writes "lune.json" and "lune-user-view.png" into `out_dir`, then fails when the report shows
// panics, creatures or water on the Moon, or trips in space that had to wait.
Result<void> run_lune_probe(const std::filesystem::path& out_dir, const probe::ProbeOptions& options);

// Which fit of the swap a trip measures: the Moon trip's (a capture of the ball rendered just
// before a trip to the Moon) or the round trip's (trips to the Moon and planets 0 to 4, no render).
enum class SwapFitKind : uint8_t { Moon, RoundTrip };

// What every frame step reads and changes: the open world and its game, the register of places,
// the caught failures and the trips made.
struct SpaceProbeState {
    probe::ProbeContext ctx;  // the GPU objects, the open world and the output folder
    std::unique_ptr<world::World> world;
    game::GameHandle game;
    save::WorldSession session;
    std::optional<gpu::StreamingUpdate> handoff;
    std::vector<std::string> panics;
    base::json::Value::Array trips;
    uint64_t home_seed = 0;
    uint64_t workers = 2;
    int32_t view_radius = world::kDefaultViewRadius;
    float clock = 0.0f;  // the sky's time of day, 1100 per day
    uint32_t frame_count = 0;
    SwapFitKind swap_fit = SwapFitKind::Moon;

    explicit SpaceProbeState(uint64_t seed);
    ~SpaceProbeState();

    // Points the context at the GPU objects, the open world and its game, drawn as world `seed`.
    void bind_context(probe::GpuObjects& g, const std::filesystem::path& out_dir,
                      const probe::ProbeOptions& options, uint64_t seed);
};

// The costs of one frame step, in milliseconds, and the render's figures when it rendered.
struct SpaceFrame {
    float total_ms = 0.0f;
    float tick_ms = 0.0f;
    float stream_ms = 0.0f;
    float standby_ms = 0.0f;  // our trips open their world at once: nothing is made ahead
    float render_ms = 0.0f;
    std::optional<gpu::RenderStats> stats;
};

// One frame as the app plays it, at the fixed step: the arrival check, a trip when one is due
// (its swap fit measured), streaming by altitude, one game tick, and an offscreen frame when
// `force_render` or when streaming brought something. Failures become texts in `panics`.
SpaceFrame space_frame_step(SpaceProbeState& s, const game::FrameInput& input, bool force_render,
                            std::string_view label);

// The place byte of the open world: 0..7 a planet, 8 the home surface, 9 Hell, 10 the Moon.
uint8_t open_place(const world::World& world);
// The counts the debug overlay shows (living creatures and beasts, arrows, particles and the
// player's motion), the overlay's report lines, and the world's worker figures.
base::json::Value entity_counts_value(const game::Game& game);
base::json::Value overlay_report(const world::World& world, const game::Game& game,
                                 const std::optional<gpu::RenderStats>& render);
base::json::Value worker_value(const world::World& world);

}  // namespace mf::app
