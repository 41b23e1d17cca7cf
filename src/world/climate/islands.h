#pragma once
// The island layout of Biomes worlds and the services the terrain columns use around it.
//
// The plane is cut into layout cells of 6400 blocks (rows shifted against each other); each
// cell holds one big island in a corner rectangle and an L-shaped band of strips around it,
// each strip one island or a grid of islets. Every island carries up to ten region sites, each
// with a climate and a biome, and a spine that the island column raises into ridges.
//
// Coordinates: a world point (x, z) becomes a layout point by adding the seed's layout offset
// (`island_cell_origin`) and warping it (`island_warp`). Islands, boxes and sites live in layout
// coordinates; spines in (world + offset) coordinates scaled by 1/1.6.
//
// Every query is a pure function of the seed and its arguments; caches are per thread.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "world/climate/biome.h"

namespace mf::world {

enum class IslandKind : uint8_t { Islet = 0, Isle = 1, BigIsle = 2 };

struct IslandSite {
    float x = 0.0f, z = 0.0f;  // layout coordinates
    float temperature = 0.0f, moisture = 0.0f;
    float relief = 0.0f;
    Biome biome;  // `ext` is the payload of an Ext biome
};

struct IslandSpine {
    float centre_x = 0.0f, centre_z = 0.0f;  // (world + offset) / 1.6
    float dir_x = 1.0f, dir_z = 0.0f;
    float long_half = 0.0f, short_half = 0.0f;  // scaled by 1/1.6
    uint64_t hash = 0;
};

struct Island {
    std::vector<IslandSite> sites;
    uint64_t hash = 0;
    float centre_x = 0.0f, centre_z = 0.0f;
    float half_x = 0.0f, half_z = 0.0f;  // after the islet inset
    IslandSpine spine;
    float corner_radius = 0.0f;
    float coast_inset = 0.0f;
    bool home = false;
    IslandKind kind = IslandKind::Islet;
};

struct IslandBox {
    uint64_t tag = 0;  // 1: holds islands[index]; 0: empty sea
    uint64_t index = 0;
    float min_x = 0.0f, min_z = 0.0f, max_x = 0.0f, max_z = 0.0f;  // before any inset
};

// The islands of one 6400-block layout cell; built once per (seed, cell), then read-only.
struct IslandLayoutCell {
    std::vector<IslandBox> boxes;
    std::vector<Island> islands;
};
using SharedIslandCell = std::shared_ptr<const IslandLayoutCell>;

struct IslandHit {
    bool found = false;
    uint64_t index = 0;  // into cell->islands
    SharedIslandCell cell;
    float wx = 0.0f, wz = 0.0f;  // warped layout point
    float ox = 0.0f, oz = 0.0f;  // layout offset of the seed
    float land = -1.0f;          // inland value: about +1 per 192 blocks inward, −1 off islands

