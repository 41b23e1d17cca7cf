#pragma once
// The memory scenes: the resize scene, which rebuilds the renderer's targets again and again and
// fails when device memory does not come back, and the memory sample the soak scene takes.
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "base/json.h"
#include "game/game_states.h"
#include "gpu/frame/renderer.h"
#include "probe/shared/context.h"
#include "world/stream/world_fwd.h"

namespace mf::game {
struct Game;
}

namespace mf::probe {

// The rendering library's live device memory: allocations, and bytes ("octets_vivants" of its
// statistics; 0 when absent or not a non-negative integer).
struct DeviceMemoryFigures {
    uint64_t allocations = 0;
    uint64_t bytes = 0;
};
// "octets_vivants" of a statistics object read as above.
uint64_t live_device_bytes(const base::json::Value& stats);
DeviceMemoryFigures device_memory_figures();

// The six sizes of one resize cycle; the last is the render target's own size.
std::array<std::pair<uint32_t, uint32_t>, 6> resize_cycle(uint32_t own_width, uint32_t own_height);
inline constexpr uint32_t kResizeCycles = 34;
inline constexpr uint64_t kResizeAllocationSlack = 2;
inline constexpr uint64_t kResizeByteSlack = 8ull << 20;

// What the resize loop does between its decisions: wait for the device, rebuild the targets at a
// size, read the memory figures, and draw the check frame at the end of a cycle.
struct ResizeSteps {
    std::function<Result<void>()> wait_idle;
    std::function<Result<void>(uint32_t width, uint32_t height)> rebuild;
    std::function<DeviceMemoryFigures()> figures;
    std::function<Result<void>()> check_frame;
};
// 204 resizes through the cycle: the report {baseline, end, peak, resizes, trace}, or "GPU memory
// grows with resizes: " and the report when the end holds more than 2 allocations or 8 MiB over
// the baseline.
Result<base::json::Value> run_resize_cycles(const ResizeSteps& steps, uint32_t own_width,
                                            uint32_t own_height);
// The scene on the probe's renderer, target and world, once the world's first uploads are drawn.
Result<base::json::Value> run_resize_probe(ProbeContext& ctx);

// One memory sample's readings: the process working set (none when the query failed), the
// rendering library's statistics, the live heap bytes and the seconds since the scene started.
struct MemoryReadings {
    std::optional<uint64_t> working_set;
    base::json::Value device_stats;
    uint64_t heap_bytes = 0;
    float seconds = 0.0f;
};
// The sample object of `at` from readings, the world's loaded and pending counts and the frame.
base::json::Value memory_sample_of(std::string_view at, const MemoryReadings& readings, uint64_t chunks,
                                   uint64_t pending, const gpu::RenderStats& stats);
// Seconds between two instants in single precision, rounded to tenths; 0 when `now` is earlier.
float tenths_since(std::chrono::steady_clock::time_point start, std::chrono::steady_clock::time_point now);
// The sample of the running process now.
base::json::Value soak_memory_sample(std::string_view at, const world::World& world,
                                     const gpu::RenderStats& stats,
                                     std::chrono::steady_clock::time_point start);

// ---- The soak scene ----

// MORROWFEN_SOAK_CYCLES: decimal digits after at most one '+', fitting 64 bits; 4 otherwise.
uint64_t soak_cycles_from(const std::optional<std::string>& text);
// MORROWFEN_SOAK_FLIGHT_M: a float ("1500.5", "-5", "1e3", "inf", "NaN"); 12000 when unset or
// unreadable, and when longer than 2^30 m, where adding one 40 m step no longer moves the flight.
float soak_flight_from(const std::optional<std::string>& text);
// A flight length as its label writes it: the shortest text that reads back, "NaN", "inf".
std::string flight_length_text(float metres);

// What settling one soak stop does between its decisions: one frame (stream, gather, render),
// the world's loaded and pending counts after it, and the seconds since the stop began.
struct SoakViewSteps {
    std::function<Result<gpu::RenderStats>()> frame;
    std::function<std::pair<uint64_t, uint64_t>()> loaded_and_pending;
    std::function<float()> elapsed_seconds;
};
// Frames until the world holds chunks, has no work pending and the frame's upload queue is
// empty, or until the budget (seconds) is passed: that frame's figures either way. A render
// failure ends it at once.
Result<gpu::RenderStats> settle_soak_view_steps(const SoakViewSteps& steps, float budget);
// The same on a world and its game at `position` (the eye 1.7 above it, looking 8 m along -z).
Result<gpu::RenderStats> settle_soak_view(ProbeContext& ctx, world::World& world, const game::Game& game,
                                          std::array<float, 3> position, float budget);

// The growth of the six main figures from `reference` to `last` (missing or non-numbers count 0).
base::json::Value soak_growth(const base::json::Value& reference, const base::json::Value& last);

// A home game of the soak: a fresh game on the world with bar set 1 (the Dreamer pack) in use.
game::GameHandle soak_home_game(const world::World& world);

// The soak scene: MORROWFEN_SOAK_CYCLES cycles of home, flight, teleports and the Moon, each
// sampled, then the final home and the growth since cycle 1's home.
Result<base::json::Value> run_soak_probe(ProbeContext& ctx);

}  // namespace mf::probe
