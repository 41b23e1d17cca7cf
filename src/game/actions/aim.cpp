#include "game/actions/aim.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <limits>
#include <mutex>
#include <unordered_set>

#include "game/actions/aim_lookups.h"
#include "game/actions/pack_access.h"
#include "game/actions/props_in_hand.h"
#include "game/actions/shape_pick.h"
#include "game/avatar/avatar.h"
#include "game/core/world_probes.h"
#include "game/game.h"
#include "game/records/text.h"
#include "world/biomes/ground_props.h"
#include "world/gen/tree_layout.h"
#include "world/gen/tree_pose.h"
#include "world/stream/flora_feed.h"
#include "world/stream/game_edits.h"
#include "world/stream/tree_feed.h"
#include "world/stream/world.h"
#include "world/towns/shape_boxes.h"
#include "world/trees/tree_size.h"
#include "world/trees/tree_species.h"

namespace mf::game {
namespace {

constexpr float kReach2 = 29.16f;
constexpr float kInf = std::numeric_limits<float>::infinity();

// Whether the eye sees the point (a distance under 0.0005 needs no test).
bool visible_from(const world::World& world, glm::vec3 eye, glm::vec3 point) {
    const glm::vec3 d = point - eye;
    const float len = glm::length(d);
    if (len < 0.0005f) return true;
    return !cast_block_ray(world, eye, d / len, len).hit;
}

struct BlockHit {
    world::BlockPos cell;
    std::array<int32_t, 3> normal{};
    float distance = 0.0f;
};

std::optional<BlockHit> walk_blocks(const world::World& world, glm::vec3 o, glm::vec3 d, float reach,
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
            if (shape == 0) return BlockHit{c, normal, entry};
            if (const auto box =
                    world::block_shape_boxes_at(b, shape, c, {o.x, o.y, o.z}, {d.x, d.y, d.z}, reach)) {
                const bool flat = box->normal == std::array<int32_t, 3>{};
                return BlockHit{c, flat ? normal : box->normal, std::max(box->distance, entry)};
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

constexpr std::array<std::string_view, 15> kCatchNames = {
    "Atlantic mackerel", "Rainbow wrasse", "Ocean sunfish",    "Manta ray",     "Hawksbill turtle",
    "Reef shark",        "Bell jellyfish", "Shore crab",       "Trail hatchet", "Forge hammer",
    "Boar spear",        "Basalt cobble",  "Mountain boulder", "Split marble",  "Pumice stone"};

void clear_targets(AimRecord& aim) {
    const TreeTarget tree{};
    aim = AimRecord{};
    aim.tree = tree;
}

}  // namespace

uint8_t shape_byte_at(const world::World& world, const world::BlockPos& p) {
    const uint8_t s = world.aux_at(p);
    return (s >= 1 && s <= 10) || (s >= 218 && s <= 221) ? s : 0;
}

std::optional<world::PropRayHit> cave_prop_hit(const world::World& world, glm::vec3 o, glm::vec3 d,
                                               float max_t) {
    return world::standing_prop_ray_hit(world::cave_prop_store(world), {o.x, o.y, o.z}, {d.x, d.y, d.z},
                                        max_t);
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

// Stand-in (issue 44): each wild is a ball of radius 0.35 at its position interpolated over the
// 0.16 s wild step.
std::optional<WildHit> wild_ray_hit(const Game& game, glm::vec3 o, glm::vec3 d, glm::vec3 eye, float max_t) {
    const float a = std::clamp((game.clock - game.creatures.wild_step_time) / 0.16f, 0.0f, 1.0f);
    std::optional<WildHit> best;
    for (const Wild& w : game.creatures.wilds) {
        if (!w.present || w.catch_kind >= kCatchNames.size()) continue;
        const glm::vec3 c = w.previous * (1.0f - a) + w.current * a;
        const float tc = glm::dot(c - o, d);
        const glm::vec3 q = o + d * tc - c;
        const float m2 = glm::dot(q, q);
        constexpr float r = 0.35f;
        if (m2 > r * r) continue;
        const float t = std::max(tc - std::sqrt(r * r - m2), 0.0f);
        const glm::vec3 p = o + d * t;
        if (t > max_t || glm::dot(p - eye, p - eye) > kReach2 || (best && best->distance <= t)) continue;
        best = WildHit{w.catch_kind, w.id, t};
    }
    return best;
}

std::optional<TrunkHit> trunk_ray_hit(std::span<const world::PlacedTree> trees, glm::vec3 o, glm::vec3 dir,
                                      float max_t) {
    const float d = dir.x * dir.x + dir.z * dir.z;
    if (d < 1e-8f) return std::nullopt;
    std::optional<TrunkHit> best;
    for (const world::PlacedTree& tree : trees) {
        const world::TreeDimensions& dims = world::tree_dimensions(tree.species);
        const world::TreeSizeRow& row = world::tree_size_row(tree.size_class);
        const float r = world::trunk_half_width(tree) + 0.08f;
        const float ex = o.x - tree.x, ez = o.z - tree.z;
        const float b = dir.x * ex + dir.z * ez, c = ex * ex + ez * ez - r * r;
        const float disc = b * b - d * c;
        if (disc < 0.0f) continue;
        float t = (-b - std::sqrt(disc)) / d;
        if (c < 0.0f && t < 0.0f) t = 0.0f;
        if (t < 0.0f || t > max_t || (best && best->distance <= t)) continue;
        const float y = o.y + dir.y * t;
        const float trunk = std::clamp(dims.trunk_height, 1.2f, 6.0f) * tree.scale * row.height;
        if (y < tree.y - 0.1f || y > tree.y + std::max(trunk, 2.2f)) continue;
        best = TrunkHit{{tree.cell_x, tree.cell_z}, t};
    }
    return best;
}

std::optional<TrunkHit> tree_trunk_hit(const world::World& world, glm::vec3 o, glm::vec3 dir, float max_t) {
    return trunk_ray_hit(world::tree_feed_of(world).standing, o, dir, max_t);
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
    return glm::dot(point - eye, point - eye) <= kReach2 && visible_from(world, eye, off);
}

std::string_view intern_text(std::string text) {
    static std::mutex mutex;
    static std::unordered_set<std::string> texts;
    const std::lock_guard lock(mutex);
    return *texts.insert(std::move(text)).first;
}

glm::vec3 look_direction(const Game& game) {
    const float cp = std::cos(game.player.pitch);
    return {std::sin(game.player.yaw) * cp, std::sin(game.player.pitch), -std::cos(game.player.yaw) * cp};
}

AimRay aim_ray(const Game& game, const world::World& world) {
    if (game.player.camera_mode == 2) return {view_bob_offset(game.player), look_direction(game)};
    const auto [from, to] = hand_item_transform(game.player, world);
    const glm::vec3 d = to - from;
    const float l = glm::length(d);
    return {from, l > 0.0f && std::isfinite(l) ? d / l : glm::vec3(0.0f)};
}

void update_aim(Game& game, const world::World& world) {
    const glm::vec3 eye = view_bob_offset(game.player);
    const glm::vec3 look = look_direction(game);

    const BlockRayHit wall = cast_block_ray(world, eye, look, 1.55f);
    const float target = wall.hit ? std::clamp((wall.distance - 0.22f) / 1.15f, 0.0f, 1.0f) : 1.0f;
    game.avatar.near_wall +=
        (target - game.avatar.near_wall) * (game.avatar.near_wall > target ? 0.63f : 0.2f);

    AimRecord& aim = game.aim;
    clear_targets(aim);
    if (game.player.paired_finish || !(game.player.health > 0.0f)) return;

    const AimRay ray = game.player.camera_mode == 2 ? AimRay{eye, look} : aim_ray(game, world);
    const glm::vec3 o = ray.origin, d = ray.direction;
    const float reach = glm::length(eye - o) + kReach;

    const Slot held = held_item_of(game);
    bool bucket = false;
    if (held == item::Bucket || (game.player.mode == GameMode::Dreamer && held == item::Water)) {
        const world::BlockPos oc{static_cast<int32_t>(std::floor(o.x)), static_cast<int32_t>(std::floor(o.y)),
                                 static_cast<int32_t>(std::floor(o.z))};
        bucket = world::block_at(world, oc) != world::Block::Water;
    }

    std::optional<BlockHit> block;
    if (glm::dot(d, d) >= 0.9f && reach > 0.0f) block = walk_blocks(world, o, d, reach, bucket);
    float best = block ? block->distance : reach;

    // Beasts: cheap culls first, then the triangles of the body as it is drawn.
    const HostileCreature* beast = nullptr;
    for (const HostileCreature& b : game.creatures.hostiles) {
        if (b.health == 0) continue;
        const float h = b.kind == CreatureKind::Thornhound ? 0.594f : 1.012f;
        const glm::vec3 c = b.position + glm::vec3(0.0f, h, 0.0f);
        if (glm::dot(c - eye, c - eye) > 67.24f) continue;
        const float tc = std::clamp(glm::dot(c - o, d), 0.0f, best);
        const glm::vec3 near = o + d * tc - c;
        if (glm::dot(near, near) > 7.84f) continue;
        const ShapePick pick = pick_beast_body(game, b, o, d, best);
        if (!pick.hit) continue;
        const glm::vec3 p = o + d * pick.distance;
        if (glm::dot(p - eye, p - eye) > kReach2 || !visible_from(world, eye, p)) continue;
        best = pick.distance;
        beast = &b;
    }

    // Creatures of the species list: a ball around the species' body.
    const Creature* creature = nullptr;
    float nearest_creature = best;
    for (const Creature& cr : game.creatures.creatures) {
        if (cr.health == 0) continue;
        const SpeciesBody body = species_body(cr.kind);
        const float r = std::max(body.radius, body.height * 0.5f) * cr.size + 0.08f;
        // Birds and fish are centred on their position; the others stand on it.
        const bool centred = body.posture == 5 || body.posture == 6;
        const glm::vec3 c =
            cr.position + glm::vec3(0.0f, centred ? 0.0f : body.height * 0.55f * cr.size, 0.0f);
        const float tc = glm::dot(c - o, d);
        if (tc < 0.0f || tc > best + r) continue;
        const glm::vec3 q = o + d * tc - c;
        const float m2 = glm::dot(q, q);
        if (m2 > r * r) continue;
        const float t = std::max(tc - std::sqrt(r * r - m2), 0.0f);
        if (t > nearest_creature) continue;
        const glm::vec3 p = o + d * t;
        if (glm::dot(p - eye, p - eye) > kReach2 || !visible_from(world, eye, p)) continue;
        nearest_creature = t;
        creature = &cr;
    }
    if (creature) best = nearest_creature;

    auto wild = wild_ray_hit(game, o, d, eye, best);
    if (wild && !visible_from(world, eye, o + d * wild->distance)) wild.reset();
    if (wild) best = wild->distance;

    if (const auto trunk = tree_trunk_hit(world, o, d, best)) {
        const glm::vec3 p = o + d * trunk->distance;
        if (glm::dot(p - eye, p - eye) <= kReach2) {
            aim.tree = {1, trunk->id, trunk->distance};
            best = trunk->distance;
        }
    }

    // Ground props, bounded by everything nearer.
    if (const auto hit = world::ground_prop_ray_hit(world, {o.x, o.y, o.z}, {d.x, d.y, d.z}, best)) {
        const glm::vec3 p = o + d * hit->distance;
        const auto prop = world::ground_prop_at(world, hit->cell);
        if (glm::dot(p - eye, p - eye) <= kReach2 && prop) {
            aim.ground_prop = {
                world::ground_prop_name(prop->kind), {hit->cell.x, hit->cell.y, hit->cell.z}, 1};
            aim.tree.flag = 0;
        }
    }

    // Cave props, then flora props, only when nothing smaller was aimed.
    const auto in_reach = [&](float t) {
        const glm::vec3 p = o + d * t;
        return glm::dot(p - eye, p - eye) <= kReach2;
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
    } else if (wild) {
        aim.target_kind = 1;
        aim.state = 0;
        aim.hit_slot = wild->kind;
        aim.target_id = wild->id;
        aim.text = intern_text(world_thing_text(kCatchNames[wild->kind]));
    } else if (creature) {
        aim.target_kind = 0;
        aim.state = 1;
        aim.bar = static_cast<float>(creature->health) /
                  static_cast<float>(std::max<uint16_t>(species_body(creature->kind).health, 1));
        aim.text = intern_text(species_name(creature->kind));
    } else if (beast) {
        const bool rirarod = beast->kind == CreatureKind::Rirarod;
        aim.target_kind = 0;
        aim.state = 1;
        aim.bar = static_cast<float>(beast->health) / (rirarod ? 54.0f : 36.0f);
        aim.text = intern_text(rirarod ? creature_text("rirarod", "Rirarod")
                                       : creature_text("thornhound", "Thornhound"));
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
