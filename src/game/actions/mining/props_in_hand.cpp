#include "game/actions/mining/props_in_hand.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include "game/actions/actions_state.h"
#include "game/actions/blows/swings.h"
#include "game/actions/mining/loose_blocks.h"
#include "game/actions/pack_access.h"
#include "game/core/events.h"
#include "game/core/player.h"
#include "game/core/sight/aim.h"
#include "game/core/sight/world_probes.h"
#include "game/records/effects_state.h"
#include "game/records/items/pocket_moves.h"
#include "game/records/text.h"
#include "game/records/tick_step.h"
#include "world/biomes/decor_catalogues.h"
#include "world/stream/edits/game_edits.h"
#include "world/stream/feeds/flora_feed.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

using world::PropYield;
using world::StandingProp;

// What differs between the two kinds of prop; the flora props live in their feed.
template <class Store>
struct PropSide {
    bool cave = true;
    world::PropSet set;
    const Store& store;
    PropTarget& target;
    PropHit& mining;
};

PropSide<world::PropStore> cave_side(AimRecord& aim, HandsState& hands, world::World& world) {
    return {true, world::PropSet::Cave, world::cave_prop_store(world), aim.cave_prop, hands.cave_mining};
}

PropSide<world::FloraFeed> flora_side(AimRecord& aim, HandsState& hands, world::World& world) {
    return {false, world::PropSet::Flora, world::flora_feed_of(world), aim.flora_prop, hands.flora_mining};
}

world::BlockPos hand_pos_of(const std::array<int32_t, 3>& c) {
    return {c[0], c[1], c[2]};
}

PropYield yield_of(const auto& side, const StandingProp& p) {
    if (side.cave) return world::cave_prop_yield(cave_prop_id(p.entry));
    return world::flora_prop_yield(flora_prop_layer(p.entry), flora_prop_id(p.entry));
}

glm::vec3 effect_point(const auto& side, const StandingProp& p) {
    const float h = p.height * p.scale;
    if (side.cave) {
        const float k = p.ceiling ? h * 0.6f : std::clamp(h * 0.4f, 0.15f, 0.6f);
        return {p.position[0], p.position[1] + k, p.position[2]};
    }
    const float centre = p.position[1] + h * 0.5f;
    return {p.position[0], std::max(std::min(centre, p.position[1] + 0.6f), p.position[1] + 0.1f),
            p.position[2]};
}

bool cactus(const auto& side, const StandingProp& p) {
    return !side.cave && world::is_cactus(flora_prop_id(p.entry));
}

world::PropClassLook look_of(const auto& side, uint8_t cls) {
    return side.cave ? world::cave_class_look(cls) : world::flora_class_look(cls);
}

std::array<float, 4> rgba(const std::array<float, 3>& c) {
    return {c[0], c[1], c[2], 1.0f};
}

bool pick(HandsState& hands, Player& player, Events& events, Pockets& pack, uint64_t selected,
          world::World& world, auto side) {
    if (side.target.tag != 1) return false;
    const world::BlockPos cell = hand_pos_of(side.target.cell);
    const auto prop = world::standing_prop_at(side.store, cell);
    if (!prop) return false;
    const PropYield y = yield_of(side, *prop);
    if (player.mode == GameMode::Normal) {
        Pockets trial = pack;
        for (const world::PropDrop& d : y.drops) {
            if (add_to_pack(trial, d.item, d.amount, 0, kPackSlots) != 0) {
                push_chat_line(events, translate_key("chat.inventory.full"));
                return true;
            }
        }
    }
    side.mining.active = 0;
    world::shake_standing_prop(world, side.set, {});
    const auto taken = world::take_standing_prop(world, side.set, cell);
    if (!taken) return false;
    side.target.tag = 2;
    if (player.mode == GameMode::Normal) grant_drops(events, pack, y.drops);
    push_sound_at(events, "pickup", effect_point(side, *taken), 0.62f, 1.05f);
    hand_swing(hands, player, events, held_item_of(pack, selected));
    return true;
}

