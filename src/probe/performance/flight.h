#pragma once
// The flight scene: the main thread's frames timed while the avatar travels over four landscapes
// at three paces, nothing drawn. Its pieces: the frame-time statistics of a series, the phase
// timer of a frame, the stand-in for the renderer's chunk uploads, one timed run with its report,
// and the scene's views and settings.
#include <absl/container/flat_hash_set.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "base/switches.h"
#include "gpu/frame/renderer.h"
#include "probe/shared/context.h"
#include "world/core/pos.h"
#include "world/stream/world_fwd.h"

namespace mf::game {
struct Game;
}

namespace mf::probe {

using FlightClock = std::chrono::steady_clock;

// A scene setting read now: unset when not valid UTF-8.
std::optional<std::string> scene_setting(base::Switch s);

// Sorts in IEEE 754 total order: negative NaN, −∞, negatives, −0, +0, positives, +∞, NaN.
void sort_total_order(std::vector<float>& samples);

// {"max", "mean", "p50", "p95", "p99"} of a series by nearest rank, each rounded to three places
// in single precision (null when not finite); null for an empty series.
base::json::Value frame_time_stats(std::vector<float> samples);

// Milliseconds from `from` to `to` in single precision; 0 when `to` is not after `from`.
float elapsed_ms(FlightClock::time_point from, FlightClock::time_point to);

// The calling thread's own terrain columns and river-region build time since it started.
struct ThreadWork {
    uint64_t columns = 0;
    double region_wait_ms = 0.0;
};
ThreadWork thread_work();

struct PhaseWork {
    uint64_t columns = 0;
    double region_wait_ms = 0.0;
};

// One frame cut into consecutive phases: every mark charges the time and the thread's work since
// the previous mark (the first since the frame start) to its name.
struct PhaseTimer {
    std::map<std::string_view, float> times;
    std::map<std::string_view, PhaseWork> work;
    ThreadWork last_counters;
    FlightClock::time_point last_instant;

    void start_frame(FlightClock::time_point frame_start, ThreadWork counters);
    void mark(std::string_view name, FlightClock::time_point now, ThreadWork counters);
};
// Marks with the clock and the calling thread's counters.
void mark_phase(PhaseTimer& timer, std::string_view name);

// What one frame's uploads did.
struct UploadFrame {
    uint32_t arrived = 0;
    uint32_t uploads = 0;
    float kib = 0.0f;
    uint32_t queue = 0;
    bool horizon_recentred = false;
};

// The renderer's chunk uploads as the flight models them: meshes wait in a queue, a budget of them
// (the queue's length clamped to 4..12, at most 8 MiB unless one mesh alone is larger) is packed a
// frame, and packed keys are resident until unloaded.
struct UploadModel {
    std::deque<gpu::QueuedChunkMesh> queue;
    absl::flat_hash_set<world::ChunkKey> resident;
    std::vector<uint8_t> staging;
    std::vector<uint8_t> horizon_pack;
    int32_t horizon_recentres = 0;
    uint64_t horizon_pack_max = 0;
};
inline constexpr uint64_t kUploadFrameBytes = 8u << 20;

// The upload size of a queued chunk mesh (its stored image, or its meshes as packed).
uint64_t queued_upload_size(const gpu::QueuedChunkMesh& mesh);
// One frame: the horizon pack, the unloaded and arrived chunks, then the uploads.
UploadFrame upload_and_pack(UploadModel& model, gpu::StreamingUpdate& update);
// Chunk cells within the view (view − 0.17 chunks) around `at` and, beyond 34 m, in the forward
// cone of direction (ux, uz), that are not resident.
uint32_t view_cells_missing(const absl::flat_hash_set<world::ChunkKey>& resident, float x, float z,
                            int32_t view, float ux, float uz);

// The stream sections the World times in each pump, in their fixed order.
inline constexpr std::array<std::string_view, 6> kStreamSections{
    "horizon", "plan", "chunks", "ground_props", "cave_sea_flora_props", "tree_models"};

// The accounting of one run: the series, totals and frame records its frames leave.
struct FlightRun {
    std::vector<float> frame_times, steps, uploads, upload_kib, arrived, upload_queue, view_missing, speed;
    float travelled = 0.0f;
    std::array<std::vector<float>, 6> sections;
    std::map<std::string_view, std::vector<float>> phases;
    std::map<std::string, float, std::less<>> stage_totals;
    std::map<std::string_view, uint64_t> columns;
    std::map<std::string_view, double> region_wait;
    uint64_t over_16 = 0;
    uint64_t over_33 = 0;
    int32_t horizon_recentres = 0;
    uint64_t horizon_pack_max = 0;
    std::vector<std::pair<float, base::json::Value>> records;

