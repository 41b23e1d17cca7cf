#pragma once
// 3-D gradient noise and the 4-block lattice of the three Hell cavern fields sampled over a box.
#include <array>
#include <cstdint>
#include <vector>

namespace mf::world {

// Quintic fade 6t⁵ − 15t⁴ + 10t³.
float noise_fade(float t);

// One corner level j (0 or 1) of the gradient noise cell at lattice corner (a, b, c) with
// offsets (u, v, w): the four corner contributions mixed along x with fu, then along z with fw.
float gradient_noise_slice(uint64_t seed, int32_t a, int32_t b, int32_t c, float u, float v, float w,
                           float fu, float fw, int j);

// 3-D gradient noise at (x, y, z): the two slices mixed along y with fade(v). 0 at lattice corners.
float gradient_noise(uint64_t seed, float x, float y, float z);

struct HellCavernLattice {
    std::vector<std::array<float, 3>> points;  // y outer, then z, then x
    int32_t x_cell = 0;
    int32_t y_cell = 0;
    int32_t z_cell = 0;
    int32_t count_x = 0;
    int32_t count_y = 0;
    int32_t count_z = 0;

    const std::array<float, 3>& at(int32_t i, int32_t j, int32_t k) const {
        return points[static_cast<std::size_t>((j * count_z + k) * count_x + i)];
    }
};

// The lattice covering every block of the box origin … origin + size − 1, with at least one
// lattice point beyond its upper side on each axis.
HellCavernLattice hell_cavern_lattice(uint64_t seed, std::array<int32_t, 3> origin,
                                      std::array<int32_t, 3> size);

// Whether the block at (x, y, z) is carved by a Hell cavern: a tunnel where the first two fields
// are both near zero, else a chamber where the third is high. The block must lie inside the box
// the lattice was built for.
bool hell_cavern_open(const HellCavernLattice& lattice, int32_t x, int32_t y, int32_t z);

}  // namespace mf::world
