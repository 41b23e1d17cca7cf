#pragma once
// Island links of Biomes worlds: land links between neighbouring islands (causeways, rock
// arches, ridges with a path and tunnels) and straight water channels that open features to
// the sea. One shared table per seed, built once; applied to every Biomes column.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "world/climate/biome.h"
#include "world/water/column.h"

namespace mf::world {

enum class LinkKind : uint8_t { Causeway = 0, Arch = 1, Ridge = 2 };

struct IslandLink {
    float start_x = 0.0f, start_z = 0.0f;
    float direction_x = 1.0f, direction_z = 0.0f;  // unit, from start toward the far end
    uint64_t salt = 0;
    float length = 0.0f;
    float start_height = 0.0f;
    float end_height = 0.0f;
    float width = 0.0f;  // half-width scale
    float rise = 0.0f;   // extra height at mid-span (arches and ridges)
    float sway = 0.0f;   // sideways bow of the centre line at mid-span
    Biome biome;
    uint8_t kind = 0;  // LinkKind; larger values count as Ridge
    // Kept by the builder: the two coast points, the axis end and the two islands' hashes.
    float coast_a_x = 0.0f, coast_a_z = 0.0f;
    float coast_b_x = 0.0f, coast_b_z = 0.0f;
    float end_x = 0.0f, end_z = 0.0f;
    uint64_t island_a = 0, island_b = 0;
};

struct LinkCircle {
    float x = 0.0f, z = 0.0f, r = 0.0f;
};

struct LinkChannel {
    std::vector<LinkCircle> circles;  // the channel leaves these alone
    float start_x = 0.0f, start_z = 0.0f;
    float direction_x = 1.0f, direction_z = 0.0f;
    float length = 0.0f;
    float half_width = 0.0f;
    float end_x = 0.0f, end_z = 0.0f;
    float feature_x = 0.0f, feature_z = 0.0f;
};

// Key of a 256-block grid cell.
constexpr uint64_t link_cell_key(int32_t cx, int32_t cz) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(cx)) << 32) | static_cast<uint32_t>(cz);
}

struct LinkTable {
    std::vector<IslandLink> links;
    std::vector<LinkChannel> channels;
    // Cell key → record numbers: n < links.size() names links[n], else channels[n − links.size()].
    std::unordered_map<uint64_t, std::vector<uint16_t>> grid;
};

// The links between neighbouring islands and the outlet channels of the sky-arch features of a
// Biomes seed, with their 256-block cell index; empty for other world kinds.
void build_island_links(uint64_t seed, LinkTable& table);

// The world position whose warped layout point is (x, z).
std::pair<float, float> layout_to_world(uint64_t seed, float x, float z);

// Appends the entry to every 256-block cell the box touches (rows outer).
void insert_box_into_link_cells(LinkTable& table, uint16_t entry, float min_x, float min_z, float max_x,
                                float max_z);

// The seed's table, built on first use by one thread while others needing it wait. The reference
// is this thread's last answer: it holds until the thread asks for another seed.
const std::shared_ptr<const LinkTable>& link_table_of_seed(uint64_t seed);

// Applies the seed's links and channels to the column at wrapped coordinates (x, z).
void apply_island_links(uint64_t seed, int32_t x, int32_t z, Column& column);

// Applies the records of a given table; the seed salts the noises.
void apply_link_table(const LinkTable& table, uint64_t seed, int32_t x, int32_t z, Column& column);

}  // namespace mf::world
