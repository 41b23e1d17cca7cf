#include "game/actions/mining/prop_breaking.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>

#include "base/hash.h"
#include "base/num.h"
#include "game/actions/actions_state.h"
#include "game/actions/blows/swings.h"
#include "game/actions/mining/block_items.h"
#include "game/actions/mining/loose_blocks.h"
#include "game/actions/mining/mining.h"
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
#include "world/stream/edits/game_edits.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

using B = world::Block;

struct BlockCount {
    B block;
    uint16_t count;
};

struct PropKind {
    float hold = 0.0f;  // seconds by hand
    bool wood = false;  // for tool factors and sounds; else stone
    bool soft = false;  // forage sounds, no hit or break sound
    bool tap = false;
    uint8_t drop_count = 0;
    BlockCount drops[2]{};
    uint8_t forage_count = 0;
    Stack forage[2]{};
};

constexpr PropKind kKinds[world::kGroundPropKinds] = {
    {0.5f, false, false, true, 1, {{B::Stone, 1}}, 0, {}},                        // 0 Beach pebbles
    {1.5f, false, false, false, 1, {{B::Stone, 2}}, 0, {}},                       // 1 Small rock
    {2.0f, false, false, false, 1, {{B::Stone, 2}}, 0, {}},                       // 2 Weathered rock
    {2.8f, false, false, false, 1, {{B::Stone, 3}}, 0, {}},                       // 3 Boulder
    {2.0f, false, false, false, 1, {{B::Stone, 2}}, 0, {}},                       // 4 Mossy rock
    {2.4f, true, false, false, 1, {{B::Log, 2}}, 0, {}},                          // 5 Fallen log
    {2.4f, true, false, false, 1, {{B::Log, 2}}, 0, {}},                          // 6 Hollow log
    {2.8f, true, false, false, 1, {{B::Log, 2}}, 0, {}},                          // 7 Old stump
    {0.7f, true, false, true, 2, {{B::Log, 1}, {B::Twig, 1}}, 0, {}},             // 8 Branch pile
    {0.3f, true, true, true, 0, {}, 2, {{item::Berries, 2}, {item::Leaves, 1}}},  // 9 Leafy bush
    {0.3f, true, true, true, 0, {}, 1, {{item::Leaves, 1}}},                      // 10 Fern clump
    {0.3f, true, true, true, 0, {}, 1, {{item::Flower, 2}}},                      // 11 Wildflowers
    {0.3f, true, true, true, 0, {}, 1, {{item::Mushroom, 2}}},                    // 12 Mushroom cluster
    {1.2f, true, true, false, 0, {}, 1, {{item::Mushroom, 4}}},                   // 13 Giant toadstool
    {0.3f, true, true, true, 0, {}, 1, {{item::Leaves, 1}}},                      // 14 Leaf litter
    {1.0f, true, false, false, 2, {{B::Log, 1}, {B::Root, 1}}, 0, {}},            // 15 Exposed roots
    {2.0f, false, false, false, 1, {{B::Stone, 2}}, 0, {}},                       // 16 Lichen slab
    {2.0f, false, false, false, 1, {{B::Stone, 2}}, 0, {}},                       // 17 Trail cairn
    {2.8f, true, false, false, 1, {{B::Log, 2}}, 0, {}},                          // 18 Felled stump
    {2.2f, true, false, false, 1, {{B::Log, 3}}, 0, {}},                          // 19 Log stack
    {2.0f, false, false, false, 1, {{B::Stone, 2}}, 0, {}},                       // 20 Ruined wall
    {2.0f, false, false, false, 1, {{B::Stone, 2}}, 0, {}},                       // 21 Broken column
    {1.2f, true, false, false, 1, {{B::Planks, 2}}, 0, {}},                       // 22 Broken fence
    {1.0f, false, false, false, 1, {{B::Bone, 2}}, 0, {}},                        // 23 Deer bones
    {1.6f, true, false, false, 1, {{B::Log, 1}}, 0, {}},                          // 24 Wild beehive
    {0.3f, true, true, true, 0, {}, 1, {{item::Wicker, 1}}},                      // 25 Riverbank reeds
    {0.9f, true, false, false, 1, {{B::Log, 1}}, 0, {}},                          // 26 Driftwood
    {0.3f, true, true, true, 0, {}, 1, {{item::Shell, 2}}},                       // 27 Seashells
    {2.0f, false, false, false, 1, {{B::Stone, 2}}, 0, {}},                       // 28 Snowy rock
    {0.8f, false, false, true, 1, {{B::Stone, 1}}, 0, {}},                        // 29 Round cobbles
    {2.0f, false, false, false, 1, {{B::Stone, 2}}, 0, {}},                       // 30 Flat slabs
    {1.5f, false, false, false, 1, {{B::Stone, 2}}, 0, {}},                       // 31 Mossy stone
    {0.5f, false, false, true, 1, {{B::Stone, 1}}, 0, {}},                        // 32 Flint shards
    {2.8f, false, false, false, 1, {{B::Stone, 3}}, 0, {}},                       // 33 Split boulder
    {2.0f, false, false, false, 1, {{B::Stone, 2}}, 0, {}},                       // 34 Red sandstone
    {2.2f, false, false, false, 1, {{B::Granite, 2}}, 0, {}},                     // 35 Speckled granite
    {0.8f, false, false, true, 1, {{B::Stone, 1}}, 0, {}},                        // 36 River stone
    {2.0f, false, false, false, 1, {{B::Stone, 2}}, 0, {}},                       // 37 Lichen rock
    {2.0f, false, false, false, 1, {{B::Stone, 2}}, 0, {}},                       // 38 Stone pile
    {2.8f, false, false, false, 1, {{B::Stone, 3}}, 0, {}},                       // 39 Pointed crag
    {2.2f, false, false, false, 1, {{B::Basalt, 2}}, 0, {}},                      // 40 Volcanic rock
    {0.7f, true, false, true, 2, {{B::Twig, 1}, {B::Leaves, 1}}, 1, {{item::Berries, 3}}},  // 41 Bramble
                                                                                            // berries
    {0.5f, true, false, true, 1, {{B::Leaves, 1}}, 1, {{item::Berries, 2}}},      // 42 Blueberry shrub
    {0.9f, true, false, true, 2, {{B::Twig, 2}, {B::Leaves, 1}}, 0, {}},          // 43 Hazel bush
    {0.9f, true, false, true, 2, {{B::Twig, 1}, {B::Leaves, 1}}, 0, {}},          // 44 Holly bush
    {0.7f, true, false, true, 2, {{B::Twig, 1}, {B::Leaves, 1}}, 0, {}},          // 45 Juniper
    {0.7f, true, false, true, 2, {{B::Twig, 1}, {B::Leaves, 1}}, 0, {}},          // 46 Gorse
    {0.7f, true, false, true, 2, {{B::Twig, 1}, {B::GoldLeaves, 1}}, 0, {}},      // 47 Crimson shrub
    {0.7f, true, false, true, 2, {{B::GoldTwig, 1}, {B::GoldLeaves, 1}}, 0, {}},  // 48 Golden shrub
    {0.5f, true, false, true, 2, {{B::Twig, 1}, {B::Leaves, 1}}, 0, {}},          // 49 Small bush
    {0.6f, true, false, true, 2, {{B::Twig, 1}, {B::Leaves, 1}}, 0, {}},          // 50 Wild boxwood
    {0.5f, true, false, true, 1, {{B::Twig, 2}}, 0, {}},                          // 51 Oak sapling
    {0.5f, true, false, true, 1, {{B::Twig, 2}}, 0, {}},                          // 52 Spruce sapling
    {0.5f, true, false, true, 1, {{B::Twig, 2}}, 0, {}},                          // 53 Birch sapling
    {0.6f, true, false, true, 2, {{B::Twig, 1}, {B::Leaves, 1}}, 0, {}},          // 54 Swamp shrub
    {0.3f, false, false, true, 1, {{B::Leaves, 1}}, 0, {}},                       // 55 Ostrich fern
    {0.3f, false, false, true, 1, {{B::Leaves, 1}}, 0, {}},                       // 56 Bracken
    {0.3f, false, false, true, 1, {{B::Moss, 1}}, 0, {}},                         // 57 Moss cushion
    {0.3f, false, true, true, 0, {}, 1, {{item::Mushroom, 2}}},                   // 58 Mushroom ring
    {0.3f, false, true, true, 0, {}, 1, {{item::Mushroom, 3}}},                   // 59 Chanterelles
    {0.3f, false, true, true, 0, {}, 1, {{item::Mushroom, 2}}},                   // 60 Fly agarics
    {2.0f, true, false, false, 1, {{B::Log, 2}}, 0, {}},                          // 61 Log with bracket fungi
    {2.6f, true, false, false, 2, {{B::Log, 2}, {B::Moss, 1}}, 0, {}},            // 62 Mossy fallen log
    {2.2f, true, false, false, 1, {{B::Birch, 2}}, 0, {}},                        // 63 Fallen birch
    {2.0f, true, false, false, 2, {{B::Log, 1}, {B::Moss, 1}}, 0, {}},            // 64 Rotting stump
    {0.7f, true, false, true, 2, {{B::Branch, 1}, {B::Twig, 1}}, 0, {}},          // 65 Dead branch
    {0.3f, false, false, true, 1, {{B::GoldLeaves, 1}}, 0, {}},                   // 66 Red leaf pile
    {0.3f, false, false, true, 1, {{B::Twig, 1}}, 0, {}},                         // 67 Pine cones
    {0.3f, false, false, true, 1, {{B::Leaves, 1}}, 1, {{item::Berries, 2}}},     // 68 Wild strawberries
    {0.3f, false, false, true, 1, {{B::Leaves, 1}}, 1, {{item::Flower, 1}}},      // 69 Lupins
    {0.4f, false, false, true, 1, {{B::Leaves, 1}}, 0, {}},                       // 70 Thistles
    {0.4f, false, false, true, 1, {{B::Leaves, 1}}, 0, {}},                       // 71 Cattails
    {0.3f, false, false, true, 1, {{B::Leaves, 1}}, 0, {}},                       // 72 Lily pads
    {0.3f, false, false, true, 1, {{B::Leaves, 1}}, 1, {{item::Flower, 1}}},      // 73 Marsh marigolds
    {0.3f, false, false, true, 1, {{B::Leaves, 1}}, 0, {}},                       // 74 Horsetails
    {1.6f, true, false, false, 1, {{B::Leaves, 1}}, 0, {}},                       // 75 Saguaro
    {0.8f, true, false, true, 1, {{B::Leaves, 1}}, 1, {{item::Berries, 1}}},      // 76 Barrel cactus
    {0.9f, true, false, true, 1, {{B::Leaves, 1}}, 1, {{item::Berries, 2}}},      // 77 Prickly pear
    {0.9f, true, false, true, 1, {{B::Leaves, 1}}, 0, {}},                        // 78 Agave
    {0.4f, true, false, true, 1, {{B::Twig, 2}}, 0, {}},                          // 79 Dead bush
    {0.8f, false, false, true, 1, {{B::Calcite, 1}}, 0, {}},                      // 80 Bleached skull
    {0.5f, true, false, true, 1, {{B::Twig, 2}}, 0, {}},                          // 81 Sagebrush
    {0.3f, true, false, true, 1, {{B::Twig, 2}}, 0, {}},                          // 82 Tumbleweed
    {1.6f, false, false, false, 1, {{B::RedSandstone, 2}}, 0, {}},                // 83 Desert rocks
    {0.7f, true, false, true, 2, {{B::Twig, 1}, {B::Snow, 1}}, 0, {}},            // 84 Snowy bush
    {1.8f, false, false, false, 2, {{B::Stone, 2}, {B::Snow, 1}}, 0, {}},         // 85 Snow-capped rocks
    {1.4f, false, false, false, 1, {{B::PackedIce, 2}}, 0, {}},                   // 86 Ice chunks
    {0.5f, true, false, true, 1, {{B::Twig, 2}}, 0, {}},                          // 87 Frosted shrub
    {0.3f, false, false, true, 1, {{B::Moss, 1}}, 0, {}},                         // 88 Tundra lichen
    {1.4f, true, false, true, 1, {{B::Driftwood, 2}}, 0, {}},                     // 89 Driftwood pile
    {0.3f, false, false, true, 1, {{B::Calcite, 1}}, 1, {{item::Shell, 2}}},      // 90 Shells and starfish
    {0.3f, false, false, true, 1, {{B::Leaves, 1}}, 0, {}},                       // 91 Dune grass
    {2.0f, true, false, false, 2, {{B::Log, 1}, {B::Wicker, 1}}, 1, {{item::Berries, 3}}},  // 92 Beehive
                                                                                            // stump
    {0.8f, false, false, true, 1, {{B::CoarseDirt, 1}}, 0, {}},                             // 93 Anthill
    {0.5f, true, false, true, 1, {{B::Twig, 2}}, 1, {{item::Berries, 1}}},                  // 94 Fallen nest
};

