#pragma once
// Falling water and landmark geometry of one chunk, added at the end of its build: river and
// crevasse waterfalls (Biomes worlds), water pouring over the rim of a finite map, the
// waterfalls of extreme-relief landmarks with the curtain of The Cataract, and the floor that
// closes The Abyss far below the lowest block level.
#include <cstdint>
#include <vector>

#include "world/mesh/waterfall_mesh.h"
#include "world/relief/extreme_relief.h"

namespace mf::world {

struct MeshBuffers;

// Biomes worlds only (the caller checks the kind).
void add_chunk_waterfalls(uint64_t seed, int32_t cx, int32_t cz, MeshBuffers& water);
// Every chunk; each decides for itself whether it applies.
void add_map_edge_waterfalls(uint64_t seed, int32_t cx, int32_t cz, MeshBuffers& water);
void add_relief_waterfalls(uint64_t seed, int32_t cx, int32_t cz, MeshBuffers& water);
void add_abyss_floor(uint64_t seed, int32_t cx, int32_t cz, MeshBuffers& terrain);

// Landmark waterfalls whose lips lie in [x0, x1) x [z0, z1), in layout order.
std::vector<Waterfall> relief_waterfalls_in_square(uint64_t seed, float x0, float z0, float x1, float z1);

// Crevasse falls in the order they are drawn: top, bottom, truncated direction x and z (signed),
// then the bit patterns of lip x and lip z (unsigned); stable.
void sort_crevasse_falls(std::vector<Waterfall>& falls);

// One shared water body of crevasse falls that share a top and bottom and face the same way.
struct CrevasseWaterBody {
    Waterfall merged;
    float half_width = 0.0f;
};
// The water bodies of sorted crevasse falls, in group creation order.
std::vector<CrevasseWaterBody> crevasse_water_bodies(const std::vector<Waterfall>& sorted);

// The Cataract's curtain sheets whose middles lie in chunk (cx, cz).
void add_cataract_curtain(const ExtremeFeature& feature, int32_t cx, int32_t cz, MeshBuffers& water);

// The Abyss floor quad of chunk (cx, cz), when the chunk lies within reach of the feature.
void add_abyss_floor_for(const ExtremeFeature& feature, int32_t cx, int32_t cz, MeshBuffers& terrain);

// Packed light of the Abyss floor: full shade, sky 90/255, depth 0.
inline constexpr float kAbyssFloorValue = -23296.0f;
inline constexpr float kAbyssFloorY = -532.0f;

}  // namespace mf::world
