#include "game/spacecraft/spacecraft_save.h"

#include <cmath>
#include <glm/gtc/quaternion.hpp>

#include "game/records/player_record.h"
#include "game/spacecraft/spacecraft_state.h"

namespace mf::game {
namespace {

bool placed_craft(const saved::Craft& c) {
    const glm::quat& q = c.rotation;
    return finite(c.position) && std::isfinite(q.w) && std::isfinite(q.x) && std::isfinite(q.y) &&
           std::isfinite(q.z);
}

}  // namespace

void save_spacecraft(const SpacecraftState& spacecraft, saved::GameSave& out) {
    // The live vessels are at rest; the one the player pilots is saved in flight.
    out.rockets = spacecraft.rockets;
    if (spacecraft.rocket && *spacecraft.rocket < out.rockets.size())
        out.rockets[*spacecraft.rocket].flying = true;
    out.crafts = spacecraft.crafts;
    out.craft_berth = spacecraft.craft_berth;
    out.craft_cells.assign(spacecraft.craft_cells.begin(), spacecraft.craft_cells.end());
}

KeptIndex restore_crafts(SpacecraftState& spacecraft, const saved::GameSave& save) {
    KeptIndex index;
    spacecraft.crafts = keep_usable(save.crafts, placed_craft, index);
    spacecraft.craft_cells = {save.craft_cells.begin(), save.craft_cells.end()};
    return index;
}

void restore_rockets(SpacecraftState& spacecraft, const saved::GameSave& save, bool alive) {
    KeptIndex index;
    spacecraft.rockets = keep_usable(save.rockets, placed_and_headed<saved::Vessel>, index);
    spacecraft.rocket.reset();
    for (size_t i = 0; i < spacecraft.rockets.size(); ++i) {
        if (spacecraft.rockets[i].flying && !spacecraft.rocket && alive) spacecraft.rocket = i;
        spacecraft.rockets[i].flying = false;
    }
}

}  // namespace mf::game
