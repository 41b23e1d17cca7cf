#pragma once
// Where a tree's trunk stands on stepped ground: the fit picks a spot within two blocks of the
// tree's cell and keeps the relief of the 13 × 13 columns around it in a 48-value record that
// travels with the placed tree, so that later stages can ask how high the ground is under a
// point without sampling columns again.
#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "world/core/block.h"

namespace mf::world {

// What the placement asks of the ground: the blocks the tree may stand on, the trunk radius, the
// reach of the crown and roots, and the tree's height (all in blocks).
struct FootingParams {
    std::span<const Block> ground;
    float trunk_radius = 0.0f;
    float reach = 0.0f;
    float height = 0.0f;
};

// Indices into the footing record.
namespace footing_field {
inline constexpr int kHeightValues = 34;  // 169 nibbles, five per value
inline constexpr int kClearance = 34;
inline constexpr int kHug = 35;
inline constexpr int kLeanX = 36;
inline constexpr int kLeanZ = 37;
inline constexpr int kUneven = 38;
inline constexpr int kOriginX = 40;
inline constexpr int kOriginZ = 41;
inline constexpr int kBaseY = 42;
inline constexpr int kTrunkRing = 43;
inline constexpr int kTrunkX = 44;
inline constexpr int kTrunkZ = 45;
inline constexpr int kHeight = 46;
inline constexpr int kMark = 47;
}  // namespace footing_field

// The mark of a record that holds a footing.
inline constexpr float kFootingMark = 4242.0f;

using FootingData = std::array<float, 48>;

struct Footing {
    FootingData data{};
    std::array<float, 3> position{};  // the trunk's foot
    uint32_t value = 0;               // the height spread around the chosen spot
};

// The footing of a tree whose cell is (x, z), or none when no spot within two blocks of the cell
// centre has fitting ground.
std::optional<Footing> fit_tree_footing(uint64_t seed, int32_t x, int32_t z, const FootingParams& params,
                                        uint64_t hash);

// The height of the ground under (x, z) relative to the foot's level, read from the record; a
// point close to a higher neighbour column stands on it.
float footing_ground_at(const FootingData& data, float x, float z);

// The stored relief nibble of grid cell (column i, row j), both clamped to the grid.
int32_t footing_nibble(const FootingData& data, int32_t i, int32_t j);

}  // namespace mf::world
