#pragma once
// The hands' state: the swing, throw and gun under way, block and prop mining, what the player
// aims at, the paired finish, and the loose blocks and falling trees the hands set going.
#include <array>
#include <cstdint>
#include <glm/vec3.hpp>
#include <optional>
#include <string_view>
#include <vector>

#include "game/actions/blows/thrown_items.h"
#include "game/actions/hands_state.h"
#include "game/actions/mining/mined_rocks.h"
#include "game/actions/trees/block_trees.h"
#include "game/actions/trees/falling_trees.h"
#include "game/actions/trees/tree_felling.h"
#include "game/core/sight/aim.h"
#include "game/records/items/slot.h"
#include "game/records/melee_strikes.h"
#include "game/records/saved/player_values.h"
#include "sky/orbit_band.h"

namespace mf::game {

// Block mining in progress; `item` 0xFFFF when idle.
struct Mining {
    uint64_t slot = 0;
    std::array<int32_t, 3> cell{};
    float elapsed = 0.0f;
    float needed = 0.0f;
    float next_hit = 0.0f;
    Slot item = kEmptyCell;
    uint8_t block = 0;
};

struct HandsState {
    float swing_cooldown = 0.0f;
    float combo_time = 0.0f;
    float parry_flash = 0.0f;
    uint8_t guarding = 0;
    float guard_time = 0.0f;
    float guard_weight = 0.0f;
    MeleeSwing melee_swing;
    uint8_t queued_swing = 255;
    uint8_t strike_flag = 0;  // 1 on the tick a swing, a punch or a work stroke strikes
    // Bare-fist punches: the running punch (state 0 swinging, 1 after its whoosh, 2 none), the
    // chain of four and how far the fists are raised.
    float punch_cooldown = 0.0f;  // 0.5 after a punch, counting down; the fists stay up meanwhile
    float fist_raise = 0.0f;
    float punch_time = 0.0f;
    float punch_yaw = 0.0f;
    uint8_t punch_index = 0;  // 3 the heavy punch
    uint8_t punch_struck = 0;
    uint8_t punch_state = 2;
    uint8_t punch_combo = 0;
    uint8_t punch_queued = 0;
    float rustle_cooldown = 0.0f;  // seconds until foliage may rustle again
    uint8_t combo_step = 0;
    int16_t use_target = -1;
    uint32_t use_progress = 0;
    float pickaxe_note_time = 0.0f;  // game seconds of the last too-weak-pickaxe line, 0 never
    PropHit prop_hit;
    PropHit cave_mining;   // the cave prop being mined
    PropHit flora_mining;  // the flora prop being mined
    float riposte_window = 0.0f;
    uint8_t parry_flag = 0;
    uint8_t hand_action = 0;  // 0 none, 1 placing, 2 eating
    float hand_action_time = 0.0f;
    int32_t throw_item = -1;
    float throw_time = 0.0f;
    uint8_t throw_released = 0;
    float gun_aim = 0.0f;
    float gun_spin = 0.0f;
    uint8_t one_hand_state = 2;
    float one_hand_time = 0.0f;
    Mining mining;
    float mining_cooldown = 0.0f;
    uint32_t kills = 0;
    uint8_t finish_pending = 0;
    uint8_t finish_hold = 1;                  // 1: a killing blow on a beast opens a paired finish
    std::array<uint32_t, 2> finish_counts{};  // paired finishes opened: Rirarod, Thornhound
    std::vector<LooseBlock> loose_blocks;     // at most 480, oldest first
    std::vector<FallingTree> falling_trees;
    std::vector<ToppleBody> toppling;  // block trees cut loose and falling over
    std::vector<ThrownItem> thrown;    // at most 64, oldest first
    TreeFelling felling;
    TreeStrike tree_strike;
    std::vector<world::LeafEmitter> leaf_emitters;  // where leaves fall this tick, nearest first, at most 64
    MinedRocks mined_rocks;                         // the worked rocks of this world
};

}  // namespace mf::game
