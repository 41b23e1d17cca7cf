#pragma once
// The picture of a whole repeating world (16384 × 16384 blocks, one pixel per 64 × 64 blocks) that
// the globes of the map screens lay on their spheres. One bake at a time lives in a process-wide
// slot; it is made on the thread "morrowfen-planet".
#include <cstdint>
#include <memory>
#include <vector>

namespace mf::world {

struct PlanetBake {
    uint64_t seed = 0;
    uint32_t side = 0;
    std::vector<uint8_t> pixels;  // side × side, RGBA, not premultiplied; rows along z from −8192
};

inline constexpr uint32_t kPlanetBakeSide = 256;

// The finished bake of `seed`; otherwise nothing, after starting its bake when none for it runs.
std::shared_ptr<const PlanetBake> shared_view_snapshot(uint64_t seed);

// Stops a bake under way after its row and waits for it: it reads the generator's tables, which
// the process takes down as it ends.
void stop_planet_bakes();

// The bake itself: pixel (i, j) shows the column at the centre of its 64 × 64 blocks.
PlanetBake bake_planet(uint64_t seed, uint32_t side = kPlanetBakeSide);

}  // namespace mf::world