void mine(HandsState& hands, Player& player, Events& events, EffectsState& effects, Pockets& pack,
          uint64_t selected, float clock, world::World& world, auto side, bool held) {
    PropHit& m = side.mining;
    if (!held || side.target.tag == 2) {
        if (m.active) {
            world::shake_standing_prop(world, side.set, {});
            if (side.target.tag == 2 || side.target.cell != m.cell) m.active = 0;
        }
        return;
    }
    const world::BlockPos cell = hand_pos_of(side.target.cell);
    const auto prop = world::standing_prop_at(side.store, cell);
    if (!prop) {
        m.active = 0;
        world::shake_standing_prop(world, side.set, {});
        return;
    }
    const PropYield y = yield_of(side, *prop);
    const world::PropClassLook look = look_of(side, y.material_class);
    const glm::vec3 at = effect_point(side, *prop);
    const auto break_it = [&] {
        m.active = 0;
        world::shake_standing_prop(world, side.set, {});
        const auto taken = world::take_standing_prop(world, side.set, cell);
        if (!taken) return;
        const glm::vec3 point = effect_point(side, *taken);
        push_sound_at(events, cactus(side, *taken) ? "cactus_break" : look.sound, point, 0.7f, 1.0f);
        const uint64_t seed = (static_cast<uint64_t>(std::bit_cast<uint32_t>(point.z)) << 23) ^
                              std::bit_cast<uint32_t>(point.x);
        spawn_debris_burst(effects, point, seed, rgba(look.colour), 10);
        if (player.mode == GameMode::Normal) grant_drops(events, pack, y.drops);
        side.target.tag = 2;
    };
    if (player.mode == GameMode::Dreamer) {
        break_it();
        return;
    }
    const uint16_t item = held_item_of(pack, selected);
    const float factor = side.cave ? world::cave_tool_factor(item, y.material_class)
                                   : world::flora_tool_factor(item, y.material_class);
    const float stage = std::max(y.hardness / factor, side.cave ? 0.2f : 0.15f);
    if (!(m.active && m.cell == side.target.cell)) m = {1, side.target.cell, 0.0f, 0.08f};
    m.progress += kTick / stage;
    const float t = stage * m.progress;
    const float due = m.next;
    if (t >= due) m.next = due + 0.3f;
    hand_swing(hands, player, events, item);
    const float v = std::max(t - (m.next - 0.3f), 0.0f);
    world::shake_standing_prop(
        world, side.set,
        {true, cell, (0.08f * m.progress + 0.05f) * std::exp(-9.0f * v) * std::sin(38.0f * v)});
    if (t >= due) {
        const float volume = std::clamp(0.2f * m.progress + 0.38f, 0.0f, 2.0f);
        const float pitch = std::clamp(0.15f * m.progress + 1.05f, 0.45f, 2.4f);
        push_sound_at(events, cactus(side, *prop) ? "cactus_hit" : look.sound, at,
                      std::isfinite(volume) ? volume : 0.0f, std::isfinite(pitch) ? pitch : 1.0f);
        const uint64_t seed = std::rotl(static_cast<uint64_t>(static_cast<int64_t>(cell.x)), 11) ^
                              static_cast<uint64_t>(static_cast<int64_t>(cell.z)) ^ tick_seed(clock, 53.0f);
        spawn_debris_burst(effects, at, seed, rgba(look.colour), 3);
    }
    if (m.progress >= 1.0f) break_it();
}

}  // namespace

void grant_drops(Events& events, Pockets& pack, std::span<const world::PropDrop> drops) {
    std::string notes;
    for (const world::PropDrop& d : drops) {
        if (!give_all_to_pack(pack, d.item, d.amount)) {
            push_chat_line(events, translate_key("chat.inventory.full"));
            continue;
        }
        if (!notes.empty()) notes += ", ";
        notes += "+" + std::to_string(d.amount) + " " + translated_item_name(d.item);
    }
    if (!notes.empty()) push_chat_line(events, notes);
}

bool pick_cave_prop(HandsState& hands, Player& player, Events& events, AimRecord& aim, Pockets& pack,
                    uint64_t selected, world::World& world) {
    return pick(hands, player, events, pack, selected, world, cave_side(aim, hands, world));
}

bool pick_flora_prop(HandsState& hands, Player& player, Events& events, AimRecord& aim, Pockets& pack,
                     uint64_t selected, world::World& world) {
    return pick(hands, player, events, pack, selected, world, flora_side(aim, hands, world));
}

void mine_cave_prop(HandsState& hands, Player& player, Events& events, EffectsState& effects, AimRecord& aim,
                    Pockets& pack, uint64_t selected, float clock, world::World& world, bool mine_held) {
    mine(hands, player, events, effects, pack, selected, clock, world, cave_side(aim, hands, world),
         mine_held);
}

void mine_flora_prop(HandsState& hands, Player& player, Events& events, EffectsState& effects, AimRecord& aim,
                     Pockets& pack, uint64_t selected, float clock, world::World& world, bool mine_held) {
    mine(hands, player, events, effects, pack, selected, clock, world, flora_side(aim, hands, world),
         mine_held);
}

uint8_t flora_layer_index(std::string_view layer) {
    static constexpr std::array<std::string_view, 14> kLayers{
        "sapling", "shrub", "fern",  "flower", "herb", "grass",    "ground",
        "fungus",  "log",   "stump", "rock",   "vine", "epiphyte", "liana"};
    for (size_t i = 0; i < kLayers.size(); ++i)
        if (kLayers[i] == layer) return static_cast<uint8_t>(i);
    return 14;
}

namespace {

// A text field of the catalogue's row `entry`, empty past the end of the rows.
template <auto Field, class Row>
std::string_view row_text(const std::vector<Row>& rows, uint32_t entry) {
    return entry < rows.size() ? std::string_view(rows[entry].*Field) : std::string_view();
}

}  // namespace

std::string_view cave_prop_id(uint32_t entry) {
    return row_text<&world::CavePropSpec::id>(world::cave_prop_specs(), entry);
}

std::string_view cave_prop_name(uint32_t entry) {
    return row_text<&world::CavePropSpec::name>(world::cave_prop_specs(), entry);
}

std::string_view flora_prop_id(uint32_t entry) {
    return row_text<&world::FloraPropSpec::id>(world::flora_prop_specs(), entry);
}

std::string_view flora_prop_name(uint32_t entry) {
    return row_text<&world::FloraPropSpec::name>(world::flora_prop_specs(), entry);
}

uint8_t flora_prop_layer(uint32_t entry) {
    const auto& specs = world::flora_prop_specs();
    return entry < specs.size() ? flora_layer_index(specs[entry].layer) : 14;
}

}  // namespace mf::game
