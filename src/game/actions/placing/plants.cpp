#include "game/actions/placing/plants.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <glm/geometric.hpp>
#include <limits>

#include "base/num.h"
#include "game/actions/actions_state.h"
#include "game/actions/aim.h"
#include "game/actions/aim_lookups.h"
#include "game/actions/blows/swings.h"
#include "game/actions/mining/loose_blocks.h"
#include "game/actions/pack_access.h"
#include "game/core/events.h"
#include "game/core/player.h"
#include "game/core/sight/aim.h"
#include "game/core/sight/world_probes.h"
#include "game/records/effects_state.h"
#include "game/records/headings.h"
#include "game/records/items/item_names.h"
#include "game/records/text.h"
#include "game/records/tick_step.h"
#include "world/biomes/ground_props.h"
#include "world/core/terrain_hash.h"
#include "world/stream/edits/game_edits.h"
#include "world/stream/plants/plant_cells.h"
#include "world/stream/plants/saplings.h"
#include "world/stream/plants/tree_leaves.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

using world::Block;
using world::BlockPos;

// The top 24 bits of the last two finaliser steps of m, as a value in [0, 1).
float fold_unit(uint64_t m) {
    return static_cast<float>(((m ^ (m >> 31)) * 0x94d049bb133111ebull) >> 40) / 16777216.0f;
}

uint64_t cell_key(int32_t x, int32_t y, int32_t z) {
    return world::widen(x) * 0x9e3779b97f4a7c15ull ^ world::widen(y) * 0xc4ceb9fe1a85ec53ull ^
           world::widen(z) * 0x517cc1b727220a95ull;
}

// The spin of a drop from the middle of cell column (x, z).
float cell_drop_spin(int32_t x, int32_t z) {
    return drop_spin({static_cast<float>(x) + 0.5f, 0.0f, static_cast<float>(z) + 0.5f});
}

void drop_item(std::vector<LooseBlock>& loose, glm::vec3 at, Slot item, uint16_t amount, uint64_t seed,
               float spin) {
    const glm::vec3 v = loose_drop_velocity(seed);
    LooseBlock piece;
    piece.position = at;
    piece.lateral = {v.x, v.z};
    piece.velocity = v.y;
    piece.spin = spin;
    piece.amount = amount;
    piece.item = item;
    piece.block = 0;
    add_loose_block(loose, piece);
}

bool cut_wheat(std::vector<LooseBlock>& loose, Events& events, EffectsState& effects, float clock,
               world::World& world, const BlockPos& c, Block wheat) {
    if (!world::set_block_by_game(world, c, Block::Air)) return false;
    const glm::vec3 p(static_cast<float>(c.x) + 0.5f, static_cast<float>(c.y) + 0.4f,
                      static_cast<float>(c.z) + 0.5f);
    const uint64_t s = std::rotl(world::widen(c.z), 32) ^ world::widen(c.x) ^ tick_seed(clock, 10.0f);
    const float spin = cell_drop_spin(c.x, c.z);
    if (wheat == Block::WheatRipe) {
        drop_item(loose, p, item::Wheat, 1, s, spin);
        const float r = fold_unit(cell_key(c.x, c.y, c.z) ^ s * 0xbf58476d1ce4e5b9ull);
        drop_item(loose, p, item::WheatSeeds, r < 0.6f ? 2 : 1, s ^ 0x51, spin);
        spawn_debris_burst(effects, p, s, {0.78f, 0.62f, 0.26f, 1.0f}, 8);
    } else {
        drop_item(loose, p, item::WheatSeeds, 1, s, spin);
        spawn_debris_burst(effects, p, s, {0.36f, 0.52f, 0.18f, 1.0f}, 5);
    }
    push_sound_at(events, "break_foliage", p, 0.5f, 1.1f);
    return true;
}

