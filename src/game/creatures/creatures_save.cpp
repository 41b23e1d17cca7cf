#include "game/creatures/creatures_save.h"

#include <algorithm>

#include "game/core/player.h"
#include "game/core/snapshot_views.h"
#include "game/creatures/beasts/beast_regions.h"
#include "game/creatures/creatures_state.h"
#include "game/creatures/remains/remains.h"
#include "game/records/saved/player_record.h"
#include "game/records/saved/record_helpers.h"

namespace mf::game {

void save_creatures(const CreaturesState& creatures, saved::GameSave& out) {
    out.remains = creatures.remains;
    out.defeated.assign(creatures.defeated.begin(), creatures.defeated.end());
    out.gathered_wilds.assign(creatures.wildlife.taken.begin(), creatures.wildlife.taken.end());
}

void restore_creatures(CreaturesState& creatures, RestoreStage stage, RestoreContext& context,
                       const saved::GameSave& save) {
    if (stage == RestoreStage::Populate)
        populate_beasts_around(creatures, context.world, context.player.position, context.awaiting_chunks);
    if (stage != RestoreStage::Position) return;
    creatures.remains.bodies = restore_bodies(save.remains.bodies, rig_bone_count);
    creatures.next_body_id = 0;
    for (Body& body : creatures.remains.bodies) {
        body.awake = true;
        prepare_joints(body);
        creatures.next_body_id = std::max(creatures.next_body_id, body.id);
    }
    creatures.wildlife.taken = {save.gathered_wilds.begin(), save.gathered_wilds.end()};
    creatures.defeated = {save.defeated.begin(), save.defeated.end()};
    creatures.hostiles.clear();
    creatures.creatures.clear();
    creatures.populated_cell_set = false;
    creatures.spawn_counter = 0;
}

}  // namespace mf::game