const PropKind* kind_of(uint16_t kind) {
    return kind < world::kGroundPropKinds ? &kKinds[kind] : nullptr;
}

std::string_view tap_sound(uint16_t kind, const PropKind& k) {
    if (kind >= 41) return k.wood ? "mine_wood" : "mine_stone";
    const bool wood =
        (kind >= 5 && kind <= 15) || kind == 18 || kind == 19 || kind == 22 || (kind >= 24 && kind <= 27);
    return wood ? "mine_wood" : "mine_stone";
}

float top_of(uint16_t kind) {
    const float top = kind < world::kGroundPropKinds ? world::ground_prop_sizes()[kind].top : 0.0f;
    return top > 0.0f && top < 1e6f ? top : 0.5f;
}

world::BlockPos break_pos_of(const std::array<int32_t, 3>& c) {
    return {c[0], c[1], c[2]};
}

void clear_marker(world::World& world) {
    world::strike_ground_prop(world, {});
}

float tool_factor(Slot held, bool wood) {
    if (held == item::Pickaxe || held == item::IronPickaxe || held == item::DiamondPickaxe)
        return wood ? 1.6f : 3.5f;
    if (wood) {
        if (held == item::Hatchet) return 3.5f;
        if (held == item::Sword || held == item::Warhammer || held == item::Spear || held == item::Shovel)
            return 1.6f;
        return 1.0f;
    }
    if (held == item::Warhammer) return 2.4f;
    if (held == item::Sword || held == item::Hatchet || held == item::Spear || held == item::Shovel)
        return 1.6f;
    return 1.0f;
}

}  // namespace

