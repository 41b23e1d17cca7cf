#pragma once
// The picture of the home world that its globes wear: a 512 × 512 top-down colour map of the
// 16384 × 16384 blocks around the origin (one texel per 32 × 32 blocks) with its mipmap chain,
// the shares of land, water and snow, and a 64 × 64 grid of terrain classes. Water texels carry
// alpha 0. One bake at a time lives in a process-wide slot; it is made on the thread
// "morrowfen-planet", which samples the columns on 2 to 8 workers.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace mf::world {

inline constexpr uint32_t kPlanetBakeSize = 512;
inline constexpr uint32_t kPlanetClassSide = 64;

struct PlanetBake {
    uint64_t seed = 0;
    std::vector<uint8_t> pixels;  // size × size RGBA, rows along z from −8192, columns along x
    std::vector<uint8_t> mips;    // every level one after another, from size × size down to 1 × 1
    uint32_t size = 0;
    float land = 0.0f;
    float water = 0.0f;
    float snow = 0.0f;
    // Per cell: the terrain class in the low four bits (0 deep water, 1 water, 2 sand … 10 other
    // land, 11 beyond the map limit), the height band above the sea in the high four.
    std::optional<std::array<uint8_t, kPlanetClassSide * kPlanetClassSide>> classes;
};

// One texel's column: its ground height (bits 0..31), its top block (bits 32..39), and bit 40 for
// a texel beyond the map limit.
using PlanetTexel = uint64_t;
PlanetTexel planet_texel(int32_t height, uint8_t top, bool beyond_limit);

// The finished bake of `seed`; otherwise nothing, after starting its bake when none for it runs.
std::shared_ptr<const PlanetBake> shared_view_snapshot(uint64_t seed);

// Stops a bake under way after its rows and waits for it: it reads the generator's tables, which
// the process takes down as it ends.
void stop_planet_bakes();

// The bake of the seed's world; blocks until its workers are done.
PlanetBake bake_planet_texture(uint64_t seed);

// The colouring, mipmaps, shares and class grid of a bake from its texels (size × size, rows along
// z), `size` a power of two at least 8.
PlanetBake colour_planet_texels(std::span<const PlanetTexel> texels, uint32_t size);

// The picture with its water drawn opaque, for painters that blend by alpha.
std::vector<uint8_t> opaque_planet_pixels(const PlanetBake& bake);

}  // namespace mf::world
