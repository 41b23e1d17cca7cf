#pragma once
// River networks of island worlds: every island is one planning region whose rivers, lakes and
// waterfalls are planned once per world seed and then shared read-only by every thread. Three
// ways in: a blocking get, a non-blocking get that starts one background build ("rivers"), and a
// prefetch ahead of the player ("rivers-near").
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "world/climate/islands.h"
#include "world/relief/waterfall.h"

namespace mf::world {

// The cache key and the planner's input: the island's hash and its bounds in world metres
// (`river_region_at` of the island code finds the region under a point).
using RiverRegion = IslandRiverRegion;

struct Lake {
    float centre_x = 0.0f, centre_z = 0.0f;
    int32_t level = 0;
    uint32_t deep_cells = 0;
    float max_depth = 0.0f;
};

struct RiverSegment {
    float a_x = 0.0f, a_z = 0.0f;  // upstream end
    float b_x = 0.0f, b_z = 0.0f;  // downstream end
    float half_width_a = 0.0f, half_width_b = 0.0f;
    int32_t level = 0;  // water level, that of end b
    float bank = 0.0f;  // bank steepness of the whole reach, 0.6..1.8
    uint8_t is_final = 0;
};

enum class ReachEnd : uint8_t { Sea = 0, Lake = 1, Confluence = 2 };

struct Reach {
    uint32_t joins = 0;
    int32_t joined_reach = -1;
    float junction_distance = 0.0f;
    float length = 0.0f;
    float mouth_x = 0.0f, mouth_z = 0.0f;
    int32_t drop = 0;
    uint16_t end_lake = 0;
    uint16_t start_lake = 0;
    ReachEnd end = ReachEnd::Sea;
};

inline constexpr uint32_t kWaterfallItem = 0x80000000u;

struct RiverNetwork {
    std::vector<uint16_t> lake_ids;  // N·N, row-major; 0 none, k lake k − 1
    std::vector<Lake> lakes;
    std::vector<RiverSegment> segments;
    std::vector<Waterfall> waterfalls;
    std::vector<Reach> reaches;
    std::vector<uint32_t> cell_starts;  // M·M + 1
    std::vector<int32_t> cell_items;    // segment index, or waterfall index | kWaterfallItem
    float origin_x = 0.0f, origin_z = 0.0f;
    uint64_t grid_size = 0;   // N, 16 m drainage cells per side
    uint64_t index_size = 0;  // M, 32 m index cells per side
    double build_ms = 0.0;
    uint32_t land_cells = 0;

    // The items of the index cell holding (x, z); empty outside the index.
    std::pair<const int32_t*, const int32_t*> items_at(float x, float z) const;
};

using SharedRiverNetwork = std::shared_ptr<const RiverNetwork>;

// The region of the island a hit found (whatever its land value), or none when it found none.
std::optional<RiverRegion> river_region_of_hit(const IslandHit& hit);

// The calling thread's four most recent plans in front of the shared map, keyed like it by
// (seed, region key): a fifth drops the oldest. A lookup walks from the oldest; the cache empties
// when the seed registries are cleared.
SharedRiverNetwork cached_river_plan(uint64_t a, uint64_t b);
void cache_river_plan(uint64_t a, uint64_t b, SharedRiverNetwork plan);

// Blocking: builds on the calling thread when needed.
SharedRiverNetwork river_network(uint64_t seed, const RiverRegion& region);
// Never waits: none while the network is not built; the first such request starts the build.
SharedRiverNetwork try_river_network(uint64_t seed, const RiverRegion& region);
// Blocking: every network a column sample inside [x0, x1] × [z0, z1] can need is built when this
// returns, so that samplers that never wait (ThreadMode::NoWaitRivers) find them. Returns how
// many regions were asked for.
size_t await_river_networks(uint64_t seed, float x0, float z0, float x1, float z1);
// Starts a below-normal "rivers-near" build of the region under (x, z) unless built or running.
void prefetch_river_network(uint64_t seed, float x, float z);

// Joins every background build started by `try_river_network` and `prefetch_river_network`.
// Those builds read the generator's process-wide tables, so a process waits here before it ends:
// a joined thread has also taken down its own per-thread caches.
void wait_for_river_builds();

// Per-thread modes read by the carver: never wait for a plan (ThreadMode::NoWaitRivers), and
// record heights for the planner (ThreadMode::RiverSampling).
bool no_wait_rivers();
bool river_sampling();
// Milliseconds this thread spent waiting for or running blocking builds.
double river_wait_ms();

// Counters for tests: plans computed and "rivers" / "rivers-near" threads started in this process.
struct RiverCacheCounters {
    uint64_t plans = 0;
    uint64_t rivers_threads = 0;
    uint64_t near_threads = 0;
};
RiverCacheCounters river_cache_counters();
// Whether a prefetch of (seed, key) is running.
bool river_prefetch_in_flight(uint64_t seed, uint64_t key);

// ---- Planning ----

// Plans one region: samples the island on a 16 m grid and derives the network.
RiverNetwork plan_river_network(uint64_t seed, const RiverRegion& region);

// The grid of a region: N, M and the origin.
struct RiverGrid {
    uint64_t n = 0;
    uint64_t m = 0;
    float origin_x = 0.0f, origin_z = 0.0f;
};
RiverGrid river_grid_of(const RiverRegion& region);

// Whole rows for sampling threads: runs of ceil(rows / parts) rows (the last one shorter), as
// (first row, row count); as many runs as that takes, never more than `parts`.
std::vector<std::pair<std::size_t, std::size_t>> row_runs(std::size_t rows, std::size_t parts);

// Samples the N×N grid of 16-block cells from (x0, z0) on up to `threads` threads, by whole rows:
// for each cell centre on the island `key` (shape at least −0.14) with a ground height, that
// height and the wetness (moisture clamped to 0..1, plus 0.3). Other cells keep their values.
void sample_island_grid(uint64_t seed, float x0, float z0, std::size_t n, std::size_t threads, uint64_t key,
                        std::vector<float>& height, std::vector<float>& wetness);

// The network from sampled height (NaN off the island) and rain grids, N·N each.
RiverNetwork plan_from_grids(uint64_t seed, const RiverGrid& grid, const std::vector<float>& height,
                             const std::vector<float>& rain);

// The ground height of a column before rivers, as the planner samples it.
std::pair<bool, float> pre_river_height(uint64_t seed, int32_t x, int32_t z);

// The carver's incoming height on the planner's sampling threads: the last one recorded.
void record_river_height(float h);
float take_recorded_river_height();
void clear_recorded_river_height();

// ---- Carving and queries ----

struct RiverColumn {
    float height = 0.0f;
    int32_t water_level = 3;
    float bank_wetness = 0.0f;
    uint8_t wet = 0;
};

// Lowers a column into lakes, channels and plunge pools; `s` is the column's bank steepness.
RiverColumn carve_river_column(uint64_t seed, float x, float z, const IslandHit& hit, float h, float s);
// The same against a network already at hand.
RiverColumn carve_with_network(uint64_t seed, const RiverNetwork& net, float x, float z, float h, float s);

// The flow vector of river water at a point; (0, 0) away from rivers. Waits for the plan.
std::pair<float, float> river_current_at(uint64_t seed, float x, float z, const IslandHit& hit);
std::pair<float, float> river_current_in(const RiverNetwork& net, float x, float z);

// The network's waterfalls whose brink lies in [x0, x1) × [z0, z1) (blocking).
std::vector<Waterfall> waterfalls_in_rect(uint64_t seed, float x0, float z0, float x1, float z1);

}  // namespace mf::world
