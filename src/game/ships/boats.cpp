#include "game/ships/boats.h"

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <string>

#include "base/num.h"
#include "game/records/text.h"

namespace mf::game {

HullChips boat_hull_knock(const ShipsState& ships, Events& events, float clock, uint64_t index, bool broke) {
    const Boat& boat = ships.boats.at(index);
    const glm::vec3 at = boat.position + glm::vec3(0.0f, 0.3f, 0.0f);
    push_sound_at(events, broke ? "break_wood" : "mine_wood", at, 0.8f, 0.85f);
    const uint64_t seed = base::saturating_cast<uint64_t>(clock * 60.0f) ^ index;
    return {at, seed, {0.45f, 0.31f, 0.18f, 1.0f}, broke ? 12u : 5u};
}

void boat_hull_line(const ShipsState& ships, Events& events, uint64_t index, bool broke) {
    const Boat& boat = ships.boats.at(index);
    if (ships.riding_boat != index) return;
    if (broke) {
        push_chat_line(events, translate_key("chat.boat.splits"));
        return;
    }
    std::string line = translate_key("chat.boat.cracks");
    const std::string pct = std::to_string(static_cast<long>(std::lround(boat.health * 100.0f)));
    if (const size_t token = line.find("{pct}"); token != std::string::npos) line.replace(token, 5, pct);
    push_chat_line(events, std::move(line));
}

void board_boat(ShipsState& ships, Player& player, Events& events, uint64_t index) {
    ships.riding_boat = index;
    player.velocity = glm::vec3(0.0f);
    player.crouched = 0;
    push_chat_line(events, translate_key("chat.boat.aboard"));
}

glm::mat4 boat_bob(const Boat& boat) {
    return glm::rotate(glm::translate(glm::mat4(1.0f), boat.position), -boat.yaw,
                       glm::vec3(0.0f, 1.0f, 0.0f));
}

}  // namespace mf::game
