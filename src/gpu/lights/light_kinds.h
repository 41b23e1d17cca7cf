#pragma once
// The light kinds 1–11 (strength, colour, range): the one table both the renderer's C++ and its
// shaders read. The shaders' copy is written by tools/gen_shader_tables.
#include <array>

namespace mf::gpu {

struct LightKind {
    float strength;
    std::array<float, 3> colour;
    float range;
};

// Kinds 2 and 3 are lanterns: a candle's flame, deep orange. The display's tone curve pales bright
// light toward cream, so a yellower lantern would read grey-green on stone.
inline constexpr std::array<LightKind, 11> kLightKinds{{
    {22.0f, {1.0f, 0.34f, 0.065f}, 13.0f},
    {18.0f, {1.0f, 0.27f, 0.04f}, 11.0f},
    {14.0f, {1.0f, 0.27f, 0.04f}, 10.0f},
    {8.0f, {1.0f, 0.3f, 0.05f}, 7.0f},
    {2.6f, {0.25f, 0.95f, 1.0f}, 6.0f},
    {10.0f, {1.0f, 0.12f, 0.08f}, 9.0f},
    {10.0f, {0.15f, 1.0f, 0.3f}, 9.0f},
    {10.0f, {0.15f, 0.55f, 1.0f}, 9.0f},
    {10.0f, {0.6f, 0.2f, 1.0f}, 9.0f},
    {10.0f, {1.0f, 0.7f, 0.15f}, 9.0f},
    {10.0f, {0.85f, 0.92f, 1.0f}, 9.0f},
}};

// The far light pools light the ground only beyond the frame's own lanterns: not at all from a
// pool centre this near the eye, fully from the second distance on (the shader eases between).
inline constexpr float kPoolGroundNear = 24.0f;
inline constexpr float kPoolGroundFull = 32.0f;

}  // namespace mf::gpu
