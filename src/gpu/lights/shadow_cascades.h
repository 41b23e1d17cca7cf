#pragma once
// The two shadow maps (near and far cascades): their light matrices, fitted to the camera in
// steps and snapped to whole texels, and the rule that keeps a map's contents from frame to
// frame until the sun or a caster inside it moved by a texel.
//
// The near map comes in two layers: a still map of the terrain and the casters that stand still
// (trees, placed models), kept until the sun steps, the view leaves its cell or a still caster
// changes, and a live map per frame slot, a copy of it with the moving casters (creatures, the
// player, thrown things) drawn over, made again only in frames where one of them moved.
#include <array>
#include <cstdint>
#include <functional>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <limits>
#include <span>
#include <vector>

#include "gpu/terrain/geometry.h"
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

// A model caster as the near map sees it: what it is (shape << 16 | surface), its box in the
// world, and how far (blocks) an edge of the box may move before the caster counts as moved. The
// box is the world's, not the light's, so casters keep their marks while the sun moves on.
struct ShadowCasterMark {
    uint32_t id = 0;
    glm::vec3 min{0.0f};
    glm::vec3 max{0.0f};
    float allowance = 0.0f;
};

// A caster the near map keeps track of: where it stood when it was last seen to move, since when
// (seconds of the frame clock), whether the still map holds it, and whether it was ever seen to
// move (then it stays with the moving casters).
struct TrackedCaster {
    ShadowCasterMark mark;
    double since = 0.0;
    bool still = false;
    bool moved = false;
};

// A shadow map with what it was drawn from: the key, the light and its matrix; `generation`
// counts its redraws. The near map also tracks its model casters, and counts the frames in which
// the moving casters drawn into its live maps changed (`movers_generation`).
struct ShadowCache {
    bool valid = false;
    ShadowKey key;
    glm::mat4 matrix{1.0f};
    glm::vec3 light{0.0f};
    uint64_t generation = 0;
    std::vector<TrackedCaster> casters;
    std::vector<uint32_t> moving_kinds;  // sort_shadow_casters
    uint64_t movers_generation = 0;
    // The moving casters drawn into the live maps of `movers_generation`, where they stood then.
    std::vector<ShadowCasterMark> live_movers;
};

// What a frame slot's live near map was made from: the still map's generation and the moving
// casters' generation at the time.
struct LiveShadow {
    bool valid = false;
    uint64_t still_generation = 0;
    uint64_t movers_generation = 0;
};

struct ShadowInputs {
    glm::vec3 camera;
    glm::vec3 light;  // shadow_light_direction
    double clock;     // the frame's time in seconds (SceneInput::now)
    // Terrain changes (chunk uploads and evictions) that reach the near map's volume: they
    // redraw both maps.
    uint64_t near_uploads;
    bool software_device;
    uint32_t texels;  // shadow map side
    // Terrain changes that only the far map's volume reaches (far chunks and far tiles).
    uint64_t far_uploads = 0;
};

// Half extent of the near map on a CPU or a GPU device.
float near_shadow_extent(bool software_device);

// Takes a new key, light and matrix into the still near map when the camera left its cell, the
// terrain under the map changed or the light turned by sun_step_angle (or it was never drawn);
// answers whether it did (the map must then be redrawn). Moving casters never redraw it.
bool update_near_shadow(ShadowCache& cache, const ShadowInputs& in);
// The same for the far map, whose cells are larger and which draws no model casters.
bool update_far_shadow(ShadowCache& cache, const ShadowInputs& in);

// Tree parts (on the leafy surfaces 168..199) sway in the wind about where they stand: they
// count as moved only once they move farther than that sway (blocks).
inline constexpr float kTreeSwayBlocks = 0.5f;
// A caster new to the map (come into view, placed, spawned) that stood within its allowance this
// long (seconds) joins the still map; one seen to move never does.
inline constexpr double kCasterSettleSeconds = 4.0;
// A tree part seen to move (struck, felled, or taken for another of its shape that went) goes back
// to the still map once it has stood within its sway this long: a tree only sways where it stands,
// so it would otherwise be drawn into the live maps every frame for good. The wait is long because
// a part that moves again redraws the still map.
inline constexpr double kMovedTreeSettleSeconds = 30.0;