bool cut_plant(std::vector<LooseBlock>& loose, Events& events, EffectsState& effects, world::World& world,
               const BlockPos& c, bool tall, float height, glm::vec3 entry) {
    const uint8_t patch = world::plant_patch_kind(world, c);
    if (!world::add_plant_cell(world, c)) return false;
    const float chance = patch == 1 ? 1.0f : patch == 2 ? 0.5f : tall ? 0.3f : 0.06f;
    const uint64_t k = cell_key(c.x, c.y, c.z);
    if (chance > fold_unit(k ^ 0x8ef4309fcc429a45ull)) {
        const uint16_t amount = patch == 1 && fold_unit(k ^ 0x4e4c780ce9277ffeull) < 0.4f ? 2 : 1;
        const glm::vec3 at(static_cast<float>(c.x) + 0.5f, static_cast<float>(c.y) + 0.3f,
                           static_cast<float>(c.z) + 0.5f);
        drop_item(loose, at, item::WheatSeeds, amount, world::widen(c.x) ^ (world::widen(c.z) << 24),
                  cell_drop_spin(c.x, c.z));
    }
    push_sound_at(events, "break_foliage", entry, tall ? 0.6f : 0.42f, 1.15f);
    const uint64_t q = world::widen(c.x) ^ world::widen(c.y) ^ std::rotl(world::widen(c.z), 32);
    const glm::vec3 chips(static_cast<float>(c.x) + 0.5f, static_cast<float>(c.y) + 0.25f + 0.3f * height,
                          static_cast<float>(c.z) + 0.5f);
    spawn_debris_burst(effects, chips, q, {0.27f, 0.45f, 0.14f, 1.0f}, tall ? 10 : 5);
    if (tall)
        spawn_debris_burst(effects, chips + glm::vec3(0.0f, 0.6f, 0.0f), q ^ 0x4d,
                           {0.36f, 0.52f, 0.18f, 1.0f}, 6);
    return true;
}

bool in_body(const Player& player, const BlockPos& c) {
    const glm::vec3 p = player.position;
    const float top = player.crouched ? 1.2495f : 1.7795f;
    const auto overlaps = [](float lo, float hi, int32_t cell) {
        return std::floor(lo) <= static_cast<float>(cell) && static_cast<float>(cell) <= std::floor(hi);
    };
    return overlaps(p.x - 0.2795f, p.x + 0.2795f, c.x) && overlaps(p.z - 0.2795f, p.z + 0.2795f, c.z) &&
           overlaps(p.y + 0.0005f, p.y + top, c.y);
}

BlockPos aimed_cell(const AimRecord& aim) {
    return {aim.cell[0], aim.cell[1], aim.cell[2]};
}

constexpr float kRustleSpeed = 0.9f;
constexpr float kRustleProps = 1.3f;

uint64_t foliage_wide(int32_t v) {
    return static_cast<uint64_t>(static_cast<int64_t>(v));
}

// Leafy bush, fern clump and riverbank reeds, and the catalogue's shrubs and small plants.
bool rustles(uint16_t kind) {
    if (kind == 9 || kind == 10 || kind == 25) return true;
    const auto spec = world::surface_prop_spec(kind);
    return spec && spec->cover <= 1;
}

bool in_tall_plants(const world::World& world, glm::vec3 feet) {
    const int32_t x = base::floor_to<int32_t>(feet.x), z = base::floor_to<int32_t>(feet.z);
    const int32_t y = base::floor_to<int32_t>(feet.y + 0.4f);
    for (const int32_t cy : {y, y - 1}) {
        const world::PlantAtCell plant = world::plant_cell_ok(world, {x, cy, z});
        if (plant.kind != 2 && static_cast<float>(cy) + plant.height > feet.y + 0.4f) return true;
    }
    return false;
}

}  // namespace