std::vector<Stack> prop_forage_loot(uint16_t kind) {
    const PropKind* k = kind_of(kind);
    if (!k) return {};
    return {k->forage, k->forage + k->forage_count};
}

std::vector<Stack> ground_prop_loot(uint16_t kind) {
    std::vector<Stack> loot = prop_forage_loot(kind);
    const PropKind* k = kind_of(kind);
    if (!k) return loot;
    for (uint8_t i = 0; i < k->drop_count; ++i) {
        const Slot item = item_for_block(k->drops[i].block);
        if (item != kEmptyCell) loot.push_back({item, k->drops[i].count});
    }
    return loot;
}

void tap_ground_prop(HandsState& hands, Player& player, Events& events, EffectsState& effects, AimRecord& aim,
                     Pockets& pack, uint64_t selected, world::World& world) {
    if (aim.ground_prop.tag != 1) return;
    const std::array<int32_t, 3> cell = aim.ground_prop.cell;
    const auto prop = world::ground_prop_at(world, break_pos_of(cell));
    const PropKind* k = prop ? kind_of(prop->kind) : nullptr;
    if (!k || !k->tap) return;
    const Slot held = held_item_of(pack, selected);
    const float step = held != kEmptyHand ? 1.0f : k->forage_count > 0 ? 1.0f : 0.55f;
    if (player.mode == GameMode::Dreamer) {
        break_ground_prop(hands, player, events, effects, aim, pack, world, cell);
        return;
    }
    PropHit& hit = hands.prop_hit;
    if (hit.active && hit.cell == cell) {
        hit.progress += step;
    } else {
        hit = {1, cell, step, 0.08f};
    }
    hand_swing(hands, player, events, held);
    if (hit.progress >= 0.999f) {
        break_ground_prop(hands, player, events, effects, aim, pack, world, cell);
        return;
    }
    const float h = std::min(prop->scale * top_of(prop->kind) * 0.5f, 0.6f);
    const glm::vec3 at(prop->position[0], prop->position[1] + h, prop->position[2]);
    push_sound_at(events, tap_sound(prop->kind, *k), at, 0.5f, 1.1f);
    world::strike_ground_prop(world, {true, break_pos_of(cell), 0.12f});
}

