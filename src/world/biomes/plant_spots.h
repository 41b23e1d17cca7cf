#pragma once
// The ground-cover patches of grassland: plain grass with patches of wheat, golden grass and
// heather, from seeded noise alone (no biome is read).
#include <cstdint>

namespace mf::world {

// Patch kinds: 0 grass, 1 wheat, 2 golden grass, 3 heather.
struct SurfacePatch {
    uint8_t kind = 0;
    // The column's ground-cover value 0..1; a patch other than grass stands above 0.55.
    float coverage = 0.0f;
};

// The ground-cover patch of column (x, z). `patch_hash` frays the patch edges; `coverage` is
// added to the cover noise (0.4 widens the patches to most of the ground, 0 leaves about a
// third of it in patches).
SurfacePatch surface_patch_at(uint64_t seed, int32_t x, int32_t z, uint64_t patch_hash, float coverage);

}  // namespace mf::world