bool cut_plants_along_aim(HandsState& hands, Player& player, Events& events, EffectsState& effects, Slot held,
                          float clock, const AimRecord& aim, const ViewRay& ray, glm::vec3 eye,
                          world::World& world) {
    const glm::vec3 o = ray.origin, d = ray.direction;
    const float reach = aim.distance + 0.02f;
    if (!(reach > 0.0f) || glm::dot(d, d) < 0.9f || !std::isfinite(o.x + o.y + o.z)) return false;
    const float t0 = std::max(0.0f, glm::dot(eye - o, d)) + 0.25f;

    constexpr float kInf = std::numeric_limits<float>::infinity();
    BlockPos c{static_cast<int32_t>(std::floor(o.x)), static_cast<int32_t>(std::floor(o.y)),
               static_cast<int32_t>(std::floor(o.z))};
    const std::array<int32_t*, 3> axis_of{&c.x, &c.y, &c.z};
    std::array<int, 3> step{};
    std::array<float, 3> next{}, delta{};
    for (int a = 0; a < 3; ++a) {
        if (std::fabs(d[a]) <= 0.000001f) {
            next[a] = delta[a] = kInf;
            continue;
        }
        step[a] = d[a] > 0.0f ? 1 : -1;
        delta[a] = std::fabs(1.0f / d[a]);
        next[a] = (static_cast<float>(*axis_of[a]) + (step[a] > 0 ? 1.0f : 0.0f) - o[a]) / d[a];
    }
    float entry = 0.0f;
    bool cut = false;
    for (int guard = 0; guard < 256 && entry < reach; ++guard) {
        int axis = 0;
        if (next[1] < next[axis]) axis = 1;
        if (next[2] < next[axis]) axis = 2;
        const float exit = next[axis];
        const float t_in = std::max(entry, t0), t_out = std::min(exit, reach);
        if (t_in < t_out) {
            const Block b = world::block_at(world, c);
            const glm::vec3 p_in = o + d * t_in;
            const bool near = glm::dot(p_in - eye, p_in - eye) <= kReach * kReach;
            if (world::is_solid(b)) return false;
            if (world::is_crop(b)) {
                if (!near) return false;
                cut = cut_wheat(hands.loose_blocks, events, effects, clock, world, c, b);
                break;
            }
            const float y_lo = std::min(p_in.y, (o + d * t_out).y),
                        y_hi = std::max(p_in.y, (o + d * t_out).y);
            const auto spans = [&](float base, float h) {
                return y_lo <= base + std::max(h, 0.3f) && y_hi >= base;
            };
            const world::PlantAtCell here = world::plant_cell_ok(world, c);
            const BlockPos below{c.x, c.y - 1, c.z};
            const world::PlantAtCell under = world::plant_cell_ok(world, below);
            std::optional<std::pair<BlockPos, world::PlantAtCell>> candidate;
            if (here.kind != 2 && spans(static_cast<float>(c.y), here.height))
                candidate = {c, here};
            else if (under.kind == 1 && spans(static_cast<float>(below.y), under.height))
                candidate = {below, under};
            if (candidate) {
                if (!near) return false;
                cut = cut_plant(hands.loose_blocks, events, effects, world, candidate->first,
                                candidate->second.kind == 1, candidate->second.height, p_in);
                break;
            }
        }
        entry = exit;
        *axis_of[axis] += step[axis];
        next[axis] += delta[axis];
    }
    if (!cut) return false;
    hand_swing(hands, player, events, held);
    hands.mining.item = kEmptyCell;
    hands.mining_cooldown = 0.22f;
    return true;
}

bool use_sapling(HandsState& hands, const Player& player, Events& events, Pockets& pack, uint64_t selected,
                 const AimRecord& aim, world::World& world) {
    if (held_item_of(pack, selected) != item::Sapling || aim.target_kind != 2) return false;
    if (aim.normal != std::array<int32_t, 3>{0, 1, 0}) {
        push_chat_line(events, translate_key("chat.sapling.where"));
        return true;
    }
    const BlockPos a = aimed_cell(aim);
    const BlockPos c{a.x, a.y + 1, a.z};
    if (in_body(player, c)) return true;
    if (!world::plant_sapling_at(world, c)) {
        push_chat_line(events, translate_key("chat.sapling.needs"));
        return true;
    }
    if (player.mode == GameMode::Normal) take_one_held(pack, selected);
    hands.hand_action = 1;
    hands.hand_action_time = 0.0f;
    push_sound_at(events, "place_foliage", glm::vec3(c.x + 0.5f, c.y + 0.2f, c.z + 0.5f), 0.7f, 1.05f);
    push_chat_line(events, translate_key("chat.sapling.planted"));
    return true;
}

bool till_or_sow(HandsState& hands, Player& player, Events& events, EffectsState& effects, Pockets& pack,
                 uint64_t selected, const AimRecord& aim, world::World& world) {
    if (aim.target_kind != 2) return false;
    const BlockPos c = aimed_cell(aim);
    const BlockPos above{c.x, c.y + 1, c.z};
    if (world::block_at(world, above) != Block::Air) return false;
    const Block ground = world::block_at(world, c);
    const Slot held = held_item_of(pack, selected);
    if (held == item::WheatSeeds && ground == Block::Farmland) {
        if (!world::set_block_by_game(world, above, Block::WheatSprout)) return false;
        if (player.mode == GameMode::Normal) take_one_held(pack, selected);
        hands.hand_action = 1;
        hands.hand_action_time = 0.0f;
        push_sound_at(events, "place_foliage", glm::vec3(c.x + 0.5f, c.y + 1.5f, c.z + 0.5f), 0.45f, 1.2f);
        return true;
    }
    const bool tillable = ground == Block::Grass || ground == Block::Dirt || ground == Block::Mud ||
                          ground == Block::CoarseDirt || ground == Block::Podzol;
    if (held == item::Shovel && tillable) {
        world::add_plant_cell(world, above);
        if (!world::set_block_by_game(world, c, Block::Farmland)) return false;
        push_sound_at(events, "break_earth", glm::vec3(c.x + 0.5f, c.y + 0.5f, c.z + 0.5f), 0.6f, 0.9f);
        spawn_debris_burst(effects, glm::vec3(c.x + 0.5f, c.y + 1.05f, c.z + 0.5f),
                           std::rotl(world::widen(c.z), 32) ^ world::widen(c.x), {0.30f, 0.21f, 0.13f, 1.0f},
                           6);
        hand_swing(hands, player, events, held_item_of(pack, selected));
        return true;
    }
    return false;
}