void hold_ground_prop(HandsState& hands, Player& player, Events& events, EffectsState& effects,
                      AimRecord& aim, Pockets& pack, uint64_t selected, float clock, world::World& world,
                      bool allowed) {
    PropHit& hit = hands.prop_hit;
    const bool aimed = aim.ground_prop.tag == 1;
    if (!allowed || !aimed) {
        if (hit.active) {
            clear_marker(world);
            if (!aimed || aim.ground_prop.cell != hit.cell) hit.active = 0;
        }
        return;
    }
    const std::array<int32_t, 3> cell = aim.ground_prop.cell;
    const auto prop = world::ground_prop_at(world, break_pos_of(cell));
    const PropKind* k = prop ? kind_of(prop->kind) : nullptr;
    if (!k) {
        hit.active = 0;
        clear_marker(world);
        return;
    }
    if (player.mode == GameMode::Dreamer) {
        break_ground_prop(hands, player, events, effects, aim, pack, world, cell);
        return;
    }
    const Slot held = held_item_of(pack, selected);
    const float t = std::max(k->hold / tool_factor(held, k->wood), 0.25f);
    if (!(hit.active && hit.cell == cell)) hit = {1, cell, 0.0f, 0.08f};
    hit.progress += kTick / t;
    const float work = t * hit.progress;
    const bool due = work >= hit.next;
    if (due) hit.next += 0.3f;
    hand_swing(hands, player, events, held);
    const float since = std::max(work - (hit.next - 0.3f), 0.0f);
    world::strike_ground_prop(
        world, {true, break_pos_of(cell),
                (0.08f * hit.progress + 0.05f) * std::exp(-9.0f * since) * std::sin(38.0f * since)});
    if (due) {
        const float h = std::min(prop->scale * top_of(prop->kind) * 0.5f, 0.6f);
        const glm::vec3 at(prop->position[0], prop->position[1] + h, prop->position[2]);
        const std::string_view sound = k->soft ? "forage" : k->wood ? "mine_wood" : "mine_stone";
        push_sound_at(events, sound, at, std::clamp(0.2f * hit.progress + 0.38f, 0.0f, 2.0f),
                      std::clamp(0.15f * hit.progress + 1.05f, 0.45f, 2.4f));
        const std::array<float, 4> colour = k->soft   ? std::array<float, 4>{0.36f, 0.52f, 0.24f, 1.0f}
                                            : k->wood ? std::array<float, 4>{0.5f, 0.33f, 0.16f, 1.0f}
                                                      : std::array<float, 4>{0.45f, 0.44f, 0.40f, 1.0f};
        const uint64_t seed = std::rotl(static_cast<uint64_t>(static_cast<int64_t>(cell[0])), 11) ^
                              static_cast<uint64_t>(static_cast<int64_t>(cell[2])) ^ tick_seed(clock, 53.0f);
        spawn_debris_burst(effects, at, seed, colour, 3);
    }
    if (hit.progress >= 1.0f) break_ground_prop(hands, player, events, effects, aim, pack, world, cell);
}

