#include "game/commands/ship_commands.h"

#include <array>
#include <cmath>
#include <string>

#include "game/game.h"
#include "game/records/text.h"
#include "game/ships/ships.h"

namespace mf::game {
namespace {

// Hull lengths from the hulls' colliders, in whole metres.
constexpr std::array<int, 3> kHullLengths = {27, 36, 59};

// Stand-in for the ships' launch until their hulls, buoyancy and drawing land: no water spot can
// take a hull yet, so every launch answers as one that found no room.
void launch_ship(Game& game, uint8_t kind) {
    push_chat_line(game.events,
                   fill_key("chat.ship.no_room", {{"name", std::string(ship_display_name(kind))},
                                                  {"length", std::to_string(kHullLengths[kind])}}));
    push_sound(game.events, "ui_error");
}

}  // namespace

void ship_chat_command(Game& game, const world::World&, uint8_t word) {
    if (word < 3) {
        launch_ship(game, word);
        return;
    }
    // Burning: the nearest ship still afloat (the earlier one on a tie) catches fire amidships.
    saved::Ship* nearest = nullptr;
    float best = 0.0f;
    for (saved::Ship& s : game.ships.ships) {
        if (!std::holds_alternative<saved::Afloat>(s.state)) continue;
        const glm::vec3 d = s.position - game.player.position;
        const float d2 = glm::dot(d, d);
        if (!nearest || d2 < best) {
            nearest = &s;
            best = d2;
        }
    }
    if (!nearest) {
        push_chat_line(game.events, translate_key("chat.ship.none_afloat"));
        return;
    }
    saved::Ship& s = *nearest;
    s.sections[1] = 0.0f;
    s.state = 0.0f;  // burning for no time yet
    s.orders = {};
    s.rudder = 0.0f;
    s.list = s.roll < 0.0f ? -1.0f : 1.0f;
    s.moored = false;
    push_sound_at(game.events, "boat_ignite", s.position, 1.2f, 1.0f);
    push_chat_line(game.events, fill_key("chat.ship.catches_fire",
                                         {{"name", std::string(ship_display_name(uint8_t(s.kind)))}}));
}

void ship_helm_notice(Game& game, uint64_t index) {
    const saved::Ship& ship = game.ships.ships.at(index);
    if (!std::holds_alternative<saved::Afloat>(ship.state)) {
        push_chat_line(game.events, translate_key("chat.ship.burning_abandon"));
        return;
    }
    game.ships.helm = static_cast<uint32_t>(index);
    game.ships.at_helm = 1;
    game.player.yaw = ship.yaw;
    game.player.pitch = -0.12f;
    game.player.crouched = 0;
    push_sound_at(game.events, "ship_helm",
                  glm::vec3(ship_model_matrix(ship) * glm::vec4(ship_wheel_point(ship), 1.0f)), 0.6f, 1.0f);
    push_chat_line(game.events,
                   fill_key("chat.ship.helm_wheel",
                            {{"name", std::string(ship_display_name(static_cast<uint8_t>(ship.kind)))}}));
}

}  // namespace mf::game
