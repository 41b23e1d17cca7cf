#include "game/actions/aim.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <limits>

#include "game/actions/aim_lookups.h"
#include "game/actions/mining/props_in_hand.h"
#include "game/core/sight/aim.h"
#include "game/core/player.h"
#include "game/core/reach/strike_services.h"
#include "game/core/sight/view_ray.h"
#include "game/core/sight/world_probes.h"
#include "game/records/text.h"
#include "world/biomes/ground_props.h"
#include "world/gen/trees/tree_layout.h"
#include "world/gen/trees/tree_pose.h"
#include "world/stream/edits/game_edits.h"
#include "world/stream/feeds/cave_prop_feed.h"
#include "world/stream/feeds/flora_feed.h"
#include "world/stream/feeds/tree_feed.h"
#include "world/stream/world.h"
#include "world/towns/shape_boxes.h"
#include "world/trees/tree_size.h"
#include "world/trees/tree_species.h"

namespace mf::game {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

std::optional<AimBlockHit> walk_blocks(const world::World& world, glm::vec3 o, glm::vec3 d, float reach,
                                       bool bucket) {
    world::BlockPos c{static_cast<int32_t>(std::floor(o.x)), static_cast<int32_t>(std::floor(o.y)),
                      static_cast<int32_t>(std::floor(o.z))};
    std::array<int, 3> step{};
    std::array<float, 3> next{}, delta{};
    const std::array<int32_t*, 3> cell{&c.x, &c.y, &c.z};
    for (int a = 0; a < 3; ++a) {
        if (std::fabs(d[a]) <= 0.000001f) {
            step[a] = 0;
            next[a] = delta[a] = kInf;
            continue;
        }
        step[a] = d[a] > 0.0f ? 1 : -1;
        delta[a] = std::fabs(1.0f / d[a]);
        const float edge = static_cast<float>(*cell[a]) + (step[a] > 0 ? 1.0f : 0.0f);
        next[a] = (edge - o[a]) / d[a];
    }
    std::array<int32_t, 3> normal{};
    float entry = 0.0f;
    for (int guard = 0; guard < 4096; ++guard) {
        const world::Block b = world::block_at(world, c);
        const bool passes = b == world::Block::Air || (world::is_fluid(b) && !bucket);
        if (!passes) {
            const uint8_t shape = world::is_solid(b) ? shape_byte_at(world, c) : 0;
            if (shape == 0) return AimBlockHit{c, normal, entry};
            if (const auto box =
                    world::block_shape_boxes_at(b, shape, c, {o.x, o.y, o.z}, {d.x, d.y, d.z}, reach)) {
                const bool flat = box->normal == std::array<int32_t, 3>{};
                return AimBlockHit{c, flat ? normal : box->normal, std::max(box->distance, entry)};
            }
        }
        int axis = 0;
        if (next[1] < next[axis]) axis = 1;
        if (next[2] < next[axis]) axis = 2;
        entry = next[axis];
        if (!(entry <= reach)) return std::nullopt;
        *cell[axis] += step[axis];
        next[axis] += delta[axis];
        normal = {0, 0, 0};
        normal[axis] = -step[axis];
    }
    return std::nullopt;
}

void clear_targets(AimRecord& aim) {
    const TreeTarget tree{};
    aim = AimRecord{};
    aim.tree = tree;
}

}  // namespace

bool visible_from(const world::World& world, glm::vec3 eye, glm::vec3 point) {
    const glm::vec3 d = point - eye;
    const float len = glm::length(d);
    if (len < 0.0005f) return true;
    return !cast_block_ray(world, eye, d / len, len).hit;
}

uint8_t shape_byte_at(const world::World& world, const world::BlockPos& p) {
    const uint8_t s = world.aux_at(p);
    return (s >= 1 && s <= 10) || (s >= 218 && s <= 221) ? s : 0;
}

std::optional<world::PropRayHit> cave_prop_hit(const world::World& world, glm::vec3 o, glm::vec3 d,
                                               float max_t) {
    return world::cave_prop_hit(world::cave_prop_feed_of(world), {o.x, o.y, o.z}, {d.x, d.y, d.z}, max_t);
}

std::optional<world::PropRayHit> flora_prop_ray_hit(const world::World& world, glm::vec3 o, glm::vec3 d,
                                                    float max_t) {
    return world::standing_prop_ray_hit(world::flora_feed_of(world), {o.x, o.y, o.z}, {d.x, d.y, d.z}, max_t);
}

std::optional<world::StandingProp> cell_decor_lookup(const world::World& world, const world::BlockPos& cell) {
    return world::standing_prop_at(world::cave_prop_store(world), cell);
}

std::optional<world::StandingProp> flora_prop_state_at(const world::World& world,
                                                       const world::BlockPos& cell) {
    return world::standing_prop_at(world::flora_feed_of(world), cell);
}

// The tree with that key among the seed's trees, named by its species; "Tree" when none stands
// there.
std::string_view tree_model_info(const world::World& world, std::array<int32_t, 2> id) {
    for (const world::PlacedTree& tree : world::tree_feed_of(world).standing) {
        if (tree.cell_x != id[0] || tree.cell_z != id[1]) continue;
        return world::tree_species_name(tree);
    }
    return "Tree";
}

bool accept_block_target(const world::World& world, glm::vec3 eye, glm::vec3 point,
                         const std::array<int32_t, 3>& normal) {
    const glm::vec3 off = point + glm::vec3(normal[0], normal[1], normal[2]) * 0.005f;
    return glm::dot(point - eye, point - eye) <= kReachSquared && visible_from(world, eye, off);
}