void break_ground_prop(HandsState& hands, const Player& player, Events& events, EffectsState& effects,
                       AimRecord& aim, Pockets& pack, world::World& world,
                       const std::array<int32_t, 3>& cell) {
    hands.prop_hit.active = 0;
    clear_marker(world);
    const auto prop = world::take_ground_prop(world, break_pos_of(cell));
    if (!prop) return;
    const PropKind* k = kind_of(prop->kind);
    if (!k) return;
    const float g = std::clamp(prop->scale * top_of(prop->kind) * 0.4f, 0.15f, 0.5f);
    const glm::vec3 at(prop->position[0], prop->position[1] + g, prop->position[2]);
    if (k->drop_count > 0)
        push_sound_at(events, block_place_sound(k->wood ? B::Log : B::Stone, false), at, 0.7f, 1.1f);
    else
        push_sound_at(events, "forage", at, 0.6f, 1.05f);
    const uint64_t s =
        (static_cast<uint64_t>(std::bit_cast<uint32_t>(at.z)) << 23) ^ std::bit_cast<uint32_t>(at.x);
    const std::array<float, 4> colour = k->drop_count == 0 ? std::array<float, 4>{0.36f, 0.52f, 0.24f, 1.0f}
                                        : k->wood          ? std::array<float, 4>{0.42f, 0.29f, 0.15f, 1.0f}
                                                           : std::array<float, 4>{0.48f, 0.47f, 0.43f, 1.0f};
    spawn_debris_burst(effects, at, s, colour, 10);
    if (player.mode == GameMode::Dreamer) {
        aim.ground_prop.tag = 2;
        return;
    }
    uint64_t n = 0;
    const auto drop_piece = [&](B block) {
        const float theta = 2.1f * static_cast<float>(n);
        glm::vec3 start(prop->position[0] + 0.15f * std::cos(theta), prop->position[1] + g + 0.2f,
                        prop->position[2] - 0.15f * std::sin(theta));
        for (int lift = 0; lift < 4; ++lift) {
            if (!cube_hits_solid(world, start, lift == 0 ? 0.1245f : 0.125f)) break;
            start.y = std::floor(start.y - 0.125f) + 1.126f;
        }
        const glm::vec3 u = unit_triple(static_cast<uint32_t>(base::splitmix64((n ^ s) + kGoldenStep)));
        LooseBlock piece;
        piece.position = start;
        piece.lateral = {0.605f * u.x, 0.605f * u.z};
        piece.velocity = 0.55f * (std::fabs(u.y) + 2.6f);
        piece.spin = drop_spin(start);
        piece.block = world::block_id(block);
        add_loose_piece(hands.loose_blocks, piece);
        ++n;
    };
    for (uint8_t i = 0; i < k->drop_count; ++i)
        for (uint16_t u = 0; u < k->drops[i].count; ++u)
            drop_piece(k->drops[i].block);
    for (const Stack& f : prop_forage_loot(prop->kind)) {
        const uint8_t placed = item_block(f.item);
        if (placed != kNoBlock) {
            for (uint16_t u = 0; u < f.amount; ++u)
                drop_piece(static_cast<B>(placed));
            continue;
        }
        if (!give_all_to_pack(pack, f.item, f.amount)) {
            push_chat_line(events, translate_key("chat.inventory.full"));
            continue;
        }
        push_chat_line(events, "+" + std::to_string(f.amount) + " " + translated_item_name(f.item));
    }
    aim.ground_prop.tag = 2;
}

}  // namespace mf::game