// The marks of caster records, in their order: a texel (`texel` blocks) of allowance each, a tree
// part its sway.
std::vector<ShadowCasterMark> shadow_caster_marks(std::span<const ActorPose> casters, float texel,
                                                  const std::vector<models::ShapeBox>& bounds);

// How the frame's model casters split between the still and the live near map.
struct CasterSorting {
    std::vector<uint8_t> still;  // per caster of the frame: drawn into the still map
    bool redraw = false;         // the still map must be redrawn
    bool movers_moved = false;   // the live maps must be made again
};

// Matches the frame's casters (`now`, in their order) with the tracked ones, the same kind within
// their allowance, and replaces `tracked` with the frame's; an unmatched caster of the kind of
// a tracked one that went is taken for it, moved, and its kind (tree parts aside) joins the
// sorted `moving_kinds`, whose casters the still map lets go at its next redraw; a moved tree part
// settles again after kMovedTreeSettleSeconds. The still map is redrawn
// when `redraw` asks it (a new key, light or terrain), when a caster it holds moved or went, or when a new
// caster settled. A redraw takes the settled casters in, and of the casters new this frame (not moved) those
// that `arrived` marks (empty: none): the ones that entered the map's volume as the map moved, or every one
// when the map is drawn the first time. Casters moving, coming or going outside the still map make the live
// maps again.
CasterSorting sort_shadow_casters(std::vector<TrackedCaster>& tracked, std::vector<uint32_t>& moving_kinds,
                                  std::span<const ShadowCasterMark> now, double clock, bool redraw,
                                  std::span<const uint8_t> arrived);

// Whether a caster's shadow may land in the view (the camera frustum's planes): its box swept away
// from the light (`light` points to it) as far as the light matrix's depth reaches meets the view.
// A moving caster whose shadow cannot land there is left out of the live map.
// With `limit`, the sweep stops that far (blocks) along the light.
bool shadow_may_reach_view(const ShadowCasterMark& caster, const glm::mat4& light_matrix,
                           const glm::vec3& light, const std::array<glm::vec4, 6>& view,
                           float limit = std::numeric_limits<float>::infinity());

// The box that holds a caster's box swept away from the light as shadow_may_reach_view sweeps it
// (as far as the map's depth, or `limit` blocks), widened by `widen` blocks every way (the filter's
// reach): every point its shadow may darken lies in it.
ShadowCasterMark shadow_sweep_box(const ShadowCasterMark& caster, const glm::mat4& light_matrix,
                                  const glm::vec3& light, float widen,
                                  float limit = std::numeric_limits<float>::infinity());

// The top of the ground a column (x, z) holds for certain: one above the highest of the whole
// opaque cubes that run up from the bottom of the world there (-infinity where nothing is known).
using GroundTop = std::function<float(int32_t x, int32_t z)>;

// How far along the light (blocks) a caster's shadow may be seen: past the first step at which
// its box, widened by `widen` (the filter's reach), lies wholly in such ground, every ray from it
// has met a cube that shades what lies beyond it in the map; the box's diagonal and `beyond` (the
// lookup's bias) are added. Infinity when no step within `limit` blocks finds it.
float shadow_landing_reach(const ShadowCasterMark& caster, const glm::vec3& light, float widen, float beyond,
                           float limit, const GroundTop& ground_top);

// Whether the moving casters to draw now (`now`) differ from the `drawn` ones: another count, or
// one that is not within its allowance of a drawn one of its kind. Then `drawn` takes `now`; else
// it keeps where they stood, so that a slow creep still counts once it has gone a texel.
bool drawn_movers_moved(std::vector<ShadowCasterMark>& drawn, std::span<const ShadowCasterMark> now);

}  // namespace mf::gpu
