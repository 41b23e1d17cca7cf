#pragma once
// The worlds scene of probe mode: one fixed flat test world followed through the whole
// persistence path (metadata, opening, generation, save, the worlds list, reading back, its
// thumbnail), then a second new world timed on the world-loading thread. It lives in the shell,
// which owns the session opening and the thumbnails; the probe runner reaches it through its
// options' hook.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "base/error.h"
#include "base/json.h"
#include "world/relief/finite_map.h"
#include "world/seeds/world_kind.h"

namespace mf::probe {
struct ProbeContext;
}

namespace mf::app {

inline constexpr uint64_t kWorldsProbeSeed = 1592652199;  // 0x5EEDF1A7
inline constexpr uint64_t kLoadingProbeSeed = 279797485;  // 0x10AD5EED
inline constexpr uint64_t kWorldsProbeHellSeed = 0x486A3AB4BBE56C6CULL;

// The test world's options: flat, a 512 m map, no Hell, space, structures, kit or cities.
world::GeneratorOptions probe_generator_options();

// The options in one line: the type's name, then what differs from a full world, " · " between.
std::string world_option_summary(const world::GeneratorOptions& options);
// "YYYY-MM-DD hh:mm" in UTC of seconds since 1970; "never" for 0.
std::string last_played_date_text(uint64_t seconds);

// The world workers: the option (0 gives 1, at most 12), else the logical processors less four
// kept for the rest, between 2 and 10 (2 when the count is unknown).
uint64_t probe_worker_count(std::optional<uint64_t> option, unsigned logical_processors);

// "Sea", "Abyss" or "Rim { t: 0.5 }" for a column's place against the map's edge.
std::string map_zone_text(const world::MapLimitFalloff& falloff);

// A thumbnail's mean colour (sums truncated by the pixel count) and the pixels of its top quarter
// (the first quarter of the bytes) whose red is below their blue: sky.
struct ThumbnailFigures {
    std::array<uint64_t, 3> mean_rgb{};
    uint64_t top_quarter_blueish = 0;
};
ThumbnailFigures measure_thumbnail(std::span<const uint8_t> rgba);

// What the loading timer reads and does, so that its loop runs on a clock of the test's own.
// Times are milliseconds since the instant taken just before the loading thread started.
struct LoadingSteps {
    std::function<double()> now_ms;
    std::function<void(uint32_t ms)> sleep;
    std::function<bool()> loader_finished;
    std::function<uint8_t()> stage;
    // Joins the loader and keeps its world; the player's position and the world's kind name.
    std::function<Result<std::pair<std::array<float, 3>, std::string>>()> take;
    std::function<void()> stream;  // one streaming pass around the player
    std::function<std::pair<uint64_t, uint64_t>()> near_ready;
    std::function<bool()> horizon_ready;  // a Hell world counts as ready
};
// The loading report: stages seen while polling every 16 ms (at most 120 s), the world's arrival,
// the near disc's timeline until it is whole (at most 120 s from the start) and the horizon
// (null past 60 s).
Result<base::json::Value> time_loading(const LoadingSteps& steps);

// Writes the loading world's metadata into `saves`, loads it on a world-loading thread and times
// it (`time_loading`); the loaded world is dropped before it returns.
Result<base::json::Value> time_world_loading(const std::filesystem::path& saves,
                                             std::optional<uint64_t> workers);

// The scene: the report object stored under "worlds".
Result<base::json::Value> run_worlds_probe(probe::ProbeContext& ctx);

}  // namespace mf::app
