#pragma once
// The creatures' state: the two creature lists, the bodies of the dead, the wild catches and the
// populated cell around the player.
#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "game/creatures/creature.h"
#include "game/creatures/wild.h"
#include "game/records/remains.h"

namespace mf::game {

struct CreaturesState {
    bool populated_cell_set = false;
    int32_t populated_cell_x = 0;
    int32_t populated_cell_z = 0;
    std::set<uint64_t> defeated;      // beasts that never come back
    std::vector<Creature> creatures;  // the encounter beasts (Rirarod, Thornhound)
    std::vector<LegionCreature> legion;
    Remains remains;  // bodies of dead creatures, oldest first
    uint64_t next_body_id = 0;
    std::map<uint64_t, std::pair<float, float>> sinking;  // creature id → (surface height, depth)
    std::set<uint64_t> gathered_wilds;                    // wilds already collected
    std::vector<Wild> wilds;
    float wild_step_time = 0.0f;  // the clock at the latest wild step
    float ready_pose_timer = 0.0f;
    // Still to come with the creatures' bodies (issue 51): `corpsed` and `rig_poses`.
};

}  // namespace mf::game
