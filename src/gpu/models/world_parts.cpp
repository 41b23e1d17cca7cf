#include "gpu/models/world_parts.h"

#include <cmath>

#include "gpu/frame/frame.h"
#include "models/instances.h"
#include "models/props/props.h"
#include "world/core/block.h"
#include "world/gen/waters/seaside.h"
#include "world/hell/hell_fire.h"
#include "world/mesh/fixture_instances.h"
#include "world/mesh/frame_lanterns.h"
#include "world/stream/feeds/flora_feed.h"
#include "world/stream/scene_view.h"
#include "world/stream/world.h"

namespace mf::gpu {
namespace {

// Horizontal squared distance from p to the inner 24 x 24 columns of a light record.
float lamp_chunk_distance2(const world::ChunkLight& light, const glm::vec3& p) {
    const float x0 = float(light.x0 + 1), z0 = float(light.z0 + 1);
    const float dx = std::max({x0 - p.x, 0.0f, p.x - (x0 + float(world::kChunkSize))});
    const float dz = std::max({z0 - p.z, 0.0f, p.z - (z0 + float(world::kChunkSize))});
    return dx * dx + dz * dz;
}

float lamp_distance2(const glm::vec3& a, const glm::vec3& b) {
    const glm::vec3 d = a - b;
    return d.x * d.x + d.y * d.y + d.z * d.z;
}

glm::vec3 as_vec3(const std::array<float, 3>& a) {
    return {a[0], a[1], a[2]};
}

// A cube part (shape 0) of the given size centred at `at`.
models::PosedPart plain_cube(const glm::vec3& at, const glm::vec3& size, const glm::vec4& tint,
                             uint32_t material) {
    models::PosedPart p;
    p.model = glm::mat4(glm::vec4(size.x, 0, 0, 0), glm::vec4(0, size.y, 0, 0), glm::vec4(0, 0, size.z, 0),
                        glm::vec4(at, 1.0f));
    p.tint = tint;
    p.packed_material = material;
    p.shape = 0;
    return p;
}

// One placed torch (lamp kind 1: stands on its cell, flame up its direction) or hanging lantern
// in full, with its flame.
void pose_lamp(const world::LampLight& lamp, float t, bool lit, std::vector<world::ShapeInstance>& out) {
    const float phase = world::position_flicker(lamp.cell[0], lamp.cell[1], lamp.cell[2]);
    const glm::vec3 base = as_vec3(lamp.base);
    world::ShapeInstance fixture;
    if (lamp.kind == 1) {
        fixture.shape = world::fixture_shape(world::kTorchShape);
        fixture.transform[3] = glm::vec4(base, 1.0f);
        out.push_back(fixture);
        world::push_flame(as_vec3(world::lamp_light_position(lamp)), phase, 1.0f, t, lit, out);
        return;
    }
    constexpr float scale = 0.8240938f;
    fixture.shape = world::fixture_shape(world::kSwingingLampShape);
    fixture.transform = glm::mat4(scale);
    fixture.transform[3] = glm::vec4(base + glm::vec3(0.0f, -0.773f, 0.0f), 1.0f);
    out.push_back(fixture);
    if (!lit) return;
    const glm::vec3 light = as_vec3(world::lamp_light_position(lamp));
    world::push_flame(light, phase, 0.35f, t, false, out);
    world::push_embers(light, phase, 0.35f, t, 1, out);
}

}  // namespace

uint32_t gather_lantern_poses(const world::ResidentLights& resident, const glm::vec3& camera, float distance,
                              float projection_scale, bool software, float t,
                              std::vector<models::PosedPart>& parts) {
    // The nearest few lamps burn; the rest keep their fixture only.
    const size_t k = software ? 4 : 12;
    std::vector<float> nearest;
    for (const auto& [key, light] : resident.chunks) {
        if (lamp_chunk_distance2(*light, camera) > 256.0f) continue;
        for (const world::LampLight& lamp : light->lamps)
            nearest.push_back(lamp_distance2(as_vec3(lamp.base), camera));
    }
    float lit_radius2 = std::numeric_limits<float>::infinity();
    if (nearest.size() >= k) {
        std::nth_element(nearest.begin(), nearest.begin() + std::ptrdiff_t(k - 1), nearest.end());
        lit_radius2 = nearest[k - 1];
    }
    lit_radius2 = std::min(lit_radius2, 256.0f);
    const float detail = std::clamp(projection_scale * 0.8f * 0.125f, 14.0f, 62.0f);

    std::vector<models::PosedPart> posed;
    std::vector<world::ShapeInstance> instances;
    uint32_t lit_count = 0;
    for (const auto& [key, light] : resident.chunks) {
        if (lamp_chunk_distance2(*light, camera) > distance * distance) continue;
        for (const world::LampLight& lamp : light->lamps) {
            const glm::vec3 at = as_vec3(lamp.base);
            const float d2 = lamp_distance2(at, camera);
            if (d2 > distance * distance) continue;
            if (d2 < detail * detail || lamp.kind != 0) {
                const bool lit = d2 <= lit_radius2;
                if (lit) ++lit_count;
                instances.clear();
                pose_lamp(lamp, t, lit, instances);
                for (const world::ShapeInstance& i : instances)
                    posed.push_back(world::instance_part(i));
                continue;
            }
            const glm::vec4 iron(0.063f, 0.058f, 0.044f, 1.0f);
            const float y = at.y - 0.773f;
            posed.push_back(plain_cube({at.x, y + 0.08f, at.z}, {0.52f, 0.13f, 0.52f}, iron, 0));
            posed.push_back(
                plain_cube({at.x, y + 0.38f, at.z}, {0.40f, 0.42f, 0.40f}, {0.9f, 0.66f, 0.33f, 1.0f}, 26));
            posed.push_back(plain_cube({at.x, y + 0.66f, at.z}, {0.5f, 0.12f, 0.5f}, iron, 0));
        }
    }
    std::stable_sort(posed.begin(), posed.end(), [](const models::PosedPart& a, const models::PosedPart& b) {
        return a.shape < b.shape;
    });
    parts.insert(parts.end(), posed.begin(), posed.end());
    return lit_count;
}

void gather_world_parts(const world::SceneView& view, const glm::vec3& viewer, float t,
                        std::vector<models::PosedPart>& parts) {
    models::PropWorld props;
    props.seed = view.seed;
    props.kind = static_cast<uint8_t>(view.kind);
    props.for_each_edit = view.for_each_edit;
    props.seaside_spawn = world::seaside_spawn;
    props.seaside_perch = world::seaside_perch;
    models::draw_crops_and_gulls(props, viewer, t, parts);
    if (view.ground_decor) view.ground_decor(viewer, parts);

    if (view.kind == world::WorldKind::Hell) {
        models::HellFireWorld hell;
        hell.fire_site = [seed = view.seed](int32_t cx, int32_t cz) {
            return world::hell_fire_site(seed, cx, cz);
        };
        hell.is_air = [&view](int32_t x, int32_t y, int32_t z) {
            return view.block_at(x, y, z) == world::Block::Air;
        };
        const size_t first = parts.size();
        models::draw_hell_fires(hell, viewer, t, parts);
        // Each rising piece is a flame of its own: light in a tongue's shape, as every flame is
        // drawn; as a whole lit cube it read as a crate of light.
        for (size_t i = first; i < parts.size(); ++i)
            parts[i].packed_material = world::kFlameSurface;
    }
}

TreeStageCounts gather_tree_parts(const world::SceneView& view, const glm::vec3& eye, const glm::vec3& target,
                                  float fov_y, uint32_t width, uint32_t height, float t,
                                  std::vector<models::PosedPart>& parts,
                                  const std::optional<TreeShake>& shake) {
    if (view.trees.empty() || !view.tree_lod) return {};
    TreeFrame f;
    f.viewer = eye;
    f.view_projection = camera_projection(fov_y, width, height) * camera_view(eye, target);
    f.time = t;
    f.reach = view.tree_reach;
    f.detail_scale = world::detail_factor();
    f.pixel_angle = pixel_angle(fov_y, height);
    f.shake = shake;
    f.felled = view.felled_trees;
    f.bend = view.tree_bend;
    f.removed_bones = view.removed_bones;
    return update_tree_models(view.trees, *view.tree_lod, f, parts);
}

}  // namespace mf::gpu
