#pragma once
// The sky Moon: the sphere of radius 1040.8 centred at (2600, 6000, -3400) above the overworld,
// whose upper cap, dented by shallow craters on 36 m cells, is walkable ground. Its surface lies
// far above what chunks hold, so near a viewer it is drawn as boxes, one a column.
#include <cstdint>
#include <glm/vec3.hpp>
#include <optional>
#include <vector>

#include "models/posed_part.h"

namespace mf::sky {

inline constexpr glm::vec3 kSkyMoonCentre{2600.0f, 6000.0f, -3400.0f};
inline constexpr float kSkyMoonRadius = 1040.8f;

// The crater hash of cell (i, j) and a unit value in [0, 1) drawn from it with a salt.
uint32_t site_cell_hash(int32_t i, int32_t j);
float site_cell_unit(uint32_t hash, uint32_t salt);
// Whether cell (i, j) holds a crater.
bool site_cell_has_crater(int32_t i, int32_t j);

// The surface height (block y) above column (x, z), none off the sky Moon's disc. Pure.
std::optional<int32_t> site_cell_feature(int32_t x, int32_t z);
// The same for a float position, whose x and z are floored (saturating, NaN as 0).
std::optional<float> site_surface_at(float x, float z);

// Columns within this many of the viewpoint are drawn, while it is at most kPatchHeight above the
// surface below it.
inline constexpr int32_t kPatchReach = 22;
inline constexpr float kPatchHeight = 220.0f;

// What the sky Moon's relief depends on, all of it process-wide in the running game: the open
// world is the Moon (`moon_flag`) or planet kind k (`body_index` 2 + k); where the viewer stands in
// the solar frame (`globe_position`, none before the first frame); whether a relief map is baked.
struct MoonReliefView {
    bool moon_flag = false;
    uint8_t body_index = 0;
    std::optional<glm::vec3> globe_position;
    bool relief_baked = false;
};
// Whether the renderer shows the sky Moon's relief now: off the Moon and the planets, within the
// Moon's zone of 4000 m, with a map baked. Its ball then stands for the ground the patch draws.
bool moon_relief_shown(const MoonReliefView& view);

// Appends one box a surface column within 22 columns of the viewpoint (0 to 1517 boxes), each
// from the column's surface down towards its lowest neighbour (1 to 4 blocks), shaded per column
// and textured with Andesite or Gravel; nothing when the viewpoint is off the disc or more than
// 220 m above the surface below it, and nothing while the relief is shown (`relief_shown`, the
// answer of `moon_relief_shown`).
void moon_surface_patch(const glm::vec3& viewpoint, std::vector<models::PosedPart>& parts,
                        bool relief_shown = false);

}  // namespace mf::sky
