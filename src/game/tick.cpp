#include "game/tick.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "diag/timing.h"
#include "game/actions/aim.h"
#include "game/actions/hands.h"
#include "game/actions/loose_blocks.h"
#include "game/actions/swings.h"
#include "game/actions/world_probes.h"
#include "game/avatar/decks.h"
#include "game/avatar/placement.h"
#include "game/game.h"
#include "game/items/crafting.h"
#include "game/items/items.h"
#include "game/items/pack.h"
#include "game/items/pack_sort.h"
#include "game/stages.h"
#include "sky/weather.h"
#include "world/sim/burning.h"
#include "world/sim/fluids.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

thread_local MarkListener* mark_listener = nullptr;

using Instant = std::chrono::steady_clock::time_point;

// Closes a section for the diagnostics and for a listener.
void mark_section(Instant& instant, std::string_view label) {
    diag::mark_section(instant, label);
    if (mark_listener) mark_listener->on_mark(label);
}

// Stand-in for the tick head and debris motion of the effects stage: the clock, the position at
// the start of the tick, and debris pieces that fall and expire.
void tick_head(Game& game) {
    game.clock += kTick;
    game.prev_position = game.position;
    for (DebrisPiece& piece : game.debris) {
        piece.velocity.y = std::max(piece.velocity.y - 18.4f * kTick, -27.0f);
        piece.position += piece.velocity * kTick;
        piece.life -= kTick;
    }
    std::erase_if(game.debris, [](const DebrisPiece& p) { return p.life <= 0.0f; });
}

// Lava that met water during the fluid steps hisses at each quenched cell.
void hiss_quenched_lava(Game& game, world::World& world) {
    for (const world::BlockPos& c : std::exchange(world.block_updates.quenched, {}))
        push_sound_at(game, "lava_hiss", glm::vec3(c.x + 0.5f, c.y + 0.5f, c.z + 0.5f), 0.6f, 1.0f);
}

// The stages between the orbit and the water cues belong to the world objects' subsystems
// (rockets, loose blocks, furnaces, weather, ships, spacecraft, vehicles, creatures, weapons,
// gadgets); until they land each keeps its place as an empty section. Fluids and fire run.
constexpr size_t kFirstObjectStage = 3;
constexpr size_t kWaterCuesStage = 30;

}  // namespace

void set_mark_listener(MarkListener* listener) {
    mark_listener = listener;
}

void game_tick(Game& game, world::World& world, FrameInput& input) {
    Instant instant = std::chrono::steady_clock::now();
    tick_head(game);
    mark_section(instant, "move_effects");
    mark_section(instant, "advance_space");
    mark_section(instant, "advance_orbit");
    for (size_t stage = kFirstObjectStage; stage < kWaterCuesStage; ++stage) {
        if (kStageMarks[stage] == "advance_loose_blocks") {
            update_stations(game, world);
            note_pack_gains(game);
            advance_loose_blocks(game, world);
        }
        if (kStageMarks[stage] == "advance_ships") advance_decks(game);
        if (kStageMarks[stage] == "advance_throw") advance_throw(game);
        // Stand-in for the gadget stage: the shield's hit flash fades.
        if (kStageMarks[stage] == "advance_gadgets")
            game.shield_hit_flash = std::max(0.0f, game.shield_hit_flash - kTick);
        if (kStageMarks[stage] == "advance_fluids") {
            world::advance_fluids(world, {game.position.x, game.position.y, game.position.z});
            hiss_quenched_lava(game, world);
        }
        if (kStageMarks[stage] == "blaze") {
            world::advance_fire(world, kTick, {game.position.x, game.position.y, game.position.z},
                                sky::weather_snapshot().rain);
            // Stand-in for the effects that turn fires, quenched and burnt cells into sounds and
            // particles: the list is drained each tick so it never grows through a session.
            world.block_events.clear();
        }
        mark_section(instant, kStageMarks[stage]);
    }
    water_cues(game, world);
    mark_section(instant, "water_cues");

    // Health exactly 0 is the fallen player; anything above (or a stray negative) lives on.
    if (game.health == 0.0f) {
        fallen_player(game, world, input);
        return;
    }
    // The paired finish step belongs to the finisher code; while one runs no player stage does.
    if (game.paired_finish) return;

    helm_input(game, input);
    mark_section(instant, "helm_input");
    craft_input(game, input);
    if (input.craft_key) {
        input.craft_key = 0;
        if (!craft_tutorial_hatchet(game)) quick_craft(game, held_item(game));
    }
    mark_section(instant, "craft_input");
    vehicle_wheel(game, input);
    mark_section(instant, "vehicle_wheel");
    // Vehicle keys (refuel, repair, board, leave …) arrive with the vehicles.
    mark_section(instant, "vehicle_input");

    hotbar_look_and_flight(game, input);
    // A player holding a ledge skips populate and actions; the hang itself is a locomotion step.
    if (game.hang) {
        if (player_on_foot(game, world, input)) {
            mark_section(instant, "player");
            return;
        }
        hunt_player(game, world);
        mark_section(instant, "player");
        update_aim(game, world);
        mark_section(instant, "update_aim");
        return;
    }
    if (player_on_foot(game, world, input)) {
        mark_section(instant, "player");
        return;
    }
    mark_section(instant, "player");

    populate_beasts_around(game, world);
    mark_section(instant, "populate");
    // Throwing and eating arrive with their subsystems.
    if (!game.paired_finish && game.health > 0.0f) hunt_player(game, world);
    hands_actions(game, world, input);
    mark_section(instant, "actions");
    update_aim(game, world);
    mark_section(instant, "update_aim");
}

}  // namespace mf::game
