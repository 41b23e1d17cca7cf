#include "game/tick.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <utility>

#include "diag/timing.h"
#include "game/actions/aim.h"
#include "game/actions/axe_help.h"
#include "game/actions/block_trees.h"
#include "game/actions/felling.h"
#include "game/actions/finish.h"
#include "game/actions/hands.h"
#include "game/actions/loose_blocks.h"
#include "game/actions/pack_access.h"
#include "game/actions/placing.h"
#include "game/actions/swings.h"
#include "game/actions/thrown.h"
#include "game/assembly.h"
#include "game/avatar/avatar.h"
#include "game/avatar/decks.h"
#include "game/avatar/fallen.h"
#include "game/avatar/input_steps.h"
#include "game/avatar/on_foot.h"
#include "game/avatar/placement.h"
#include "game/core/world_probes.h"
#include "game/creatures/creature.h"
#include "game/creatures/creature_hits.h"
#include "game/creatures/dying_beasts.h"
#include "game/creatures/herds.h"
#include "game/creatures/hostile.h"
#include "game/creatures/sinking.h"
#include "game/effects/effects.h"
#include "game/effects/water_drops.h"
#include "game/fluids/fluids_stage.h"
#include "game/game.h"
#include "game/items/crafting.h"
#include "game/items/furnace.h"
#include "game/items/furnaces.h"
#include "game/items/items.h"
#include "game/items/pack.h"
#include "game/items/pack_sort.h"
#include "game/spacecraft/craft_edits.h"
#include "game/spacecraft/craft_wreckage.h"
#include "game/spacecraft/rocket_cabin.h"
#include "game/surroundings/asteroids.h"
#include "game/surroundings/falling_leaves.h"
#include "game/surroundings/outdoors.h"
#include "game/surroundings/water_cues.h"
#include "game/weapons/arrows.h"
#include "game/weapons/energy_fire.h"
#include "game/weapons/gun_shots.h"

