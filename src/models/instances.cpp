#include "models/instances.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "base/num.h"
#include "base/panic.h"
#include "world/core/srgb.h"

namespace mf::models {

namespace {

void widen(WorldBox& into, const WorldBox& b) {
    for (int a = 0; a < 3; ++a) {
        into.min[a] = std::min(into.min[a], b.min[a]);
        into.max[a] = std::max(into.max[a], b.max[a]);
    }
}

WorldBox empty() {
    constexpr float inf = std::numeric_limits<float>::infinity();
    return {{inf, inf, inf}, {-inf, -inf, -inf}};
}

using base::total_order_key;

}  // namespace

PoseView pose_view(const PosedPart& part) {
    PoseView v;
    v.model = part.model;
    for (int i = 0; i < 3; ++i)
        v.neighbours[i] = part.neighbours[i];
    v.packed_material = part.packed_material;
    v.shape = part.shape;
    v.last = part.neighbours[2][3][3];
    return v;
}

WorldBox box_under(const ShapeBox& box, const glm::mat4& m) {
    WorldBox out;
    for (int r = 0; r < 3; ++r) {
        const float c = m[0][r] * box.centre[0] + m[1][r] * box.centre[1] + m[2][r] * box.centre[2] + m[3][r];
        const float h = std::abs(m[0][r]) * box.half[0] + std::abs(m[1][r]) * box.half[1] +
                        std::abs(m[2][r]) * box.half[2];
        out.min[r] = c - h;
        out.max[r] = c + h;
    }
    return out;
}

WorldBox shape_instance_bounds(const ShapeBox& box, const glm::mat4& model,
                               const glm::mat4 (&neighbours)[3]) {
    WorldBox b = empty();
    widen(b, box_under(box, model));
    for (const auto& n : neighbours)
        widen(b, box_under(box, model * n));
    return b;
}

bool is_glass_material(uint32_t m) {
    return m == 14 || m == 500;
}

bool is_neighbour_bent(uint32_t packed_material) {
    switch (packed_material) {
        case 80:
        case 81:
        case 82:
        case 86:
        case 87:
        case 88:
            return true;
        default:
            return false;
    }
}

WorldBox actor_pose_bounds(const PoseView& pose, const std::vector<ShapeBox>& bounds) {
    if (pose.shape >= bounds.size())
        panic("shape id " + std::to_string(pose.shape) + " past the shape bounds");
    const ShapeBox& box = bounds[pose.shape];
    if (is_neighbour_bent(pose.packed_material))
        return shape_instance_bounds(box, pose.model, pose.neighbours);
    WorldBox b = box_under(box, pose.model);
    if (pose.last == 4242.0f) {
        b.min[0] -= 1.0f;
        b.min[1] -= 3.0f;
        b.min[2] -= 1.0f;
        b.max[0] += 1.0f;
        b.max[2] += 1.0f;
    }
    return b;
}

WorldBox actor_pose_bounds(const PoseView& pose) {
    return actor_pose_bounds(pose, shape_bounds());
}

bool translucent_pose_order(const glm::vec3& camera, const PoseView& a, const PoseView& b,
                            const std::vector<ShapeBox>& bounds) {
    const bool ga = is_glass_material(a.packed_material);
    const bool gb = is_glass_material(b.packed_material);
    if (ga != gb) return gb;
    if (!ga) return false;
    auto d = [&](const PoseView& p) {
        const WorldBox w = actor_pose_bounds(p, bounds);
        float s = 0.0f;
        for (int i = 0; i < 3; ++i) {
            const float c = (w.min[i] + w.max[i]) * 0.5f - camera[i];
            s += c * c;
        }
        return s;
    };
    return total_order_key(d(b)) < total_order_key(d(a));
}

void draw_hell_fires(const HellFireWorld& world, const glm::vec3& camera, float t,
                     std::vector<PosedPart>& parts) {
    const int32_t cx = base::saturating_cast<int32_t>(std::floor(camera.x / 5.0f));
    const int32_t cz = base::saturating_cast<int32_t>(std::floor(camera.z / 5.0f));
    for (int32_t dz = -6; dz <= 6; ++dz) {
        for (int32_t dx = -6; dx <= 6; ++dx) {
            const auto site = world.fire_site(cx + dx, cz + dz);
            if (!site) continue;
            const glm::vec3 s = site->position;
            const float dist = glm::length(s - camera);
            if (dist > 34.0f) continue;
            const int32_t bx = base::floor_to<int32_t>(s.x), by = base::floor_to<int32_t>(s.y),
                          bz = base::floor_to<int32_t>(s.z);
            if (world.is_air(bx, by - 1, bz) || !world.is_air(bx, by, bz)) continue;
            const int n = dist < 18.0f ? 9 : 4;
            const float phase = float(site->hash % 97);
            for (int j = 0; j < n; ++j) {
                const float J = phase + float(j);
                const float raw = J * 0.37f + (float(j) * 0.11f + 1.3f) * t;
                const float L = raw - std::floor(raw);
                const float a = J * 2.39996f;
                const float r = std::abs(std::sin(J * 1.7f)) * 0.28f + 0.12f;
                const float W = 1.0f - L;
                const float sz = W * 0.22f + 0.04f;
                const float h = sz * 1.6f;
                const float th = a + t;
                PosedPart p;
                p.model = glm::mat4(
                    glm::vec4(std::cos(th) * sz, 0.0f, -std::sin(th) * sz, 0.0f),
                    glm::vec4(0.0f, h, 0.0f, 0.0f),
                    glm::vec4(std::sin(th) * sz, 0.0f, std::cos(th) * sz, 0.0f),
                    glm::vec4(s.x + std::cos(a) * r, s.y + L * 1.1f + 0.08f, s.z + std::sin(a) * r, 1.0f));
                p.tint = {W * 5.5f + 1.4f, W * 1.9f + 0.3f, W * 0.3f, 1.0f};
                p.packed_material = 41;
                p.shape = 0;
                parts.push_back(p);
            }
        }
    }
}

PosedPart block_cube_part(const glm::mat4& frame, world::Block block) {
    const uint32_t rgb = world::block_color(block);
    const auto& linear = world::srgb_to_linear();
    PosedPart p;
    p.model = frame;
    p.tint = {linear[rgb & 0xFFu], linear[(rgb >> 8) & 0xFFu], linear[(rgb >> 16) & 0xFFu], 1.0f};
    p.packed_material = world::block_face_tile(block, 1, 1);
    p.shape = 0;
    return p;
}

uint32_t block_tile_material(world::Block block, int axis, int sign) {
    const uint32_t tile = world::block_face_tile(block, axis, sign);
    return block == world::Block::Glass ? tile : tile | kBlockTileMaterial;
}

PosedPart block_tile_cube(const glm::mat4& frame, world::Block block) {
    PosedPart p;
    p.model = frame;
    p.tint = glm::vec4(1.0f);
    p.packed_material = block_tile_material(block, 0, 1);
    p.shape = 0;
    return p;
}

}  // namespace mf::models
