#pragma once
// worldtool views of extreme relief, crevasses, world-map tiles and place sounds.
#include <cstdint>
#include <string>

namespace mf::tools {

// Stitches tiles × tiles map-survey tiles, computed by the map worker, into one PNG; (x0, z0)
// lies in the north-west tile.
int run_map(uint64_t seed, int32_t x0, int32_t z0, int32_t tiles, const std::string& out);

// JSON of a Biomes seed's extreme-relief features (with their column statistics), the crevasse
// systems and river crossings within `radius` blocks of the origin and the fall nearest to it.
int run_features(uint64_t seed, int32_t radius, bool stats);

// The ambience loops the place-sounds worker answers for a listener.
int run_sounds(uint64_t seed, float x, float y, float z);

}  // namespace mf::tools
