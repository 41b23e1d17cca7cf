#pragma once
// A chunk's light record: its lamps, its lava cells, which cells block light and, per column,
// the lowest level open to the sky. The chunk build makes one per chunk; the renderer keeps it
// for every chunk it holds and lights the scene and the terrain vertices from it.
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "world/core/block.h"

namespace mf::world {

struct Chunk;
struct HellMapTile;

// One light source of a chunk, 68 bytes.
struct LampLight {
    std::array<float, 3> color{};  // linear tint of the flame
    float intensity = 0.0f;
    float radius = 0.0f;
    float phase = 0.0f;  // flicker phase in 0..1, fixed per cell
    uint32_t block = 0;  // the Block that holds the lamp
    uint32_t kind = 0;   // 1: the light sits 0.7 along `direction` from `base`
    std::array<float, 3> direction{};
    std::array<int32_t, 3> cell{};
    std::array<float, 3> base{};
};
static_assert(sizeof(LampLight) == 68);

inline constexpr std::size_t kMaxLavaGlow = 384;

struct ChunkLight {
    std::vector<LampLight> lamps;
    // Positions of the chunk's Lava cells, highest first, at most kMaxLavaGlow.
    std::vector<std::array<int32_t, 3>> lava_glow;
    // One bit per cell of the 26 x 26 bordered columns from level -60 up to the chunk's top: column
    // (z - z0) * 26 + (x - x0) holds words_per_column words, bit (y + 60) % 64 of word (y + 60) / 64.
    std::vector<uint64_t> blocking;
    uint32_t words_per_column = 1;
    // Per column: one above the highest light-blocking cell (y0 when none blocks).
    std::array<int16_t, 676> ceilings{};
    // Per column: how many cells up from y0 in a row are whole opaque cubes (auxiliary byte 0,
    // not the furnace or workbench model), so that a sight line meeting the column below
    // y0 + that count meets drawn ground. Slabs and stairs stop light but leave gaps a line passes.
    std::array<int16_t, 676> whole_runs{};
    int32_t x0 = 0;
    int32_t y0 = -60;
    int32_t z0 = 0;
    // Per column: the map colour (red, green, blue) of the block under its ceiling.
    std::array<std::array<uint8_t, 3>, 676> column_colors{};
    // Set where the light comes from the Hell map instead of the sky; left empty by light_chunk.
    std::shared_ptr<const HellMapTile> hell_tile;

    // Whether the cell blocks light; cells outside the record block nothing.
    bool blocks_at(int32_t x, int32_t y, int32_t z) const;
};

// Whether a cell holding `block` with auxiliary byte `aux` stops light.
constexpr bool blocks_light(Block block, uint8_t aux) {
    return aux <= 10 && is_opaque(block);
}

// The light record of a chunk. Lamps and lava are taken from the inner 24 x 24 columns only, so
// that no lamp is listed by two chunks. With `sealed`, also one flag per level of the record (from
// y0 up): 1 where the level is sealed rock, its section present and every cell a block that hides
// what lies behind it, with auxiliary byte 0, other than the furnace and workbench models.
ChunkLight light_chunk(const Chunk& chunk, std::vector<uint8_t>* sealed = nullptr);

// How much of the sky a point with normal n sees, 0..1: the bilinear share of the four columns
// around it whose ceiling lies at or below it (the Hell map's level when the record carries one).
float sky_exposure_at(const ChunkLight& light, const std::array<float, 3>& point,
                      const std::array<float, 3>& normal);

// sky_exposure_at for a record without a Hell map, inline: the chunk build asks it for every
// face and vertex.
inline float ceiling_exposure_at(const ChunkLight& light, const std::array<float, 3>& point,
                                 const std::array<float, 3>& normal) {
    constexpr int64_t side = 26;  // bordered columns per axis
    static_assert(std::tuple_size_v<decltype(ChunkLight::ceilings)> == side * side);
    const float qx = point[0] + 0.501f * normal[0] - 0.5f;
    const float qy = point[1] + 0.035f * normal[1];
    const float qz = point[2] + 0.501f * normal[2] - 0.5f;
    const float bx = std::floor(qx);
    const float bz = std::floor(qz);
    const float fx = qx - bx;
    const float fz = qz - bz;
    if (!std::isfinite(bx) || !std::isfinite(bz)) return 0.0f;
    const int64_t cx = static_cast<int64_t>(bx) - light.x0;
    const int64_t cz = static_cast<int64_t>(bz) - light.z0;
    float sum = 0.0f;
    for (int k = 0; k < 2; ++k) {
        for (int i = 0; i < 2; ++i) {
            const int64_t x = cx + i;
            const int64_t z = cz + k;
            if (x < 0 || x >= side || z < 0 || z >= side) continue;
            const auto h = static_cast<float>(light.ceilings[static_cast<std::size_t>(z * side + x)]);
            if (!(qy >= h - 0.002f)) continue;
            sum += (i == 0 ? 1.0f - fx : fx) * (k == 0 ? 1.0f - fz : fz);
        }
    }
    return sum;
}

}  // namespace mf::world
