#pragma once
// Far shade: the packed 16-bit light of far-voxel faces (light byte high, occlusion byte low)
// standing for the average that the near block mesher would give a patch of terrain, and the
// tables measured once per process on synthetic terrain: the slope table and the wall heights.
#include <array>
#include <cstdint>

namespace mf::world {

inline constexpr float kFarDarkestShade = 0.07872f;  // 0.15 light × 0.5248 occlusion

// Packs a shade (light × occlusion factor) and a sky level.
uint16_t shade_byte(float shade, float sky);

struct FarAmbient {
    float shade = 0.0f;
    float occlusion = 0.0f;
    float sky = 0.0f;
};
// The mean lighting of one triangle from its corner occlusions and skies.
FarAmbient far_ambient_shade(const std::array<float, 3>& occlusion, const std::array<float, 3>& sky);

// 256 packed values: index 4 × shade level + sky level + 2 (shade levels 0..61, sky 0..3).
const std::array<uint16_t, 256>& shade_palette();
// 97 packed values for wall heights 0..96.
const std::array<uint16_t, 97>& wall_height_shades();
// The packed value of a wall on terrain with slopes a and b (`across_is_a`: a runs across the
// wall), and of a top face.
uint16_t slope_shade(float a, float b, bool across_is_a);
uint16_t slope_top_shade(float a, float b);

// ---- Calibration on synthetic scenes ----

// Face count, shade sum, occlusion-factor sum, sky sum.
using FarLightSums = std::array<float, 4>;

struct SlopeCellLight {
    float top_shade = 1.0f;
    float top_sky = 1.0f;
    float wall_shade = 1.0f;
    float wall_sky = 1.0f;
};
// One cell of the slope table: the ramp with slopes (sx, sz), its tops and its walls towards −x.
SlopeCellLight slope_cell_light(float sx, float sz);
// Adds the wall of strip-scene column (x, z) facing (dx, dz) for a strip of `height`.
void far_light_accumulate(int32_t x, int32_t z, int32_t dx, int32_t dz, int32_t height, FarLightSums& sums);

}  // namespace mf::world
