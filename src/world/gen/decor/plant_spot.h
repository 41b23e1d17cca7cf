#pragma once
// Whether a small flower may stand on a block cell, and with which look: the ground and the
// headroom it needs, clear of tree trunks, ground props and flora props, thinned on Podzol and
// on the shore. Also the grass tufts of surface columns and the curved blade they are made of.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>

#include "world/core/block.h"
#include "world/core/pos.h"
#include "world/core/vertex.h"

namespace mf::world {

struct PlantSpot {
    uint32_t kind = 2;  // 0 plain flower, 1 patch flower, 2 no plant
    float size = 0.0f;  // 0 when the cell above is not Air
    uint64_t hash = 0;
    float bloom = 0.0f;
    float spread = 0.0f;
    float x = 0.0f, y = 0.0f, z = 0.0f;  // the flower inside the cell
    float tint = 0.0f;
    bool shore = false;   // on Sand, Gravel or Mud
    bool shaded = false;  // leaves above or a tree canopy over the cell
};

// The block at a cell, as the world holds it now.
using PlantBlocks = std::function<Block(const BlockPos&)>;

PlantSpot check_plant_spot(uint64_t seed, const BlockPos& cell, const PlantBlocks& blocks);

// The tuft variant 0..7 of surface column (x, z), or none. `column_hash`, `fertility` and
// `forced` come from the surface decoration; a forced column takes a tuft on about one hash in
// four whatever its fertility. Tufts of one variant gather in patches of about six blocks.
std::optional<uint8_t> plant_patch_at(uint64_t seed, int32_t x, int32_t z, uint64_t column_hash,
                                      float fertility, bool forced);

// The wild flowers of open meadows: which species a plain spot (neither shore nor shaded)
// grows, through plant_patch_at with the spot's hash and its spread noise as the fertility;
// ground that is middling in spread and high in bloom forces a flower on a low hash.
struct FlowerSpecies {
    const char* name;
    uint32_t material;           // the swaying material of its petals, its own
    float size;                  // of the plant's height
    std::array<float, 3> petal;  // the petals' colour, linear
};
// Petal materials: one to a species from here on, drawn flat in the species' petal colour.
inline constexpr uint32_t kPetalMaterial = 70;
inline constexpr std::array<FlowerSpecies, 8> kFlowerSpecies = {{
    {"ox-eye daisy", kPetalMaterial + 0, 1.06f, {0.82f, 0.82f, 0.76f}},
    {"dyer's chamomile", kPetalMaterial + 1, 1.0f, {0.86f, 0.56f, 0.02f}},
    {"corn poppy", kPetalMaterial + 2, 1.12f, {0.72f, 0.03f, 0.02f}},
    {"meadow buttercup", kPetalMaterial + 3, 0.96f, {0.9f, 0.68f, 0.0f}},
    {"cornflower", kPetalMaterial + 4, 1.04f, {0.06f, 0.16f, 0.78f}},
    {"foxglove", kPetalMaterial + 5, 1.45f, {0.5f, 0.09f, 0.42f}},
    {"blue lupin", kPetalMaterial + 6, 1.26f, {0.14f, 0.12f, 0.66f}},
    {"pink lupin", kPetalMaterial + 7, 1.22f, {0.82f, 0.22f, 0.42f}},
}};

// The species row of the flower at spot (x, z), or none; `spot` is check_plant_spot's answer
// for the column's cell.
std::optional<uint8_t> spot_flower(uint64_t seed, int32_t x, int32_t z, const PlantSpot& spot);

using PlantPoint = std::array<float, 3>;

// Materials whose vertices sway in the wind; their weight carries a packed offset from the
// plant's base (see add_plant_blade).
bool is_swaying_plant_material(uint32_t material);

// Appends one curved blade (7 vertices, 15 indices) rising from `base` by `height`, `width`
// wide at the foot, bent along the horizontal `direction` by `lean` at the tip. The vertex
// value is the sway weight (0.51 at the foot to 1 at the tip); for swaying materials it is
// packed as 2 + 512 * (128 * qx + qz) + round(511 * weight), qx and qz the vertex's offset
// from the base in 1/64 block plus 64, clamped to 0..127.
void add_plant_blade(MeshBuffers& mesh, const PlantPoint& base, const PlantPoint& direction, float height,
                     float width, float lean, uint32_t material);

}  // namespace mf::world
