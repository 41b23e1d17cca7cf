#pragma once
// The creatures' state: the creature list, the hostile beasts, the bodies of the dead, the wildlife and
// the populated cell around the player.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "game/creatures/beasts/hostile.h"
#include "game/creatures/living/creature.h"
#include "game/creatures/wildlife/wildlife.h"
#include "game/records/saved/remains.h"

namespace mf::game {

struct CreaturesState {
    bool populated_cell_set = false;
    int32_t populated_cell_x = 0;
    int32_t populated_cell_z = 0;
    std::set<uint64_t> defeated;            // beasts that never come back
    std::vector<HostileCreature> hostiles;  // the encounter beasts (Rirarod, Thornhound)
    // The living world: every animal and monster around the player, in spawn order.
    uint8_t bestiary = 1;  // the creature tick runs only while this is 1
    std::vector<Creature> creatures;
    uint64_t spawn_counter = 0;
    float next_spawn_time = 0.0f;
    std::optional<uint16_t> remembered_minutes;  // time of day at the last creature tick
    std::vector<CreatureArrow> arrows;
    Remains remains;                          // bodies of dead creatures, oldest first
    uint64_t next_body_id = 0;                // the last body id handed out
    bool player_corpse_made = false;          // the body of this death of the player lies among the remains
    std::vector<uint64_t> corpsed_creatures;  // dying creatures already drawn as remains
    // Per creature, the bones cut off it (one flag per bone of its model); one entry per id.
    std::vector<std::pair<uint64_t, std::vector<bool>>> severed_bones;
    std::map<uint64_t, std::pair<float, float>> sinking;  // creature id → (surface height, depth)
    Wildlife wildlife;  // the sea creatures and stones round the player; its taken ids are kept
    float ready_pose_timer = 0.0f;
};

}  // namespace mf::game