void break_foliage_around(HandsState& hands, const Player& player, Events& events, EffectsState& effects,
                          float clock, glm::vec3 eye, glm::vec3 look, world::World& world) {
    const bool struck = hands.strike_flag == 1;
    hands.strike_flag = 0;
    if (!struck || !(player.health > 0.0f)) return;
    const glm::vec3 d = look;
    float reach = kReach;
    if (const BlockRayHit block = cast_block_ray(world, eye, d, reach); block.hit)
        reach = std::min(reach, block.distance);
    if (const auto trunk = tree_trunk_hit(world, eye, d, reach)) reach = std::min(reach, trunk->distance);
    const auto crown = world::drop_tree_leaves(world, {eye.x, eye.y, eye.z}, {d.x, d.y, d.z}, reach);
    if (!crown || !world::fell_tree_model(world, crown->key)) return;
    const glm::vec3 p = eye + crown->t * d;
    const uint64_t h = foliage_wide(crown->key.first) ^ std::rotl(foliage_wide(crown->key.second), 21) ^
                       tick_seed(clock, 131.0f);
    push_sound_at(events, "break_foliage", p, 0.8f, 0.95f);
    spawn_debris_burst(effects, p, h, {0.26f, 0.42f, 0.14f, 1.0f}, 12);
    const glm::vec3 tree{crown->position[0], crown->position[1], crown->position[2]};
    spawn_debris_burst(effects, 0.5f * (p + tree), h ^ 0x99, {0.33f, 0.5f, 0.17f, 1.0f}, 10);
    if (player.mode != GameMode::Normal) return;
    LooseBlock piece;
    piece.position = p;
    piece.block = static_cast<uint8_t>(world::Block::Leaves);
    piece.amount = 1;
    piece.lateral = {-0.6f * d.x, -0.6f * d.z};
    piece.velocity = 1.2f - 0.6f * d.y;
    piece.spin = drop_spin(p);
    add_loose_block(hands.loose_blocks, piece);
}

void rustle_foliage_near(HandsState& hands, const Player& player, Events& events, float clock,
                         world::World& world) {
    const glm::vec3 feet = player.position;
    const float o = world::advance_saplings_and_foliage(world, {feet.x, feet.y, feet.z}, kTick);
    float& cooldown = hands.rustle_cooldown;
    cooldown = std::max(cooldown - kTick, 0.0f);
    if (cooldown > 0.0f) return;
    const float m = std::hypot(player.velocity.x, player.velocity.z);
    if (!(m >= kRustleSpeed)) return;
    bool props = false;
    for (const world::GroundPropRecord& r :
         world::ground_props_within(world, {feet.x, feet.y, feet.z}, kRustleProps))
        if (rustles(r.kind)) {
            props = true;
            break;
        }
    const float b = 0.35f * o + 0.22f + (props ? 0.2f : 0.0f);
    float e = b;
    if (in_tall_plants(world, feet))
        e = b + 0.1f;
    else if (!props && o < 0.15f)
        return;
    const float volume = std::min(std::clamp(0.25f * m, 0.5f, 1.2f) * e, 0.8f);
    float pitch = std::clamp(0.9f + 0.2f * (0.5f + 0.5f * std::sin(7.3f * clock)), 0.45f, 2.4f);
    if (!std::isfinite(pitch)) pitch = 1.0f;
    push_sound_at(events, "rustle_foliage", feet + glm::vec3(0.0f, 0.9f, 0.0f), volume, pitch);
    cooldown = 0.42f * std::clamp(3.2f / std::max(m, 1.0f), 0.6f, 1.5f);
}

}  // namespace mf::game