    FlightRun();
};

// What a frame hands to the accounting besides its phase timer.
struct FlightFrame {
    float t = 0.0f;
    float time_ms = 0.0f;
    uint32_t steps = 0;
    UploadFrame upload;
    std::array<float, 6> sections{};
    std::vector<std::pair<std::string, float>> step_top;
};
// The end of a frame: the phase series, the slow-frame counts and the frame record. The frame's
// samples are appended by the caller.
void fold_flight_frame(FlightRun& run, const PhaseTimer& timer, const FlightFrame& frame);
// The frame's top six tick entries, largest first (stable in name order), "n_" counts left out.
std::vector<std::pair<std::string, float>> top_tick_stages(
    const std::map<std::string, float, std::less<>>& timings);
// The run report of the 25 keys.
base::json::Value flight_run_report(FlightRun run, std::string_view route, uint8_t pace, int32_t view,
                                    float seconds);

inline constexpr std::array<std::string_view, 3> kPaceNames{"dreamer", "sprint", "car"};

// The dreamer's tick controls: ascend while G + 25 > y, descend while y > G + 70.
struct DreamerControls {
    bool ascend = false;
    bool descend = false;
};
DreamerControls dreamer_controls(float y, float highest_ground);

// The minute of day the night lights and motes read: frac(solar / 1440 + 0.67 / 2π + 0.25) × 1440.
uint16_t flight_minute_of_day(double solar);

// One timed run: set-up, settle (90 s at most), then `seconds` of paced frames. Never fails.
// `actors` (the shell's) adds the figures and world objects to the frame's model parts.
base::json::Value run_flight_probe(world::World& world, game::Game& game, std::string_view route, int32_t x,
                                   int32_t z, float dir_x, float dir_z, uint8_t pace, int32_t view,
                                   float seconds, PlayerActorsFn actors = nullptr);

// The scene's three settings.
struct FlightSettings {
    std::vector<int32_t> views{6, 12};
    float seconds = 25.0f;
    std::optional<std::vector<std::string>> runs;  // unset: every run
};
FlightSettings parse_flight_settings(std::optional<std::string_view> views,
                                     std::optional<std::string_view> seconds,
                                     std::optional<std::string_view> runs);

// A start place with its heading.
struct FlightView {
    std::string_view route;
    int32_t x = 0;
    int32_t z = 0;
    float dx = 0.0f;
    float dz = 0.0f;
};
// The runs the settings pick, in order: per view distance, per view, dreamer, car, sprint (car
// and sprint only at distances equal to the first), with their seconds (sprint at most 20).
struct FlightRunPlan {
    size_t view = 0;
    uint8_t pace = 0;
    int32_t distance = 0;
    float seconds = 0.0f;
    std::string label;
};
std::vector<FlightRunPlan> plan_flight_runs(const FlightSettings& settings,
                                            const std::array<FlightView, 4>& views);

// The scene: {"runs", "workers"}; fails only when the geography search does.
Result<base::json::Value> run_flight_views(const std::filesystem::path& out_dir, world::World& world,
                                           game::Game& game, PlayerActorsFn actors = nullptr);

}  // namespace mf::probe