AimPass begin_aim(AimRecord& aim, const Player& player, Slot held, glm::vec3 eye, const ViewRay& ray,
                  float& near_wall, const world::World& world) {
    const glm::vec3 look = look_direction(player);

    const BlockRayHit wall = cast_block_ray(world, eye, look, 1.55f);
    const float target = wall.hit ? std::clamp((wall.distance - 0.22f) / 1.15f, 0.0f, 1.0f) : 1.0f;
    near_wall += (target - near_wall) * (near_wall > target ? 0.63f : 0.2f);

    clear_targets(aim);
    AimPass pass;
    pass.eye = eye;
    if (player.paired_finish || !(player.health > 0.0f)) return pass;

    const glm::vec3 o = ray.origin, d = ray.direction;
    const float reach = glm::length(eye - o) + kReach;

    bool bucket = false;
    if (held == item::Bucket || (player.mode == GameMode::Dreamer && held == item::Water)) {
        const world::BlockPos oc{static_cast<int32_t>(std::floor(o.x)), static_cast<int32_t>(std::floor(o.y)),
                                 static_cast<int32_t>(std::floor(o.z))};
        bucket = world::block_at(world, oc) != world::Block::Water;
    }

    if (glm::dot(d, d) >= 0.9f && reach > 0.0f) pass.block = walk_blocks(world, o, d, reach, bucket);
    pass.open = true;
    pass.origin = o;
    pass.direction = d;
    pass.best = pass.block ? pass.block->distance : reach;
    return pass;
}

void aim_along(AimRecord& aim, const Player& player, Slot held, const ViewRay& look, float& near_wall,
               LookBodies& bodies, const world::World& world) {
    const AimPass pass = begin_aim(aim, player, held, look.head, look, near_wall, world);
    if (pass.open)
        finish_aim(aim, pass, bodies.along(pass.eye, pass.origin, pass.direction, pass.best), world);
}

void finish_aim(AimRecord& aim, const AimPass& pass, const BodyAim& body, const world::World& world) {
    if (!pass.open) return;
    const glm::vec3 eye = pass.eye, o = pass.origin, d = pass.direction;
    const std::optional<AimBlockHit>& block = pass.block;
    float best = body.best;

    if (const auto trunk = tree_trunk_hit(world, o, d, best)) {
        const glm::vec3 p = o + d * trunk->distance;
        if (glm::dot(p - eye, p - eye) <= kReachSquared) {
            aim.tree = {1, trunk->id, trunk->distance};
            best = trunk->distance;
        }
    }

    // Ground props, bounded by everything nearer.
    if (const auto hit = world::ground_prop_ray_hit(world, {o.x, o.y, o.z}, {d.x, d.y, d.z}, best)) {
        const glm::vec3 p = o + d * hit->distance;
        const auto prop = world::ground_prop_at(world, hit->cell);
        if (glm::dot(p - eye, p - eye) <= kReachSquared && prop) {
            aim.ground_prop = {
                world::ground_prop_name(prop->kind), {hit->cell.x, hit->cell.y, hit->cell.z}, 1};
            aim.tree.flag = 0;
        }
    }

    // Cave props, then flora props, only when nothing smaller was aimed.
    const auto in_reach = [&](float t) {
        const glm::vec3 p = o + d * t;
        return glm::dot(p - eye, p - eye) <= kReachSquared;
    };
    if (aim.ground_prop.tag != 1) {
        const auto hit = cave_prop_hit(world, o, d, best);
        if (hit && in_reach(hit->distance)) {
            if (const auto prop = cell_decor_lookup(world, hit->cell))
                aim.cave_prop = {cave_prop_name(prop->entry), {hit->cell.x, hit->cell.y, hit->cell.z}, 1};
        }
    }
    if (aim.ground_prop.tag != 1 && aim.cave_prop.tag != 1) {
        const auto hit = flora_prop_ray_hit(world, o, d, best);
        if (hit && in_reach(hit->distance)) {
            if (const auto prop = flora_prop_state_at(world, hit->cell)) {
                const uint8_t layer = flora_prop_layer(prop->entry);
                const bool small = world::flora_prop_pickable(layer, prop->height, prop->scale) ||
                                   (layer >= 6 && layer <= 10);
                aim.flora_prop = {flora_prop_name(prop->entry),
                                  {hit->cell.x, hit->cell.y, hit->cell.z},
                                  static_cast<uint8_t>(small ? 1 : 0)};
            }
        }
    }
    const PropTarget* prop_label = aim.ground_prop.tag == 1  ? &aim.ground_prop
                                   : aim.cave_prop.tag == 1  ? &aim.cave_prop
                                   : aim.flora_prop.tag != 2 ? &aim.flora_prop
                                                             : nullptr;
    if (prop_label) aim.tree.flag = 0;

    if (prop_label) {
        aim.target_kind = -1;
        aim.state = 0;
        aim.text = intern_text(world_thing_text(prop_label->name));
    } else if (aim.tree.flag == 1) {
        aim.target_kind = -1;
        aim.state = 0;
        aim.text = intern_text(world_thing_text(tree_model_info(world, aim.tree.id)));
    } else if (body.target_kind != -1) {
        aim.target_kind = body.target_kind;
        aim.state = body.state;
        aim.hit_slot = body.hit_slot;
        aim.target_id = body.target_id;
        aim.bar = body.bar;
        aim.text = intern_text(body.text);
    } else if (block) {
        if (accept_block_target(world, eye, o + d * block->distance, block->normal)) {
            aim.target_kind = 2;
            aim.state = 0;
            aim.cell = {block->cell.x, block->cell.y, block->cell.z};
            aim.normal = block->normal;
            aim.distance = block->distance;
            const world::Block b = world::block_at(world, block->cell);
            aim.text = intern_text(block_text(b));
        }
    }
}

}  // namespace mf::game
