#pragma once
// The space trip of probe mode ("space_trip"): one camera without an avatar flies from the ground
// up into orbit, past the largest rock of the Belt, down towards the Moon and back to the ground,
// along eleven stations, every frame made by the game's own streaming by altitude, model-part
// stages and offscreen renderer. At each station it measures the frames of the leg that led there,
// the CPU time of each section of a frame, the GPU time of each pass and the memory and work of
// the last frame, and writes them as "space_trip.json". It lives in the shell, which owns the
// model-part stages of a frame.
#include <array>
#include <cstdint>
#include <glm/vec3.hpp>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/probes/frame_parts.h"
#include "base/error.h"
#include "base/json.h"
#include "diag/stats_records.h"
#include "sky/orbit_band.h"
#include "world/stream/streaming/altitude_stream.h"

namespace mf::probe {
struct ProbeContext;
}

namespace mf::app {

struct TripStation {
    std::string_view name;
    glm::vec3 eye{0.0f};
    glm::vec3 look{0.0f};  // normalized only when used
    float sky_time = 220.0f;
};

// MORROWFEN_TRIP_VIEW as text: a 32-bit signed decimal (an optional sign, then digits only) gives
// the wider view radius clamped to 3..24; anything else none.
std::optional<int32_t> trip_view_radius(std::optional<std::string_view> text);
// MORROWFEN_TRIP_NO_PRELOAD: the held updates are dropped only for exactly "1".
bool trip_drops_preload(std::optional<std::string_view> text);

// The ground eye's height over a column whose ground is at `h`: never below 3 + 1.7.
float trip_ground_y(int32_t h);
// The rock of largest radius (IEEE total order; among equals the last one listed); none of none.
std::optional<sky::OrbitRock> largest_belt_rock(std::span<const sky::OrbitRock> rocks);
// Where the trip looks at the rock from: 25 blocks off its surface towards the Belt point
// (9200, 12000, 0), 8 above; straight along +x when the centre is that point.
glm::vec3 belt_rock_eye(glm::vec3 center, float radius);
// The eleven stations in trip order, for the spawn point, the ground eye's height and the rock.
std::vector<TripStation> trip_stations(const std::array<float, 3>& spawn, float ground_y,
                                       glm::vec3 rock_center, float rock_radius);
// Step k (1..steps) of the leg from `from` to `to` in `steps` steps (18 on the full trip); the
// last step lands exactly on `to`.
glm::vec3 leg_point(glm::vec3 from, glm::vec3 to, uint32_t k, uint32_t steps = 18);

// The process's resident set in whole MiB from the text of /proc/self/statm (its second field, in
// 4096-byte pages); 0 without the text or without a number there.
double rss_mb_from_statm(std::optional<std::string_view> text);
// The residency as a report shows it: "Ground", "Returning" or the parked record with its fields.
std::string residency_text(const world::Residency& r);

// What a station gathered: its leg times, its sections' times, its passes' and frames' GPU times,
// and the figures of its last frame.
struct StationSamples {
    std::vector<float> leg_ms;
    std::map<std::string, std::vector<float>, std::less<>> sections;
    std::vector<std::vector<float>> passes = std::vector<std::vector<float>>(14);
    std::vector<float> gpu_totals;
    diag::RenderStats last;
    uint64_t parts = 0;
    uint64_t loaded_chunks = 0;
    uint64_t pending_chunks = 0;
    double rss_mb = 0.0;
    std::string residency;
};
// One timed frame's sections into the samples: the streaming time, the part stages' laps, the
// renderer's four CPU parts and the rest of the frame time `frame_ms` as "submit_and_wait"; its
// pass and frame GPU times when it has them.
void add_timed_frame(StationSamples& samples, float streaming_ms, const PartTimings& laps,
                     const diag::RenderStats& stats, float frame_ms);
base::json::Value station_report(const TripStation& station, StationSamples samples);

Result<base::json::Value> run_space_trip_probe(probe::ProbeContext& ctx);

}  // namespace mf::app
