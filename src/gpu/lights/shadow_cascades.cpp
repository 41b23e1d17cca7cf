#include "gpu/lights/shadow_cascades.h"

#include <algorithm>
#include <cmath>
#include <glm/common.hpp>
#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>
#include <glm/geometric.hpp>
#include <glm/matrix.hpp>
#include <limits>
#include <utility>

#include "gpu/models/model_instances.h"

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

void redraw_cascade(ShadowCache& cache, const ShadowKey& key, const glm::mat4& matrix,
                    const ShadowInputs& in) {
    cache.valid = true;
    cache.key = key;
    cache.matrix = matrix;
    cache.light = in.light;
    ++cache.generation;
}

bool same_caster(const ShadowCasterMark& a, const ShadowCasterMark& b) {
    if (a.id != b.id) return false;
    const glm::vec3 d = glm::max(glm::abs(a.min - b.min), glm::abs(a.max - b.max));
    return std::max(d.x, std::max(d.y, d.z)) < std::min(a.allowance, b.allowance);
}

// Matches each of the frame's casters `now` with one of `count` held ones (`held(j)` its mark),
// the same kind within their allowance: first the one at its own place in the list (the scene
// hands its parts in a steady order), else the first free one alike. Answers the held index of
// each (-1: none); `taken` marks the held ones matched.
template <class Held>
std::vector<int32_t> match_casters(size_t count, const Held& held, std::span<const ShadowCasterMark> now,
                                   std::vector<uint8_t>& taken) {
    std::vector<int32_t> match(now.size(), -1);
    taken.assign(count, 0);
    std::vector<size_t> missed;
    for (size_t i = 0; i < now.size(); ++i) {
        if (i < count && same_caster(held(i), now[i])) {
            match[i] = int32_t(i);
            taken[i] = 1;
        } else {
            missed.push_back(i);
        }
    }
    if (missed.empty()) return match;
    std::vector<std::pair<uint32_t, uint32_t>> by_id;  // (id, held index), free ones only
    for (size_t j = 0; j < count; ++j)
        if (!taken[j]) by_id.emplace_back(held(j).id, uint32_t(j));
    std::sort(by_id.begin(), by_id.end());
    for (const size_t i : missed) {
        auto it = std::lower_bound(by_id.begin(), by_id.end(), std::pair{now[i].id, 0u});
        for (; it != by_id.end() && it->first == now[i].id; ++it) {
            const uint32_t j = it->second;
            if (taken[j] || !same_caster(held(j), now[i])) continue;
            match[i] = int32_t(j);
            taken[j] = 1;
            break;
        }
    }
    return match;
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

float near_shadow_extent(bool software_device) {
    return software_device ? near_shadow_extent_cpu : near_shadow_extent_gpu;
}

bool update_near_shadow(ShadowCache& cache, const ShadowInputs& in) {
    const float extent = near_shadow_extent(in.software_device);
    ShadowKey key;
    key.cx = held_cascade_cell(1.6f * in.camera.x, cache.key.cx, cache.valid);
    key.cy = held_cascade_cell(1.6f * in.camera.y, cache.key.cy, cache.valid);
    key.cz = held_cascade_cell(1.6f * in.camera.z, cache.key.cz, cache.valid);
    key.uploads = in.near_uploads;
    if (cache.valid && cache.key == key &&
        !light_turned(cache.light, in.light, sun_step_angle(extent, in.texels)))
        return false;
    const glm::vec3 centre(key.cx / 1.6f, key.cy / 1.6f, key.cz / 1.6f);
    redraw_cascade(cache, key, shadow_matrix(centre, in.light, extent, in.texels), in);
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
    redraw_cascade(cache, key, shadow_matrix(centre, in.light, far_shadow_extent, in.texels), in);
    return true;
}

std::vector<ShadowCasterMark> shadow_caster_marks(std::span<const ActorPose> casters, float texel,
                                                  const std::vector<models::ShapeBox>& bounds) {
    std::vector<ShadowCasterMark> out;
    out.reserve(casters.size());
    const float sway = std::max(texel, kTreeSwayBlocks);
    for (const ActorPose& pose : casters) {
        const models::WorldBox b = models::actor_pose_bounds(pose_view_of(pose), bounds);
        const uint32_t surface = pose.tags.x & 0xFFFFu;
        out.push_back({(pose.tags.y & 0xFFFFu) << 16 | surface,
                       {b.min[0], b.min[1], b.min[2]},
                       {b.max[0], b.max[1], b.max[2]},
                       surface >= 168 && surface <= 199 ? sway : texel});
    }
    return out;
}

CasterSorting sort_shadow_casters(std::vector<TrackedCaster>& tracked, std::vector<uint32_t>& moving_kinds,
                                  std::span<const ShadowCasterMark> now, double clock, bool redraw,
                                  std::span<const uint8_t> arrived) {
    CasterSorting out;
    std::vector<uint8_t> taken;
    const std::vector<int32_t> match = match_casters(
        tracked.size(), [&](size_t j) -> const ShadowCasterMark& { return tracked[j].mark; }, now, taken);
    // The tracked casters left unmatched moved or went: a still one redraws the still map. A
    // caster of the frame unmatched but of the kind of one of them is taken for it, moved: it
    // never joins the still map by standing (a beast that stops walks again, an idle one sways),
    // nor do the others of its kind (the herd it belongs to), tree parts aside, which only sway.
    std::vector<uint32_t> lost;
    for (size_t j = 0; j < tracked.size(); ++j) {
        if (taken[j]) continue;
        if (tracked[j].still)
            out.redraw = true;
        else
            out.movers_moved = true;
        lost.push_back(tracked[j].mark.id);
    }
    std::sort(lost.begin(), lost.end());
    const auto moving_kind = [&](uint32_t id) {
        return std::binary_search(moving_kinds.begin(), moving_kinds.end(), id);
    };
    std::vector<uint8_t> moved(now.size(), 0);
    const size_t kinds_before = moving_kinds.size();
    for (size_t i = 0; i < now.size(); ++i) {
        if (match[i] >= 0) continue;
        out.movers_moved = true;
        const uint32_t id = now[i].id;
        if (const auto it = std::lower_bound(lost.begin(), lost.end(), id); it != lost.end() && *it == id) {
            moved[i] = 1;
            lost.erase(it);
            const uint32_t surface = id & 0xFFFFu;
            if (!(surface >= 168 && surface <= 199) && !moving_kind(id)) moving_kinds.push_back(id);
        }
    }
    std::sort(moving_kinds.begin() + std::ptrdiff_t(kinds_before), moving_kinds.end());
    std::inplace_merge(moving_kinds.begin(), moving_kinds.begin() + std::ptrdiff_t(kinds_before),
                       moving_kinds.end());
    // A moved caster of any other kind has its kind among the moving ones: only tree parts that
    // moved settle again, after the longer wait.
    const auto settled = [&](const TrackedCaster& t) {
        if (t.still || moving_kind(t.mark.id)) return false;
        return clock - t.since >= (t.moved ? kMovedTreeSettleSeconds : kCasterSettleSeconds);
    };
    for (size_t i = 0; i < now.size(); ++i)
        if (match[i] >= 0 && settled(tracked[size_t(match[i])])) out.redraw = true;
    out.redraw = out.redraw || redraw;
    std::vector<TrackedCaster> next;
    next.reserve(now.size());
    out.still.resize(now.size());
    for (size_t i = 0; i < now.size(); ++i) {
        TrackedCaster t;
        if (match[i] >= 0)
            t = tracked[size_t(match[i])];
        else
            t = {now[i], clock, false, moved[i] || moving_kind(now[i].id)};
        if (out.redraw) {
            if (moving_kind(t.mark.id)) t.moved = true;
            if (match[i] >= 0 && t.moved && settled(t)) t.moved = false;
            t.still = match[i] >= 0 ? !t.moved && (t.still || settled(t))
                                    : !t.moved && i < arrived.size() && arrived[i];
            // The still map draws it where it stands now.
            if (t.still) t.mark = now[i];
        }
        out.still[i] = t.still;
        next.push_back(t);
    }
    // A redraw may move casters between the maps: the live maps are made again.
    out.movers_moved = out.movers_moved || out.redraw;
    tracked = std::move(next);
    return out;
}

namespace {

// How far along the light a caster's box is swept: as far as each corner may cast before it
// leaves the map's depth (the farthest of them, so the swept box holds every corner's shadow),
// or `limit`.
glm::vec3 shadow_shift(const ShadowCasterMark& caster, const glm::mat4& light_matrix, const glm::vec3& light,
                       float limit) {
    const glm::vec4 step = light_matrix * glm::vec4(-light, 0.0f);
    float reach = 0.0f;
    if (step.z > 0.0f)
        for (int c = 0; c < 8; ++c) {
            const glm::vec3 p((c & 1) ? caster.max.x : caster.min.x, (c & 2) ? caster.max.y : caster.min.y,
                              (c & 4) ? caster.max.z : caster.min.z);
            const float z = (light_matrix * glm::vec4(p, 1.0f)).z;
            reach = std::max(reach, (1.0f - z) / step.z);
        }
    return -light * std::min(reach, limit);
}

}  // namespace

ShadowCasterMark shadow_sweep_box(const ShadowCasterMark& caster, const glm::mat4& light_matrix,
                                  const glm::vec3& light, float widen, float limit) {
    const glm::vec3 shift = shadow_shift(caster, light_matrix, light, limit);
    ShadowCasterMark out = caster;
    out.min = glm::min(caster.min, caster.min + shift) - widen;
    out.max = glm::max(caster.max, caster.max + shift) + widen;
    return out;
}

bool shadow_may_reach_view(const ShadowCasterMark& caster, const glm::mat4& light_matrix,
                           const glm::vec3& light, const std::array<glm::vec4, 6>& view, float limit) {
    const glm::vec3 shift = shadow_shift(caster, light_matrix, light, limit);
    // The box swept along the light is the hull of the box and its shifted copy: a plane has it
    // all outside when it has both outside.
    for (const glm::vec4& plane : view) {
        const glm::vec3 n(plane);
        const auto farthest = [&](const glm::vec3& lo, const glm::vec3& hi) {
            return glm::dot(n, glm::vec3(n.x >= 0.0f ? hi.x : lo.x, n.y >= 0.0f ? hi.y : lo.y,
                                         n.z >= 0.0f ? hi.z : lo.z)) +
                   plane.w;
        };
        const float s =
            std::max(farthest(caster.min, caster.max), farthest(caster.min + shift, caster.max + shift));
        if (!(s >= -0.25f)) return false;
    }
    return true;
}

float shadow_landing_reach(const ShadowCasterMark& caster, const glm::vec3& light, float widen, float beyond,
                           float limit, const GroundTop& ground_top) {
    constexpr float kStep = 0.5f;
    const glm::vec3 lo0 = caster.min - widen, hi0 = caster.max + widen;
    const float diagonal = glm::length(hi0 - lo0);
    if (!std::isfinite(diagonal)) return std::numeric_limits<float>::infinity();
    for (float t = 0.0f; t <= limit; t += kStep) {
        const glm::vec3 lo = lo0 - light * t, hi = hi0 - light * t;
        bool inside = true;
        const int32_t x0 = int32_t(std::floor(lo.x)), x1 = int32_t(std::floor(hi.x));
        const int32_t z0 = int32_t(std::floor(lo.z)), z1 = int32_t(std::floor(hi.z));
        for (int32_t z = z0; inside && z <= z1; ++z)
            for (int32_t x = x0; inside && x <= x1; ++x)
                inside = ground_top(x, z) >= hi.y;
        if (inside) return t + diagonal + beyond;
    }
    return std::numeric_limits<float>::infinity();
}

bool drawn_movers_moved(std::vector<ShadowCasterMark>& drawn, std::span<const ShadowCasterMark> now) {
    bool moved = drawn.size() != now.size();
    if (!moved) {
        std::vector<uint8_t> taken;
        const std::vector<int32_t> match = match_casters(
            drawn.size(), [&](size_t j) -> const ShadowCasterMark& { return drawn[j]; }, now, taken);
        moved = std::find(match.begin(), match.end(), -1) != match.end();
    }
    if (moved) drawn.assign(now.begin(), now.end());
    return moved;
}

}  // namespace mf::gpu
