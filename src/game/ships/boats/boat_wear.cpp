#include "game/ships/boats/boat_wear.h"

#include <algorithm>
#include <cmath>

#include "game/ships/ships_state.h"

namespace mf::game {

bool boat_takes_blow(Boat& boat, float damage) {
    if (!(damage > 0.0f && boat.health > 0.0f)) return false;
    boat.health = std::max(0.0f, boat.health - damage);
    boat.damage_flash = 1.0f;
    return boat.health == 0.0f;
}

Boat* boat_to_mend(std::vector<Boat>& boats, glm::vec3 centre) {
    Boat* chosen = nullptr;
    for (Boat& b : boats) {
        if (!(b.health < 0.999f) || !(b.sinking < 1.0f)) continue;
        const glm::vec3 d = b.position - centre;
        if (std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) > 9.0f) continue;
        if (!chosen || b.health < chosen->health) chosen = &b;
    }
    return chosen;
}

void mend_boat(Boat& boat) {
    boat.health = 1.0f;
    boat.sinking = 0.0f;
}

}  // namespace mf::game
