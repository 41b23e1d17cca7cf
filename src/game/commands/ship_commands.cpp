#include "game/commands/ship_commands.h"

#include <array>
#include <cmath>
#include <glm/geometric.hpp>
#include <string>

#include "game/core/events.h"
#include "game/core/player.h"
#include "game/records/text.h"
#include "game/records/world_objects.h"

namespace mf::game {
namespace {

// Hull lengths from the hulls' colliders, in whole metres.
constexpr std::array<int, 3> kHullLengths = {27, 36, 59};

// Stand-in for the ships' launch until their hulls, buoyancy and drawing land: no water spot can
// take a hull yet, so every launch answers as one that found no room.
void launch_ship(Events& events, uint8_t kind, ShipName name) {
    push_chat_line(events, fill_key("chat.ship.no_room", {{"name", std::string(name(kind))},
                                                          {"length", std::to_string(kHullLengths[kind])}}));
    push_sound(events, "ui_error");
}

}  // namespace

void ship_chat_command(std::vector<saved::Ship>& ships, glm::vec3 me, Events& events, uint8_t word,
                       ShipName name) {
    if (word < 3) {
        launch_ship(events, word, name);
        return;
    }
    // Burning: the nearest ship still afloat (the earlier one on a tie) catches fire amidships.
    saved::Ship* nearest = nullptr;
    float best = 0.0f;
    for (saved::Ship& s : ships) {
        if (!std::holds_alternative<saved::Afloat>(s.state)) continue;
        const glm::vec3 d = s.position - me;
        const float d2 = glm::dot(d, d);
        if (!nearest || d2 < best) {
            nearest = &s;
            best = d2;
        }
    }
    if (!nearest) {
        push_chat_line(events, translate_key("chat.ship.none_afloat"));
        return;
    }
    saved::Ship& s = *nearest;
    s.sections[1] = 0.0f;
    s.state = 0.0f;  // burning for no time yet
    s.orders = {};
    s.rudder = 0.0f;
    s.list = s.roll < 0.0f ? -1.0f : 1.0f;
    s.moored = false;
    push_sound_at(events, "boat_ignite", s.position, 1.2f, 1.0f);
    push_chat_line(events,
                   fill_key("chat.ship.catches_fire", {{"name", std::string(name(uint8_t(s.kind)))}}));
}

bool ship_helm_open(const saved::Ship& ship, Events& events) {
    if (std::holds_alternative<saved::Afloat>(ship.state)) return true;
    push_chat_line(events, translate_key("chat.ship.burning_abandon"));
    return false;
}

void take_ship_helm(const saved::Ship& ship, Player& player, Events& events, glm::vec3 wheel,
                    std::string_view name) {
    player.yaw = ship.yaw;
    player.pitch = -0.12f;
    player.crouched = 0;
    push_sound_at(events, "ship_helm", wheel, 0.6f, 1.0f);
    push_chat_line(events, fill_key("chat.ship.helm_wheel", {{"name", std::string(name)}}));
}

}  // namespace mf::game