    const Island& island() const;  // only when found
};

struct IslandBlendEntry {
    Biome biome;
    float weight = 0.0f;
};

struct IslandBlend {
    IslandBlendEntry entries[3];
    float temperature = 0.5f, moisture = 0.5f;
    float relief = 0.1f;
};

struct IslandInfo {
    uint64_t hash = 0;
    float centre_x = 0.0f, centre_z = 0.0f;
    uint64_t site_count = 0;
    float land = -1.0f;
    uint8_t kind = 255;  // 255 when there is no island
};

struct IslandSummary {
    uint64_t hash = 0;
    IslandKind kind = IslandKind::Islet;
    std::vector<Biome> site_biomes;
};

// One region of river planning: an island's box in world coordinates with a 436-block margin.
struct IslandRiverRegion {
    uint64_t key = 0;  // the island hash
    float min_x = 0.0f, min_z = 0.0f, max_x = 0.0f, max_z = 0.0f;
};

// The island under a world point and its land value.
IslandHit island_at(uint64_t seed, float x, float z);

// The layout warp of a point already shifted by the layout offset (at most 428 blocks per axis).
std::pair<float, float> island_warp(uint64_t seed, float x, float z);

// The islands of layout cell (cx, cz) whose lower corner lies at the origin (layout
// coordinates), straight from the seed, before the regional pass.
IslandLayoutCell island_records_of_cell(uint64_t seed, int32_t cx, int32_t cz, float origin_x,
                                        float origin_z);

// The per-thread cell table (32 direct-mapped slots): a miss builds the cell, applies
// `regional_biome_at` and replaces the slot.
SharedIslandCell island_cell_cache(uint32_t slot, uint64_t seed, int32_t cx, int32_t cz, float origin_x,
                                   float origin_z);

// ---- Biome sites of an island ----

// The frame an island's site climates are sampled in: its centre and size, the unit direction and
// strength of its climate gradient, its base climate and its hash.
struct IslandClimateFrame {
    float centre_x = 0.0f, centre_z = 0.0f;
    float size = 1.0f;
    float dir_x = 1.0f, dir_z = 0.0f;
    float strength = 0.0f;
    float temperature = 0.5f, moisture = 0.5f;
    uint64_t island_hash = 0;
};

// The (temperature, moisture) sample of each site position, the sites being numbered from
// `first_site`: the base climate moved along the gradient, with a small per-site jitter, in 0..1.
std::vector<std::pair<float, float>> site_climate_samples(std::span<const std::pair<float, float>> positions,
                                                          int32_t first_site,
                                                          const IslandClimateFrame& frame);

// The site records of a range of sites: climate 70 % the biome's regional anchor and 30 % the
// site's sample, roughness the anchor's. A biome that is not regional ends the thread.
std::vector<IslandSite> island_site_biomes(std::span<const std::pair<float, float>> positions,
                                           std::span<const std::pair<float, float>> samples,
                                           std::span<const Biome> biomes);

// Stable sort of site indices by the distance of their point to the centre, nearest first.
void sort_sites_by_distance(std::vector<uint64_t>& indices, std::span<const std::pair<float, float>> points,
                            std::pair<float, float> centre);
// The seeded shuffle of site indices: ascending by a hash of the index and the seed.
void sort_sites_by_hash(std::vector<uint64_t>& indices, uint64_t seed);

// The layout offset of a seed: the home island's spawn point, rounded, minus the seed's jitter,
// so that the spawn lands within 20 blocks of the world origin. Cached per thread.
std::pair<float, float> island_cell_origin(uint64_t seed);

// n + 1 cut positions of a length: 0, the n − 1 jittered inner cuts, the length.
std::vector<float> island_cut_positions(uint64_t h, int32_t salt, float length, int32_t n);

// The regional pass over a freshly built cell: drops islands the seed's finite-map layout does
// not keep and gives sites the layout's (or the `single_biome` option's) biomes.
IslandLayoutCell regional_biome_at(uint64_t seed, IslandLayoutCell cell);

// Biome and climate blend at the hit's point from the three nearest sites.
IslandBlend island_blend(uint64_t seed, const IslandHit& hit);

// Unit vector from the point toward the centre of its island; (1, 0) off islands.
std::pair<float, float> island_centre_direction(uint64_t seed, float x, float z);

IslandInfo island_info_at(uint64_t seed, int32_t x, int32_t z);

// Islands whose layout centres lie in the rectangle shifted by the layout offset.
std::vector<IslandSummary> islands_in_rect(uint64_t seed, float x0, float z0, float x1, float z1);

// The first point along the ray (2-block steps, 260 of them) on the island of this hash with
// land ≥ 0.03.
std::optional<std::pair<float, float>> island_shore_along_ray(float x, float z, uint64_t seed, float dx,
                                                              float dz, uint64_t hash);

// The planning region of an island, given the seed's layout offset.
IslandRiverRegion river_region_of_island(const Island& island, float ox, float oz);
std::optional<IslandRiverRegion> river_region_at(uint64_t seed, float x, float z);
// Every region a column sample inside the world rectangle [x0, x1] × [z0, z1] can ask for (some
// more at its rim), each once.
std::vector<IslandRiverRegion> river_regions_in_rect(uint64_t seed, float x0, float z0, float x1, float z1);

// The lateral wander of an island's line at distance s along it, for an island of the given hash
// and half width across that line: Biomes spines and Islands-world river lines both follow it.
float island_layout_noise(uint64_t hash, float s, float half_width);

// Lateral offset of a Biomes island spine's crest line at distance s along it (scaled units).
float island_layout_noise(const IslandSpine& spine, float s);

}  // namespace mf::world
