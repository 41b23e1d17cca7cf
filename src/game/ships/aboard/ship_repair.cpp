#include "game/ships/aboard/ship_repair.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "base/num.h"
#include "game/core/events.h"
#include "game/core/player.h"
#include "game/core/sight/world_probes.h"
#include "game/records/effects_state.h"
#include "game/records/text.h"
#include "game/ships/aboard/ship_helm.h"
#include "game/ships/sailing/hull.h"
#include "game/ships/ships.h"
#include "game/ships/ships_state.h"
#include "game/ships/trouble/ship_hazards.h"

namespace mf::game {
namespace {

std::string repair_name(const saved::Ship& ship) {
    return std::string(ship_display_name(static_cast<uint8_t>(ship.kind)));
}

std::string whole(float v) {
    return std::to_string(std::lround(v));
}

std::string part_text(size_t section) {
    static constexpr const char* kKeys[3] = {"chat.ship.part.bow", "chat.ship.part.midships",
                                             "chat.ship.part.stern"};
    return translate_key(kKeys[std::min<size_t>(section, 2)]);
}

uint64_t blow_seed(uint32_t index, float clock) {
    const double t = static_cast<double>(clock) * 60.0;
    return static_cast<uint64_t>(index) ^ (t > 0.0 ? static_cast<uint64_t>(t) : 0u);
}

}  // namespace

bool patch_section(ShipsState& ships, Events& events, uint32_t index, glm::vec3 local) {
    if (index >= ships.ships.size()) return false;
    Ship& ship = ships.ships[index];
    if (!std::holds_alternative<saved::Afloat>(ship.state)) return false;
    const size_t section = hull_section_of(ship, local);
    float& health = ship.sections[section];
    if (!(health < 0.999f)) return false;
    health = std::min(health + 0.25f / ship_spec(ship.kind).hull_strength, 1.0f);
    push_sound_at(events, "place_wood", ship_local_to_world(ship, local), 0.7f, 1.05f);
    push_chat_line(events, fill_key("chat.ship.patched", {{"part", part_text(section)},
                                                          {"name", repair_name(ship)},
                                                          {"pct", whole(health * 100.0f)}}));
    return true;
}

std::optional<ShipStack> pack_up_ship(ShipsState& ships, Events& events, uint32_t index, glm::vec3 player) {
    if (index >= ships.ships.size()) return std::nullopt;
    const Ship ship = ships.ships[index];
    if (mean_section_health(ship) < 0.999f) {
        refuse(events, fill_key("chat.ship.repair_first", {{"name", repair_name(ship)}}));
        return std::nullopt;
    }
    remove_ship(ships, index);
    // The later ships' decks move down with it.
    post_notice(events, DeckAboard{ships.aboard});
    push_sound_at(events, "break_wood", player, 0.6f, 0.8f);
    push_chat_line(events, fill_key("chat.ship.packed", {{"name", repair_name(ship)}}));
    return ShipStack{static_cast<Slot>(item::Sloop + static_cast<Slot>(ship.kind)), 1};
}

std::vector<ShipStack> salvage_wreck(ShipsState& ships, Events& events, uint32_t index, glm::vec3 local) {
    if (index >= ships.ships.size()) return {};
    Ship& ship = ships.ships[index];
    if (ship.looted) {
        push_chat_line(events, fill_key("chat.ship.wreck_stripped", {{"name", repair_name(ship)}}));
        return {};
    }
    ship.looted = true;
    const uint16_t k = static_cast<uint16_t>(ship.kind);
    const std::vector<ShipStack> stacks = {{item::Coins, static_cast<uint16_t>(3 * (k + 1) * (k + 1))},
                                           {item::IronIngot, static_cast<uint16_t>(k + 2)},
                                           {item::Sailcloth, static_cast<uint16_t>(k + 1)},
                                           {item::Planks, static_cast<uint16_t>(4 * k + 4)}};
    push_sound_at(events, "pickup", ship_local_to_world(ship, local), 0.8f, 0.9f);
    push_chat_line(events, fill_key("chat.ship.salvaged", {{"name", repair_name(ship)},
                                                           {"coins", std::to_string(stacks[0].amount)},
                                                           {"iron", std::to_string(stacks[1].amount)},
                                                           {"sailcloth", std::to_string(stacks[2].amount)},
                                                           {"planks", std::to_string(stacks[3].amount)}}));
    return stacks;
}

float ship_blow_strength(Slot held) {
    switch (held) {
        case item::Sword:
            return 0.05f;
        case item::Hatchet:
            return 0.09f;
        case item::Warhammer:
            return 0.12f;
        case item::Spear:
            return 0.04f;
        case item::Pickaxe:
            return 0.07f;
        default:
            return 0.025f;
    }
}

ShipBlow strike_ship(ShipsState& ships, const Player& player, Events& events, EffectsState& effects,
                     const ShipPick& pick, Slot held, float clock) {
    ShipBlow blow;
    if (!(player.health > 0.0f) || ships.helm || !pick.found || pick.index >= ships.ships.size()) return blow;
    Ship& ship = ships.ships[pick.index];
    // The deck under one's own feet cannot be struck.
    if (ships.aboard == pick.index && pick.local.y < ship_world_to_local(ship, player.position).y + 0.3f)
        return blow;
    const float strength = ship_blow_strength(held);
    blow.struck = true;
    blow.at = ship_local_to_world(ship, pick.local);
    if (std::holds_alternative<saved::Wreck>(ship.state)) {
        ship.blows = static_cast<uint8_t>(std::min<int>(ship.blows + 1, 255));
        push_sound_at(events, "mine_wood", blow.at, 0.8f, 0.9f);
        if (ship.blows < 6) return blow;
        const std::string name = repair_name(ship);
        const uint16_t planks = ship_spec(ship.kind).planks;
        remove_ship(ships, pick.index);
        post_notice(events, DeckAboard{ships.aboard});
        blow.planks = ShipStack{item::Planks, planks};
        push_sound_at(events, "break_wood", blow.at, 1.0f, 0.8f);
        push_chat_line(
            events, fill_key("chat.ship.wreck_breaks", {{"name", name}, {"planks", std::to_string(planks)}}));
        return blow;
    }
    const bool fire = damage_section(ship, pick.local, strength);
    const float m = ship.sections[hull_section_of(ship, pick.local)];
    float pitch = 0.2f * m + 0.9f;
    pitch = std::isfinite(pitch) ? std::clamp(pitch, 0.45f, 2.4f) : 1.0f;
    push_sound_at(events, fire ? "boat_break" : "boat_hull_thud", blow.at, 0.85f, pitch);
    push_sound_at(events, fire ? "break_wood" : "mine_wood", blow.at, 0.5f, 0.85f);
    spawn_debris_burst(effects, blow.at, blow_seed(pick.index, clock), {0.45f, 0.31f, 0.18f, 1.0f},
                       fire ? 14 : 4);
    if (fire) {
        push_sound_at(events, "boat_ignite", blow.at, 1.0f, 1.0f);
        push_chat_line(events, fill_key("chat.ship.splits_fire", {{"name", repair_name(ship)}}));
    } else if (m < 0.5f) {
        push_chat_line(events, fill_key("chat.ship.planks_give",
                                        {{"name", repair_name(ship)}, {"pct", whole(m * 100.0f)}}));
    }
    return blow;
}

}  // namespace mf::game