namespace mf::game {
namespace {

thread_local MarkListener* mark_listener = nullptr;

using Instant = std::chrono::steady_clock::time_point;

// Closes a section for the diagnostics and for a listener.
void mark_section(Instant& instant, std::string_view label) {
    diag::mark_section(instant, label);
    if (mark_listener) mark_listener->on_mark(label);
}

// What the tick does after a stage's mark.
enum class Flow : uint8_t {
    Next,       // the next stage
    End,        // the tick ends
    SkipToAim,  // straight to `update_aim`, past `populate` and `actions`
};

using StageStep = Flow (*)(Game&, world::World&, FrameInput&);

struct Stage {
    std::string_view mark;
    StageStep step;
    std::string_view owner = {};  // who builds a stage, or the part of it, still to come
};

// A stage whose subsystem is not built yet keeps its place and its mark, and names its owner.
constexpr StageStep kNotBuilt = nullptr;

// The tick head: the clock, the position at the start of the tick, the item in hand, and the debris.
Flow move_effects(Game& game, world::World&, FrameInput&) {
    game.clock += kTick;
    game.player.prev_position = game.player.position;
    track_held_item(game.items, game.player.mode);
    advance_debris(game.effects);
    return Flow::Next;
}

// How much of a living Normal-mode player the plants hide, for the prompt and the hunters' sight.
void track_plant_cover(Game& game, const world::World& world) {
    AvatarState& av = game.avatar;
    const bool hidden = game.player.mode == GameMode::Normal && game.player.health > 0.0f;
    av.plant_cover = hidden ? concealment_at(world, game.player.position) : 0.0f;
    av.cover_crouched = hidden ? game.player.crouched : 0;
}

Flow loose_blocks_stage(Game& game, world::World& world, FrameInput&) {
    track_axe_help(game.items.axe_help, pack_in_use(game.items, game.player.mode), game.player.mode,
                   game.player.position, game.events, world);
    track_plant_cover(game, world);
    advance_falling_trees(game.hands.falling_trees, game.hands.loose_blocks, world);
    advance_toppling(game.hands.toppling, game.hands.loose_blocks, game.effects, game.events.sounds,
                     game.clock, world);
    advance_loose_blocks(game.hands.loose_blocks, game.player, pack_in_use(game.items, GameMode::Normal),
                         game.events, game.clock, world);
    return Flow::Next;
}

Flow note_recent_stage(Game& game, world::World&, FrameInput&) {
    note_pack_gains(game.items, game.player.mode);
    return Flow::Next;
}

Flow furnaces_stage(Game& game, world::World& world, FrameInput&) {
    advance_furnaces(game.items, game.player, game.events, world);
    return Flow::Next;
}

Flow lamp_sounds_stage(Game& game, world::World& world, FrameInput&) {
    advance_lamp_sounds(game.surroundings, game.player.position, game.clock,
                        held_item_of(game) == item::Torch, game.events, world);
    return Flow::Next;
}

Flow weather_stage(Game& game, world::World& world, FrameInput&) {
    advance_weather(game, world);
    return Flow::Next;
}

Flow crops_stage(Game& game, world::World& world, FrameInput&) {
    advance_crops(game, world);
    return Flow::Next;
}

// Workbench records whose block is gone are dropped, then the stations within reach are found.
Flow workbenches_stage(Game& game, world::World& world, FrameInput&) {
    prune_cells_without_block(game.items.workbenches, world);
    update_stations(game.items, game.player, world);
    return Flow::Next;
}

Flow ships_stage(Game& game, world::World&, FrameInput&) {
    advance_decks(game.player, game.avatar);
    return Flow::Next;
}

Flow fluids_stage(Game& game, world::World& world, FrameInput&) {
    advance_fluids_stage(world, game.player.position, game.events.sounds);
    return Flow::Next;
}

Flow blaze_stage(Game& game, world::World& world, FrameInput&) {
    blaze(world, game.player.position, game.effects, game.events.sounds);
    game.hands.leaf_emitters = gather_leaf_emitters(game.player.position, world);
    return Flow::Next;
}

// The splash droplets fly and the drops on the body run down it and fall.
Flow water_fx_stage(Game& game, world::World& world, FrameInput&) {
    advance_splashes(game.effects.splash, world);
    step_water_drops(game.effects, game.player.position, game.player.body_yaw, game.avatar.gait_phase,
                     game.player.velocity, world);
    return Flow::Next;
}

Flow bestiary_stage(Game& game, world::World& world, FrameInput&) {
    tick_creatures(game, world);
    age_dying_beasts(game.creatures.hostiles, world, game.player.paired_finish);
    return Flow::Next;
}

Flow throw_stage(Game& game, world::World& world, FrameInput&) {
    advance_throw(game, world);
    advance_thrown_items(game, world);
    return Flow::Next;
}

Flow energy_stage(Game& game, world::World& world, FrameInput&) {
    advance_energy(game.weapons, world);
    return Flow::Next;
}

Flow gadgets_stage(Game& game, world::World& world, FrameInput& input) {
    advance_gadgets(game, world, input.use_held != 0);
    return Flow::Next;
}

Flow water_cues_stage(Game& game, world::World& world, FrameInput&) {
    water_cues(game, world);
    return Flow::Next;
}

Flow helm_stage(Game& game, world::World&, FrameInput& input) {
    helm_input(game.player, game.avatar, input, game.ships.at_helm != 0, game.items.selected);
    return Flow::Next;
}

// The zoom wheel in a spacecraft; the craft key makes the tutorial's hatchet, else a quick craft
// of the held item.
Flow craft_stage(Game& game, world::World&, FrameInput& input) {
    craft_input(game.avatar, input, game.spacecraft.craft_piloted.has_value(), game.items.selected);
    if (std::exchange(input.craft_key, 0) && !craft_tutorial_hatchet(game.items, game.player, game.events))
        quick_craft(game.items, game.player, game.events, held_item(game.items, game.player.mode));
    return Flow::Next;
}

Flow vehicle_wheel_stage(Game& game, world::World&, FrameInput& input) {
    vehicle_wheel(game.avatar, input, game.vehicles.vehicle_seat.has_value() || game.vehicles.ride_state != 2,
                  game.items.selected);
    return Flow::Next;
}

// A player holding a ledge skips populate and actions; the hang itself is a locomotion step.
Flow player_stage(Game& game, world::World& world, FrameInput& input) {
    hotbar_look_and_flight(game, input);
    const bool hanging = game.avatar.hang.has_value();
    const bool ended = player_on_foot(game, world, input);
    set_frost_intensity(game.avatar.chill);
    if (ended) return Flow::End;
    if (!hanging) return Flow::Next;
    step_hostile_creatures(game, world);
    return Flow::SkipToAim;
}

Flow populate_stage(Game& game, world::World& world, FrameInput&) {
    populate_beasts_around(game, world);
    return Flow::Next;
}

Flow actions_stage(Game& game, world::World& world, FrameInput& input) {
    // Throwing and eating arrive with their subsystems.
    if (!game.player.paired_finish && game.player.health > 0.0f) step_hostile_creatures(game, world);
    // A held energy weapon takes both buttons, as a gun does: the left aims, the right fires.
    const bool riding = game.vehicles.vehicle_seat || game.ships.at_helm || game.spacecraft.craft_piloted;
    if (!riding &&
        energy_trigger(game, world, input.use_key != 0, input.use_held != 0, input.attack_held != 0))
        input.use_key = input.use_held = input.place_key = input.attack_key = input.attack_held =
            input.mine_held = 0;
    hands_actions(game, world, input);
    tick_creature_hits(game, world);
    return Flow::Next;
}

Flow aim_stage(Game& game, world::World& world, FrameInput&) {
    game.spacecraft.rocket_cabin = rocket_cabin_of(game.spacecraft, game.player);
    update_aim(game, world);
    return Flow::End;
}

// The sky's bodies: the belt and the planets' pull. Air, re-entry heat and the gas giants come
// with space flight.
Flow space_stage(Game& game, world::World&, FrameInput&) {
    belt_and_near_bodies(game.player, game.avatar.space_notices, game.events);
    return Flow::Next;
}

// Every stage of a full tick in its order; each is closed by its mark.
constexpr std::array<Stage, 39> kStages{{
    {"move_effects", move_effects},
    {"advance_space", space_stage},
    {"advance_orbit",
     [](Game& g, world::World& w, FrameInput&) {
         advance_orbit(g, w);
         return Flow::Next;
     }},
    {"advance_rockets", kNotBuilt, "rockets"},
    {"advance_loose_blocks", loose_blocks_stage},
    {"note_recent", note_recent_stage},
    {"advance_furnaces", furnaces_stage},
    {"advance_lamp_sounds", lamp_sounds_stage},
    {"advance_weather", weather_stage},
    {"advance_crops", crops_stage},
    {"advance_boats", kNotBuilt, "ships"},
    {"advance_ships", ships_stage},
    {"apply_ship_edits", kNotBuilt, "ships"},
    {"advance_crafts",
     [](Game& g, world::World& w, FrameInput&) {
         // The wreckage keeps a timer of its own inside the stage's.
         Instant wrecks = std::chrono::steady_clock::now();
         advance_craft_wreckage(g.spacecraft.wreckage, w, g.player.position);
         diag::mark_section(wrecks, "crafts_wrecks");
         return Flow::Next;
     },
     "spacecraft (the crafts near the player)"},
    {"apply_craft_edits",
     [](Game& g, world::World& w, FrameInput&) {
         apply_craft_edits(g.spacecraft.edits, w);
         return Flow::Next;
     }},
    {"advance_vehicles", kNotBuilt, "vehicles"},
    {"apply_vehicle_impacts", kNotBuilt, "vehicles"},
    {"advance_workbenches", workbenches_stage},
    {"advance_fluids", fluids_stage},
    {"blaze", blaze_stage},
    {"water_fx", water_fx_stage},
    {"advance_bestiary", bestiary_stage},
    {"sink_beasts",
     [](Game& g, world::World& w, FrameInput&) {
         sink_beasts(g.creatures, g.events, w);
         return Flow::Next;
     }},
    {"advance_corpses",
     [](Game& g, world::World& w, FrameInput&) {
         advance_remains(g, w);
         return Flow::Next;
     }},
    {"advance_archery",
     [](Game& g, world::World& w, FrameInput&) {
         advance_archery(g, w);
         return Flow::Next;
     }},
    {"advance_throw", throw_stage},
    {"advance_guns",
     [](Game& g, world::World& w, FrameInput&) {
         tick_shots(g, w);
         return Flow::Next;
     }},
    {"advance_destruction",
     [](Game& g, world::World& w, FrameInput&) {
         destruction_tick(g, w);
         return Flow::Next;
     }},
    {"advance_energy", energy_stage},
    {"advance_gadgets", gadgets_stage},
    {"water_cues", water_cues_stage},
    {"helm_input", helm_stage},
    {"craft_input", craft_stage},
    {"vehicle_wheel", vehicle_wheel_stage},
    {"vehicle_input", kNotBuilt, "vehicles"},  // refuel, repair, board, leave
    {"player", player_stage},
    {"populate", populate_stage},
    {"actions", actions_stage},
    {"update_aim", aim_stage},
}};

// Every stage that keeps only its mark says who builds it.
constexpr bool owners_named() {
    for (const Stage& stage : kStages)
        if (!stage.step && stage.owner.empty()) return false;
    return true;
}
static_assert(owners_named());

constexpr size_t index_of(std::string_view mark) {
    for (size_t i = 0; i < kStages.size(); ++i)
        if (kStages[i].mark == mark) return i;
    return kStages.size();
}

// The player's stages start here; before them the fallen and the finish branches may end the tick.
constexpr size_t kFirstPlayerStage = index_of("helm_input");
constexpr size_t kAimStage = index_of("update_aim");
static_assert(kFirstPlayerStage < kStages.size() && kAimStage < kStages.size());

// Ends the tick before the player's stages: the fallen player's branch (health exactly 0; anything
// above, or a stray negative, lives on) or a paired finish under way, whose step belongs to the
// finisher code.
bool player_branch_ends(Game& game, world::World& world, FrameInput& input) {
    if (game.player.health == 0.0f) {
        fallen_player(game, world, input);
        return true;
    }
    if (!game.player.paired_finish) return false;
    paired_finish_step(game, world);
    return true;
}

// The one-shot presses the stages spent leave the caller's record too, so a later tick of the same
// frame does not act on them again; held keys, the axes and the look stay as the caller set them.
void spend_presses(FrameInput& caller, const FrameInput& worked) {
    caller.select = worked.select;
    for (auto key :
         {&FrameInput::attack_key, &FrameInput::special_key, &FrameInput::place_key, &FrameInput::use_key,
          &FrameInput::craft_key, &FrameInput::camera_key, &FrameInput::fly_key, &FrameInput::respawn_key,
          &FrameInput::pick_key, &FrameInput::swing_key, &FrameInput::throw_key, &FrameInput::unflip_key,
          &FrameInput::mode_key, &FrameInput::enter_key, &FrameInput::drive_key, &FrameInput::horn_key,
          &FrameInput::lights_key, &FrameInput::toggle_key, &FrameInput::struggle_key})
        caller.*key = worked.*key;
}

}  // namespace

void set_mark_listener(MarkListener* listener) {
    mark_listener = listener;
}

void game_tick(Game& game, world::World& world, FrameInput& input) {
    FrameInput worked = input;
    Instant instant = std::chrono::steady_clock::now();
    for (size_t i = 0; i < kStages.size(); ++i) {
        if (i == kFirstPlayerStage && player_branch_ends(game, world, worked)) break;
        const Stage& stage = kStages[i];
        const Flow flow = stage.step ? stage.step(game, world, worked) : Flow::Next;
        mark_section(instant, stage.mark);
        if (flow == Flow::End) break;
        if (flow == Flow::SkipToAim) i = kAimStage - 1;
    }
    spend_presses(input, worked);
}

}  // namespace mf::game
