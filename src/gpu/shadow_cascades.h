#pragma once
// The two shadow maps (near and far cascades): their light matrices, fitted to the camera in
// steps and snapped to whole texels, and the rule that keeps a map's contents from frame to
// frame until the sun or a caster inside it moved by a texel.
#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <span>
#include <vector>

#include "gpu/geometry.h"
#include "models/shapes.h"

namespace mf::gpu {

inline constexpr float near_shadow_extent_cpu = 24.0f;
inline constexpr float near_shadow_extent_gpu = 33.0f;
inline constexpr float far_shadow_extent = 118.0f;

// Orthographic light matrix around centre c, lit along l, half extent e, n texels per side. The
// centre is moved to the nearest texel of a light-space grid anchored at the world origin, so a
// map redrawn around another centre keeps every texel where it was.
glm::mat4 shadow_matrix(const glm::vec3& centre, const glm::vec3& light, float extent, uint32_t texels);

// The redraw threshold of the sun: the angle (radians) by which the light turns a shadow cast
// from kSunStepHeight above its ground by one texel of a map of half extent e and n texels.
inline constexpr float kSunStepHeight = 4.0f;
float sun_step_angle(float extent, uint32_t texels);

struct ShadowKey {
    int32_t cx = 0, cy = 0, cz = 0;
    uint64_t uploads = 0;
    bool operator==(const ShadowKey&) const = default;
};

// A model caster's footprint in a map: (min x, min y, max x, max y) in texels of its box as the
// light sees it, and how far (texels) an edge may move before the caster counts as moved.
struct ShadowCasterMark {
    glm::vec4 box{0.0f};
    float allowance = 1.0f;
};

// The cached matrix of one shadow map with what it was drawn from: the key, the light, the
// sixth of a second of its last redraw for moving casters, and the model casters' footprints
// (shadow_caster_marks) under its matrix.
struct ShadowCache {
    bool valid = false;
    ShadowKey key;
    glm::mat4 matrix{1.0f};
    glm::vec3 light{0.0f};
    int64_t actor_step = 0;
    std::vector<ShadowCasterMark> casters;
};

struct ShadowInputs {
    glm::vec3 camera;
    glm::vec3 light;  // shadow_light_direction
    float clock;      // the frame's time in seconds (SceneInput::now)
    // Terrain changes (chunk uploads and evictions) that reach the near map's volume: they
    // redraw both maps.
    uint64_t near_uploads;
    // Model casters of the map moved by a texel or more since it was drawn (moved_shadow_casters).
    uint32_t moving_actors;
    bool software_device;
    uint32_t texels;  // shadow map side
    // Terrain changes that only the far map's volume reaches (far chunks and far tiles).
    uint64_t far_uploads = 0;
};

// Redraws (rebuilds the cached matrix) when the camera left its cell, the terrain under the map
// changed, the light turned by sun_step_angle or moving casters moved (every frame on a GPU
// device, at most every sixth of a second on a CPU device); answers whether it redrew.
bool update_near_shadow(ShadowCache& cache, const ShadowInputs& in);
// The same for the far map, whose cells are larger and which draws no model casters.
bool update_far_shadow(ShadowCache& cache, const ShadowInputs& in);

// Tree parts (on the leafy surfaces 168..199) sway in the wind about where they stand: their
// shadows are kept until they move farther than that sway (blocks).
inline constexpr float kTreeSwayBlocks = 0.5f;

// The footprints under `matrix`, in a map `texels` wide, of the part records that cast into it
// (casts_near_shadow), in the parts' order: a texel of allowance each, a tree part its sway.
std::vector<ShadowCasterMark> shadow_caster_marks(std::span<const PosedPart> parts, const glm::mat4& matrix,
                                                  uint32_t texels,
                                                  const std::vector<models::ShapeBox>& bounds);
// How many casters moved a footprint edge by their allowance or more between `drawn` and `now`;
// casters gained or lost count each.
uint32_t moved_shadow_casters(std::span<const ShadowCasterMark> drawn, std::span<const ShadowCasterMark> now);

}  // namespace mf::gpu
