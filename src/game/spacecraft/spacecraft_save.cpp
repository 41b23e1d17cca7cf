#include "game/spacecraft/spacecraft_save.h"

#include <cmath>
#include <glm/gtc/quaternion.hpp>
#include <utility>

#include "game/core/snapshot_views.h"
#include "game/records/saved/player_record.h"
#include "game/spacecraft/spacecraft_state.h"

namespace mf::game {
namespace {

bool placed_craft(const saved::Craft& c) {
    return check_loaded_craft(c).has_value();
}

}  // namespace

void save_spacecraft(const SpacecraftState& spacecraft, saved::GameSave& out) {
    // The live vessels are at rest; the one the player pilots is saved in flight.
    out.rockets = spacecraft.rockets;
    if (spacecraft.rocket && *spacecraft.rocket < out.rockets.size())
        out.rockets[*spacecraft.rocket].flying = true;
    out.crafts.clear();
    for (const Craft& c : spacecraft.crafts)
        out.crafts.push_back(c.record());
    out.craft_berth = spacecraft.craft_berth;
    out.craft_cells.assign(spacecraft.craft_cells.begin(), spacecraft.craft_cells.end());
}

void restore_spacecraft(SpacecraftState& spacecraft, RestoreStage stage, RestoreContext& context,
                        const saved::GameSave& save) {
    if (stage != RestoreStage::Objects) return;
    KeptIndex index;
    spacecraft.crafts.clear();
    for (const saved::Craft& c : keep_usable(save.crafts, placed_craft, index))
        spacecraft.crafts.push_back(*check_loaded_craft(c));
    spacecraft.craft_cells = {save.craft_cells.begin(), save.craft_cells.end()};
    context.crafts_kept = std::move(index);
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
