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

struct TreeFootingShape;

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

// The height change (0 or below) the drawn tree gives a vertex at world point (x, y, z) so that a
// root reaching out over lower ground rests on it: the full drop of the ground under the point (at most
// kFootingDrop) at and below the foot's level, fading out 1.2 blocks above it; 0 over ground level with the
// foot or higher (the ground hides what sinks into it) and for a tree without a footing. The model vertex
// module applies the same rule to every part of a standing tree.
inline constexpr float kFootingDrop = 3.0f;
float footing_root_drop(const FootingData& data, float x, float y, float z);

// A copy of the record that hugs the ground (a felled tree's stump): its `hug` value set, when
// the record holds a footing.
FootingData hug_footing(const FootingData& data);

// What the root cut must keep clear of: the unit squares of the grid cells whose ground differs
// from the trunk's cell, a higher one widened by 0.25 a block of rise + 0.2, with the trunk's
// clearance circle (applied where the ground near the foot is uneven). A hugging record gives one
// rectangle over everything and its circle. None without a footing.
std::optional<TreeFootingShape> footing_obstacles(const FootingData& data);

// The stored relief nibble of grid cell (column i, row j), both clamped to the grid.
int32_t footing_nibble(const FootingData& data, int32_t i, int32_t j);

}  // namespace mf::world
