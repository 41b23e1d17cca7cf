#include "game/actions/trees/felling.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <glm/gtc/quaternion.hpp>

#include "base/num.h"
#include "game/actions/actions_state.h"
#include "game/actions/aim.h"
#include "game/actions/blows/swings.h"
#include "game/actions/mining/loose_blocks.h"
#include "game/actions/trees/axe_help.h"
#include "game/actions/trees/falling_trees.h"
#include "game/actions/trees/tree_felling.h"
#include "game/core/events.h"
#include "game/core/player.h"
#include "game/core/player_pose.h"
#include "game/core/reach/strike_services.h"
#include "game/core/sight/aim.h"
#include "game/core/sight/world_probes.h"
#include "game/records/catalogues/weapon_catalogue.h"
#include "game/records/effects_state.h"
#include "game/records/headings.h"
#include "game/records/tick_step.h"
#include "models/animated.h"
#include "world/core/block.h"
#include "world/gen/trees/tree_ground.h"
#include "world/gen/trees/tree_pose.h"
#include "world/stream/edits/game_edits.h"
#include "world/stream/feeds/tree_feed.h"
#include "world/stream/plants/tree_leaves.h"
#include "world/stream/world.h"
#include "world/trees/tree_models.h"
#include "world/trees/tree_size.h"
#include "world/trees/tree_species.h"

