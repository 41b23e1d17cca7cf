#include "gpu/shadow_cascades.h"

#include <algorithm>
#include <cmath>
#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>
#include <glm/geometric.hpp>
#include <glm/matrix.hpp>
#include <limits>

#include "gpu/frame.h"
#include "gpu/model_instances.h"

namespace mf::gpu {

namespace {

// lookAt degenerates when the light is straight up or down; fall back to +Z as up then.
glm::mat4 cascade_light_view(const glm::vec3& eye, const glm::vec3& centre) {
    const glm::vec3 dir = centre - eye;
    glm::vec3 up(0.0f, 1.0f, 0.0f);
    if (glm::length(glm::cross(dir, up)) < 1e-6f * glm::length(dir)) up = glm::vec3(0.0f, 0.0f, 1.0f);
    return glm::lookAtRH(eye, centre, up);
}

// The cell of a coordinate (in cell units) the map is centred on: a camera that wanders a quarter
// cell past the border of the held cell, as a bobbing or swaying view does, keeps it.
int32_t held_cascade_cell(float v, int32_t held, bool holding) {
    if (holding && std::abs(v - float(held)) <= 0.75f) return held;
    return static_cast<int32_t>(std::lround(v));
}

bool light_turned(const glm::vec3& drawn, const glm::vec3& now, float angle) {
    const float a = glm::length(drawn), b = glm::length(now);
    if (!(a > 0.0f && b > 0.0f)) return true;
    return glm::dot(drawn, now) / (a * b) < std::cos(angle);
}

void redraw_cascade(ShadowCache& cache, const ShadowKey& key, const glm::mat4& matrix, const ShadowInputs& in,
                    int64_t actor_step) {
    cache.valid = true;
    cache.key = key;
    cache.matrix = matrix;
    cache.light = in.light;
    cache.actor_step = actor_step;
}

}  // namespace

glm::mat4 shadow_matrix(const glm::vec3& centre, const glm::vec3& light, float extent, uint32_t texels) {
    // The light's axes seen from the world origin: snapping the centre's light-space position to
    // whole texels there keeps shadow edges still while the map follows the camera.
    const glm::mat3 axes(cascade_light_view(light, glm::vec3(0.0f)));
    const glm::vec3 lc = axes * centre;
    const float texel = 2.0f * extent / static_cast<float>(texels);
    const glm::vec3 shift(std::round(lc.x / texel) * texel - lc.x, std::round(lc.y / texel) * texel - lc.y,
                          0.0f);
    const glm::vec3 snapped = centre + glm::transpose(axes) * shift;
    const glm::mat4 view = cascade_light_view(snapped + 160.0f * light, snapped);
    const glm::mat4 proj = glm::orthoRH_ZO(-extent, extent, -extent, extent, 0.0f, 320.0f);
    // Y flipped as in the camera's projection, so a face turned to the light keeps the winding a
    // face turned to the camera has: the back-face cull of the shadow pass then keeps the faces the
    // light falls on, the ones its face-direction cull chose.
    const glm::mat4 flip = glm::scale(glm::mat4(1.0f), glm::vec3(1.0f, -1.0f, 1.0f));
    return flip * proj * view;
}

float sun_step_angle(float extent, uint32_t texels) {
    return 2.0f * extent / static_cast<float>(std::max<uint32_t>(texels, 1)) / kSunStepHeight;
}

bool update_near_shadow(ShadowCache& cache, const ShadowInputs& in) {
    const float extent = in.software_device ? near_shadow_extent_cpu : near_shadow_extent_gpu;
    ShadowKey key;
    key.cx = held_cascade_cell(1.6f * in.camera.x, cache.key.cx, cache.valid);
    key.cy = held_cascade_cell(1.6f * in.camera.y, cache.key.cy, cache.valid);
    key.cz = held_cascade_cell(1.6f * in.camera.z, cache.key.cz, cache.valid);
    key.uploads = in.near_uploads;
    const auto actor_step = static_cast<int64_t>(std::floor(6.0f * in.clock));
    bool redraw = !cache.valid || cache.key != key ||
                  light_turned(cache.light, in.light, sun_step_angle(extent, in.texels));
    // A CPU device draws moving casters at six steps a second: the map costs it a frame's share.
    if (!redraw && in.moving_actors > 0) redraw = !in.software_device || actor_step != cache.actor_step;
    if (!redraw) return false;
    const glm::vec3 centre(key.cx / 1.6f, key.cy / 1.6f, key.cz / 1.6f);
    redraw_cascade(cache, key, shadow_matrix(centre, in.light, extent, in.texels), in, actor_step);
    return true;
}

bool update_far_shadow(ShadowCache& cache, const ShadowInputs& in) {
    ShadowKey key;
    key.cx = held_cascade_cell(in.camera.x / 6.0f, cache.key.cx, cache.valid);
    key.cy = held_cascade_cell(in.camera.y / 6.0f, cache.key.cy, cache.valid);
    key.cz = held_cascade_cell(in.camera.z / 6.0f, cache.key.cz, cache.valid);
    key.uploads = in.near_uploads + in.far_uploads;
    if (cache.valid && cache.key == key &&
        !light_turned(cache.light, in.light, sun_step_angle(far_shadow_extent, in.texels)))
        return false;
    const glm::vec3 centre(key.cx * 6.0f, key.cy * 6.0f, key.cz * 6.0f);
    redraw_cascade(cache, key, shadow_matrix(centre, in.light, far_shadow_extent, in.texels), in, 0);
    return true;
}

std::vector<ShadowCasterMark> shadow_caster_marks(std::span<const PosedPart> parts, const glm::mat4& matrix,
                                                  uint32_t texels,
                                                  const std::vector<models::ShapeBox>& bounds) {
    std::vector<ShadowCasterMark> out;
    if (parts.empty()) return out;
    const Frustum planes = frustum_planes(matrix);
    const float half = 0.5f * static_cast<float>(texels);
    // Blocks a texel spans: the map spans 2 / |row y| blocks over its height.
    const float row_y = glm::length(glm::vec3(matrix[0][1], matrix[1][1], matrix[2][1]));
    const float texel = row_y > 0.0f ? 2.0f / (row_y * static_cast<float>(texels)) : 1.0f;
    const float sway = std::max(1.0f, kTreeSwayBlocks / texel);
    constexpr float inf = std::numeric_limits<float>::infinity();
    for (const PosedPart& part : parts) {
        const ActorPose pose = actor_pose_of(part);
        if (!casts_near_shadow(pose, planes, bounds)) continue;
        const models::WorldBox b = models::actor_pose_bounds(pose_view_of(pose), bounds);
        glm::vec4 box(inf, inf, -inf, -inf);
        for (int i = 0; i < 8; ++i) {
            const glm::vec4 p = matrix * glm::vec4(i & 1 ? b.max[0] : b.min[0], i & 2 ? b.max[1] : b.min[1],
                                                   i & 4 ? b.max[2] : b.min[2], 1.0f);
            const float x = (p.x + 1.0f) * half, y = (p.y + 1.0f) * half;
            box = {std::min(box.x, x), std::min(box.y, y), std::max(box.z, x), std::max(box.w, y)};
        }
        const uint32_t surface = part.packed_material & 0xFFFFu;
        out.push_back({box, surface >= 168 && surface <= 199 ? sway : 1.0f});
    }
    return out;
}

uint32_t moved_shadow_casters(std::span<const ShadowCasterMark> drawn,
                              std::span<const ShadowCasterMark> now) {
    const size_t both = std::min(drawn.size(), now.size());
    auto moved = static_cast<uint32_t>(std::max(drawn.size(), now.size()) - both);
    for (size_t i = 0; i < both; ++i) {
        const glm::vec4 d = glm::abs(now[i].box - drawn[i].box);
        if (std::max(std::max(d.x, d.y), std::max(d.z, d.w)) >=
            std::min(drawn[i].allowance, now[i].allowance))
            ++moved;
    }
    return moved;
}

}  // namespace mf::gpu
