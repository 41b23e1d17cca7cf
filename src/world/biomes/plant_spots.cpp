// Stand-in for the plant spots: plants on free cells over grass, patch plants by the patch test,
// no ground-cover patches.
#include "world/biomes/plant_spots.h"

#include "base/hash.h"
#include "world/biomes/plant_patches.h"

namespace mf::world {

PlantSpot check_plant_spot(uint64_t seed, const BlockPos& cell, Block ground, Block here, Block above,
                           GroundSampler columns) {
    if (ground != Block::Grass || here != Block::Air) return {};
    const uint64_t h = base::splitmix64(base::lattice_key(seed ^ 0x706c616e74ull, cell.x, cell.z) ^
                                        static_cast<uint64_t>(static_cast<int64_t>(cell.y)));
    PlantSpot spot;
    spot.kind = 0;
    spot.hash = h;
    spot.a = base::unit_float(base::splitmix64(h ^ 1));
    spot.b = base::unit_float(base::splitmix64(h ^ 2));
    spot.base_height = 0.5f;
    if (above == Block::Air) {
        const PatchAnswer patch = flower_patch_test(false, seed, cell.x, cell.z, h, columns);
        if (patch.patch) {
            spot.kind = 1;
            spot.tall_height = patch.size;
        }
    }
    return spot;
}

uint8_t surface_patch_at(uint64_t, int32_t, int32_t, uint64_t) {
    return 0;
}

}  // namespace mf::world