namespace mf::game {
namespace {

uint64_t felling_widen(int32_t v) {
    return static_cast<uint64_t>(static_cast<int64_t>(v));
}

float felling_finite_or(float v, float fallback) {
    return std::isfinite(v) ? v : fallback;
}

// A unit horizontal direction, or `fallback` when (x, z) cannot be normalised.
glm::vec2 felling_unit_or(float x, float z, glm::vec2 fallback) {
    const float length = std::sqrt(x * x + z * z);
    if (!(length > 0.0f) || !std::isfinite(length)) return fallback;
    return {x / length, z / length};
}

const world::PlacedTree* felling_standing_tree(const world::World& world, int32_t cell_x, int32_t cell_z) {
    for (const world::PlacedTree& t : world::tree_feed_of(world).standing)
        if (t.cell_x == cell_x && t.cell_z == cell_z) return &t;
    return nullptr;
}

float felling_root_reach(const world::PlacedTree& tree) {
    return world::tree_ground_profile(tree).root_reach;
}

void felling_root_drop(std::vector<LooseBlock>& loose_blocks, const world::World& world, glm::vec3 p,
                       uint64_t key) {
    p = lift_out_of_blocks(world, p);
    const auto s = static_cast<uint32_t>(base::splitmix64(key + kGoldenStep));
    const glm::vec3 u = unit_triple(s);
    LooseBlock piece;
    piece.lateral = {u.x * 0.55f, u.z * 0.55f};
    piece.position = p;
    piece.velocity = (std::abs(u.y) + 2.6f) * 0.5f;
    piece.spin = drop_spin(p);
    piece.amount = 1;
    piece.item = kNoItem;
    piece.block = world::block_id(world::Block::Root);
    add_loose_piece(loose_blocks, piece);
}

// The contact points of a toppling tree, relative to the pivot: the eight corners of each shaped
// bone's box in the tree's rest pose (the stump's root bone left out), drawn to 35 % of their
// distance from the foot. Also gives the height of the centre of mass above the pivot, each bone
// weighing its box's volume.
struct FellingContacts {
    std::vector<glm::vec3> points;
    float mass_height = 1.0f;
};

FellingContacts felling_contacts(const world::World& world, const world::PlacedTree& tree, glm::vec3 pivot) {
    const world::TreeModel& row = world::tree_model(tree.species);
    const std::vector<glm::mat4> bones =
        world::tree_instance_pose(tree, world::tree_instance_transform(tree));
    const glm::vec3 base{tree.x, tree.y, tree.z};
    const float cube = tree.scale * tree.scale * tree.scale;
    FellingContacts out;
    float mass = 0.0f, moment = 0.0f;
    for (size_t b = 0; b < bones.size(); ++b) {
        if (row.root_has_shape == 1 && b == row.root_bone) continue;
        const std::optional<models::BoneShapeBox> box = models::bone_shape_box(*row.model, b, bones[b]);
        if (!box) continue;
        const glm::vec3 c = box->centre, e = box->half;
        const glm::mat4& m = box->matrix;
        const float v = std::max(e.x * e.y * e.z, 0.0001f) * cube;
        mass += v;
        moment += (glm::vec3(m * glm::vec4(c, 1.0f)).y - pivot.y) * v;
        for (int k = 0; k < 8; ++k) {
            const glm::vec3 sign{(k & 1) ? 1.0f : -1.0f, (k & 2) ? 1.0f : -1.0f, (k & 4) ? 1.0f : -1.0f};
            const glm::vec3 p{m * glm::vec4(c + sign * e, 1.0f)};
            out.points.push_back(base + (p - base) * 0.35f - pivot);
        }
    }
    // Only the points well above the pivot and not already inside a solid block can land.
    world::keep_open_points(world, out.points, pivot);
    out.mass_height = moment / std::max(mass, 0.0001f);
    return out;
}

void felling_chop(Events& events, EffectsState& effects, float clock, glm::vec3 eye, float aimed_distance,
                  const world::PlacedTree& tree, const TreeFelling& f) {
    const float rt = world::trunk_half_width(tree);
    glm::vec3 n = glm::vec3(tree.x, tree.y + 1.05f, tree.z) - eye;
    const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    n = length > 0.0f && std::isfinite(length) ? n / length : glm::vec3(0.0f);
    const glm::vec3 aimed = eye + n * aimed_distance;
    const glm::vec3 surface{tree.x + f.toward_player.x * rt, tree.y + 0.45f * tree.scale,
                            tree.z + f.toward_player.z * rt};
    const glm::vec3 c = (surface + aimed) * 0.5f;
    push_sound_at(events, "chop_wood", c,
                  std::clamp(felling_finite_or(0.25f * f.progress + 0.55f, 0.0f), 0.0f, 2.0f),
                  std::clamp(felling_finite_or(0.1f * f.progress + 0.95f, 1.0f), 0.45f, 2.4f));
    const uint64_t seed =
        std::rotl(felling_widen(f.cell_z), 17) ^ felling_widen(f.cell_x) ^ tick_seed(clock, 61.0f);
    spawn_debris_burst(effects, c, seed, {0.78f, 0.62f, 0.40f, 1.0f},
                       3 + static_cast<uint32_t>(std::floor(3.0f * f.progress)));
    spawn_debris_burst(effects, c, seed ^ 0x55, {0.33f, 0.25f, 0.16f, 1.0f}, 2);
    if (world::tree_species_row(tree.species)->twig_block != world::kNoTwigBlock)
        spawn_debris_burst(effects, {tree.x, tree.y + 0.7f * tree_height(tree), tree.z}, seed ^ 0x77,
                           {0.26f, 0.42f, 0.14f, 1.0f}, 2);
}

}  // namespace

std::optional<world::TreeWorkMarker> tree_hud_marker(const TreeFelling& f) {
    if (!f.active) return std::nullopt;
    return world::tree_work_marker(f.tree, f.progress);
}

glm::vec3 lift_out_of_blocks(const world::World& world, glm::vec3 p) {
    for (int i = 0; i < 4 && cube_hits_solid(world, p, 0.125f); ++i)
        p.y = std::floor(p.y - 0.125f) + 1.0f + 0.125f + 0.001f;
    return p;
}

void strike_tree_without_tool(HandsState& hands, const AimRecord& aim, Player& player, Events& events,
                              Slot held, HatchetGuide& guide, float clock, const world::World& world,
                              bool acting) {
    const auto tree = tree_struck_without_tool(aim.tree, player.mode, held, player.position, world, acting);
    if (!tree) return;
    if (hands.melee_swing.item == -1) {
        hand_swing(hands, player, events, held);
        knock_on_tree(events, player.position, *tree);
    }
    guide.open_axe_help(events, clock);
}

void advance_tree_felling(HandsState& hands, const AimRecord& aim, Player& player, Events& events,
                          EffectsState& effects, Slot held, HatchetGuide& guide, float clock,
                          world::World& world, bool acting) {
    const FellingStep step =
        begin_felling_step(hands, aim.tree, player.mode, held, player.position, world, acting);
    switch (step.kind) {
        case FellingStep::Kind::Idle:
            return;
        case FellingStep::Kind::Topple:
            topple_tree(hands, player, events, effects, world, aim.tree.id[0], aim.tree.id[1]);
            return;
        case FellingStep::Kind::NoTool:
            strike_tree_without_tool(hands, aim, player, events, held, guide, clock, world, acting);
            return;
        case FellingStep::Kind::Working:
            break;
    }
    if (step.swing) start_swing(hands, player, events, held, hand_point(player), SwingKind::HandAction);
    finish_felling_step(hands, step, aim.tree, view_bob_offset(player), player, events, effects, clock,
                        world);
}

FellingStep begin_felling_step(HandsState& hands, const TreeTarget& aimed, GameMode mode, Slot held,
                               glm::vec3 p, const world::World& world, bool acting) {
    TreeFelling& f = hands.felling;
    if (f.active) {
        f.idle += kTick;
        if (f.idle > 25.0f) f.active = false;
    }
    const bool was_active = f.active;
    hands.tree_strike.active = 0;
    FellingStep step;
    if (!acting || aimed.flag != 1) return step;
    const world::PlacedTree* standing = felling_standing_tree(world, aimed.id[0], aimed.id[1]);
    if (standing == nullptr) return step;
    step.tree = *standing;
    const world::PlacedTree& tree = step.tree;
    if (mode == GameMode::Dreamer) {
        step.kind = FellingStep::Kind::Topple;
        return step;
    }
    if (!is_felling_tool(held)) {
        step.kind = FellingStep::Kind::NoTool;
        return step;
    }
    const glm::vec2 toward = felling_unit_or(p.x - tree.x, p.z - tree.z, {0.0f, 1.0f});
    if (!was_active || f.cell_x != aimed.id[0] || f.cell_z != aimed.id[1]) {
        f = TreeFelling{true,        tree,
                        aimed.id[0], aimed.id[1],
                        0.0f,        fell_time(held, tree),
                        0.12f,       {toward.x, 0.0f, toward.y},
                        0.0f};
    }
    f.duration = fell_time(held, tree);
    f.idle = 0.0f;
    f.progress += kTick / f.duration;
    step.kind = FellingStep::Kind::Working;
    step.elapsed = f.duration * f.progress;
    step.chopped = step.elapsed >= f.next_chop;
    if (step.chopped) f.next_chop += 0.42f;
    step.swing = hands.melee_swing.item == -1;
    return step;
}

void finish_felling_step(HandsState& hands, const FellingStep& step, const TreeTarget& aimed, glm::vec3 eye,
                         const Player& player, Events& events, EffectsState& effects, float clock,
                         world::World& world) {
    TreeFelling& f = hands.felling;
    const world::PlacedTree& tree = step.tree;
    const float since = std::max(0.0f, step.elapsed - (f.next_chop - 0.42f));
    const float decay = std::exp(-5.5f * since);
    TreeStrike& strike = hands.tree_strike;
    strike.active = 1;
    strike.cell_x = f.cell_x;
    strike.cell_z = f.cell_z;
    const glm::vec3 axis{-f.toward_player.z, 0.0f, f.toward_player.x};
    strike.axis = std::isfinite(axis.x) && std::isfinite(axis.z) ? axis : glm::vec3(1.0f, 0.0f, 0.0f);
    strike.angle = (0.016f * f.progress + 0.01f) * std::sin(24.0f * since) * decay / tree.scale;
    strike.weight = std::min(0.75f * decay, 1.0f);
    if (step.chopped) felling_chop(events, effects, clock, eye, aimed.distance, tree, f);
    if (f.progress >= 1.0f) {
        f.active = false;
        strike.active = 0;
        topple_tree(hands, player, events, effects, world, aimed.id[0], aimed.id[1]);
    }
}

bool break_tree_leaves(const AimRecord& aim, const ViewRay& ray, Events& events, EffectsState& effects,
                       float clock, world::World& world) {
    float reach = kReach;
    if (aim.target_kind == 2) reach = std::min(reach, aim.distance);
    if (aim.tree.flag == 1) reach = std::min(reach, aim.tree.distance);
    const auto hit = world::tree_leaves_ray_hit(world, {ray.origin.x, ray.origin.y, ray.origin.z},
                                                {ray.direction.x, ray.direction.y, ray.direction.z}, reach);
    if (!hit) return false;
    const auto centre = world::remove_tree_bone(world, hit->key.first, hit->key.second, hit->bone);
    if (!centre) return false;
    const glm::vec3 p{(*centre)[0], (*centre)[1], (*centre)[2]};
    push_sound_at(events, "break_foliage", p, 0.8f, 1.0f);
    const uint64_t seed = std::rotl(felling_widen(hit->key.second), 17) ^ felling_widen(hit->key.first) ^
                          hit->bone ^ tick_seed(clock, 53.0f);
    spawn_debris_burst(effects, p, seed, {0.26f, 0.42f, 0.14f, 1.0f}, 6);
    return true;
}

void topple_tree(HandsState& hands, const Player& player, Events& events, EffectsState& effects,
                 world::World& world, int32_t cell_x, int32_t cell_z) {
    const std::optional<world::PlacedTree> taken = world::take_tree(world, cell_x, cell_z);
    if (!taken) return;
    const world::PlacedTree& tree = *taken;
    const bool normal = player.mode == GameMode::Normal;
    const float rt = world::trunk_half_width(tree);
    const float r_in = rt + 0.35f;
    const float reach = felling_root_reach(tree);
    const float r_out = std::isnan(reach) ? r_in + 0.5f : std::max(reach, r_in + 0.5f);
    const float span = r_out - r_in;
    const uint64_t m = std::rotl(felling_widen(cell_z), 29) ^ felling_widen(cell_x);

    for (uint64_t o = 0; o < 10; ++o) {
        const float a = static_cast<float>(o) * base::kTwoPi / 10.0f + 0.3f;
        const float r = r_in + span * (0.3f + 0.07f * static_cast<float>(o % 4));
        const float px = tree.x + std::cos(a) * r, pz = tree.z + std::sin(a) * r;
        const glm::vec3 at{px,
                           static_cast<float>(world::world_height_at(world, base::floor_to<int32_t>(px),
                                                                     base::floor_to<int32_t>(pz))) +
                               0.12f,
                           pz};
        const std::array<float, 4> colour =
            o % 2 == 0 ? std::array{0.36f, 0.26f, 0.15f, 1.0f} : std::array{0.30f, 0.24f, 0.17f, 1.0f};
        spawn_debris_burst(effects, at, o ^ m, colour, 3);
    }
    push_sound_at(events, "uproot_roots", {tree.x, tree.y + 0.15f, tree.z}, 0.8f, 1.0f);
    if (normal) felling_root_drop(hands.loose_blocks, world, {tree.x + r_in, tree.y + 0.45f, tree.z}, m);
    // The surface roots around the stump come up with it.
    for (const world::GroundPropRecord& root :
         world::exposed_roots_near(world, {tree.x, tree.y, tree.z}, r_out + 0.3f)) {
        const auto taken_root = world::take_ground_prop(world, root.cell);
        if (!taken_root) continue;
        const glm::vec3 p{taken_root->position[0], taken_root->position[1] + 0.2f, taken_root->position[2]};
        const uint64_t seed = static_cast<uint64_t>(std::bit_cast<uint32_t>(p.x)) ^
                              (static_cast<uint64_t>(std::bit_cast<uint32_t>(p.z)) << 23);
        spawn_debris_burst(effects, p, seed, {0.42f, 0.29f, 0.15f, 1.0f}, 8);
        if (normal) felling_root_drop(hands.loose_blocks, world, p, seed);
    }

    const glm::vec3 feet = player.position;
    glm::vec2 d{tree.x - feet.x, tree.z - feet.z};
    if (d.x * d.x + d.y * d.y > 0.04f) {
        d = felling_unit_or(d.x, d.y, {1.0f, 0.0f});
    } else {
        const float yaw = player.yaw, pitch = player.pitch;
        d = felling_unit_or(std::sin(yaw) * std::cos(pitch), -std::cos(yaw) * std::cos(pitch), {1.0f, 0.0f});
    }
    const glm::vec3 pivot{tree.x + d.x * rt, tree.y + 0.45f * tree.scale, tree.z + d.y * rt};
    FellingContacts contacts = felling_contacts(world, tree, pivot);
    push_sound_at(events, "break_wood", pivot, 0.9f, 0.55f);
    push_sound_at(events, "tree_crack", pivot + glm::vec3(0.0f, 1.5f, 0.0f), 0.85f, 1.0f);

    FallingTree falling;
    falling.tree = tree;
    falling.contacts = std::move(contacts.points);
    falling.pivot = pivot;
    falling.axis = glm::vec3(d.y, 0.0f, -d.x);
    falling.gain = 29.43f / (4.0f * std::max(contacts.mass_height, 1.0f));
    falling.drops = normal;
    hands.falling_trees.push_back(std::move(falling));
}

void advance_falling_trees(std::vector<FallingTree>& list, std::vector<LooseBlock>& loose_blocks,
                           const world::World& world) {
    for (FallingTree& f : list) {
        if (f.settled) continue;
        // Gravity turns the tree faster the further it leans; it stops at the ground.
        f.spin += f.gain * std::sin(std::max(f.angle, 0.05f)) * kTick;
        f.angle += f.spin * kTick;
        bool touching = f.angle >= base::kHalfPi;
        const float s = std::sin(f.angle * 0.5f), c = std::cos(f.angle * 0.5f);
        const glm::quat q(c, f.axis.x * s, f.axis.y * s, f.axis.z * s);
        for (const glm::vec3& contact : f.contacts) {
            const glm::vec3 at = f.pivot + q * contact;
            if (world::is_solid(
                    world::block_at(world, {base::floor_to<int32_t>(at.x), base::floor_to<int32_t>(at.y),
                                            base::floor_to<int32_t>(at.z)}))) {
                touching = true;
                break;
            }
        }
        if (!touching) continue;
        f.angle = std::min(f.angle, base::kHalfPi);
        if (f.bounces < 2 && std::abs(f.spin) > 0.6f) {
            // A short rebound, then down again.
            f.spin = -0.25f * std::abs(f.spin);
            f.angle -= 0.02f;
            ++f.bounces;
            continue;
        }
        f.settled = 1;
    }
    // A settled tree hands out its pieces and is gone.
    for (const FallingTree& f : list) {
        if (!f.settled || !f.drops) continue;
        for (const TreePiece& piece : felled_tree_pieces(f)) {
            LooseBlock drop;
            drop.position = lift_out_of_blocks(world, piece.position);
            drop.spin = drop_spin(drop.position);
            drop.amount = 1;
            drop.item = kNoItem;
            drop.block = piece.block;
            add_loose_piece(loose_blocks, drop);
        }
    }
    std::erase_if(list, [](const FallingTree& f) { return f.settled != 0; });
}

}  // namespace mf::game
