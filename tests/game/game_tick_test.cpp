#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

#include "base/num.h"
#include "diag/timing.h"
#include "game/actions/hand_actions.h"
#include "game/actions/hud_prompts.h"
#include "game/actions/mining/mining.h"
#include "game/avatar/avatar.h"
#include "game/avatar/fall/fallen.h"
#include "game/avatar/figure/figure.h"
#include "game/avatar/view/input_steps.h"
#include "game/core/sight/world_probes.h"
#include "game/creatures/living/herds.h"
#include "game/creatures/living/sinking.h"
#include "game/effects/water_drops.h"
#include "game/game.h"
#include "game/items/furnaces.h"
#include "game/new_game.h"
#include "game/records/catalogues/vehicle_catalogue.h"
#include "game/records/text.h"
#include "game/spacecraft/flight/craft.h"
#include "game/surroundings/outdoors.h"
#include "game/tick.h"
#include "game/tick_rows.h"
#include "game/vehicles/vehicle_spawn.h"
#include "game_test_world.h"
#include "sky/weather.h"
#include "stage_hands.h"
#include "stage_run.h"
#include "world/seeds/world_kind.h"
#include "world/stream/sim/world_sim.h"
#include "world/stream/world.h"
#include "world/stream/world_state.h"

namespace mf::game {
namespace {

using testing::fill;
using testing::kAreaX;
using testing::kAreaY;
using testing::kAreaZ;
using testing::make_test_world;

struct Recorder final : MarkListener {
    std::vector<std::string> labels;
    Recorder() { set_mark_listener(this); }
    ~Recorder() { set_mark_listener(nullptr); }
    void on_mark(std::string_view label) override { labels.emplace_back(label); }
};

// A streamed world none of whose chunks has loaded yet, its spawn among them.
world::World world_with_no_chunks_loaded() {
    return world::World::create(4242, world::ForestGenerator::Models, world::WorldKind::Biomes, 1, 1);
}

// The stage table, in its order.
const std::vector<std::string> kTable{"move_effects",
                                      "advance_space",
                                      "advance_orbit",
                                      "advance_rockets",
                                      "advance_loose_blocks",
                                      "note_recent",
                                      "advance_furnaces",
                                      "advance_lamp_sounds",
                                      "advance_weather",
                                      "advance_crops",
                                      "advance_boats",
                                      "advance_ships",
                                      "apply_ship_edits",
                                      "advance_crafts",
                                      "apply_craft_edits",
                                      "advance_vehicles",
                                      "apply_vehicle_impacts",
                                      "advance_workbenches",
                                      "advance_fluids",
                                      "blaze",
                                      "water_fx",
                                      "advance_bestiary",
                                      "sink_beasts",
                                      "advance_corpses",
                                      "advance_archery",
                                      "advance_throw",
                                      "advance_guns",
                                      "advance_destruction",
                                      "advance_energy",
                                      "advance_gadgets",
                                      "water_cues",
                                      "fallen_player",
                                      "beasts_by_body",
                                      "paired_finish",
                                      "helm_input",
                                      "craft_input",
                                      "vehicle_wheel",
                                      "vehicle_input",
                                      "lean_figure",
                                      "pilot_craft",
                                      "select_bar_slot",
                                      "look_and_flight",
                                      "ride_vehicle",
                                      "pilot_rocket",
                                      "walk",
                                      "hunt_held_player",
                                      "populate",
                                      "hunt_player",
                                      "held_buttons",
                                      "actions",
                                      "punch",
                                      "update_aim"};

// The stages a walking player's tick runs: all but the beasts' wait by a fallen body and their hunt
// of a player a ride holds.
const std::vector<std::string> kWalkingTick = [] {
    std::vector<std::string> marks = kTable;
    std::erase(marks, "beasts_by_body");
    std::erase(marks, "hunt_held_player");
    return marks;
}();

// The stages of the table, or of a walking player's tick, up to the one that closes at `mark`.
std::vector<std::string> table_through(std::string_view mark) {
    return {kTable.begin(), std::find(kTable.begin(), kTable.end(), mark) + 1};
}
std::vector<std::string> walking_through(std::string_view mark) {
    return {kWalkingTick.begin(), std::find(kWalkingTick.begin(), kWalkingTick.end(), mark) + 1};
}

// A floor under the player in the test area.
Game standing_game(world::World& w) {
    fill(w, kAreaX - 4, kAreaX + 4, kAreaY - 1, kAreaY - 1, kAreaZ - 4, kAreaZ + 4, world::Block::Stone);
    Game g = new_game(w, true);
    g.player.position = g.player.prev_position = {kAreaX + 0.5f, static_cast<float>(kAreaY), kAreaZ + 0.5f};
    return g;
}

TEST(GameTick, StageMarksComeInTheTableOrderAndStopAtTheFallenBranch) {
    world::World w = make_test_world();
    Game g = standing_game(w);
    Recorder rec;
    FrameInput input;
    diag::start_frame_timing();
    game_tick(g, w, input);
    EXPECT_EQ(rec.labels, kWalkingTick);
    // While timing is on every section's milliseconds are totalled under its label.
    const auto totals = diag::frame_timings();
    diag::stop_frame_timing();
    ASSERT_TRUE(totals.has_value());
    for (const std::string& label : kWalkingTick)
        EXPECT_TRUE(totals->contains(label)) << label;

    // Health merely near 0 still runs the player stages; exactly 0 is the fallen branch, which
    // still runs every stage up to the water cues, then the fallen player's and the beasts' wait
    // by the body.
    rec.labels.clear();
    g.player.health = 1e-7f;
    game_tick(g, w, input);
    EXPECT_EQ(rec.labels, kWalkingTick);

    rec.labels.clear();
    g.player.health = 0.0f;
    g.avatar.fallen = PlayerFall{};
    game_tick(g, w, input);
    EXPECT_EQ(rec.labels, table_through("beasts_by_body"));
}

// While the player lies fallen the beasts wait by the body: an idle one on the ground within 5
// blocks slows its gait and turns toward the body by at most 0.0275 a tick.
TEST(GameTick, TheBeastsWaitByTheFallenBody) {
    world::World w = make_test_world();
    Game g = standing_game(w);
    g.player.health = 0.0f;
    g.avatar.fallen = PlayerFall{};
    HostileCreature idle;
    idle.kind = CreatureKind::Thornhound;
    idle.position = g.player.position + glm::vec3(3.0f, 0.0f, 0.0f);
    idle.health = 10;
    idle.attack.state = 2;
    idle.gait = 1.0f;
    idle.yaw = 0.0f;
    g.creatures.hostiles = {idle};
    FrameInput input;
    game_tick(g, w, input);
    ASSERT_EQ(g.creatures.hostiles.size(), 1u);
    EXPECT_FLOAT_EQ(g.creatures.hostiles[0].gait, 0.78f);
    EXPECT_FLOAT_EQ(g.creatures.hostiles[0].yaw, -0.0275f);
    EXPECT_EQ(g.creatures.hostiles[0].position, idle.position);
}

// At a craft's controls the pilot's stage skips the player's stages after it: the bar slot, the
// look, the walk, populate and actions wait, and the tick goes on to the aim.
TEST(GameTick, ACraftsPilotSkipsThePlayersLaterStagesToTheAim) {
    world::World w = make_test_world();
    Game g = standing_game(w);
    g.spacecraft.crafts = {
        new_craft(0, {kAreaX + 20.0f, kAreaY + 3.0f, kAreaZ + 0.5f}, glm::quat{1.0f, 0.0f, 0.0f, 0.0f})};
    g.spacecraft.craft_piloted = 0u;
    g.items.selected = 3;
    Recorder rec;
    FrameInput input;
    input.look_applied = 1;
    input.select = {1, 7};  // too far for the craft's zoom wheel: a slot for the bar
    game_tick(g, w, input);
    std::vector<std::string> expected = walking_through("pilot_craft");
    expected.emplace_back("update_aim");
    EXPECT_EQ(rec.labels, expected);
    EXPECT_EQ(g.spacecraft.craft_piloted, 0u);
    EXPECT_EQ(g.items.selected, 3u);
}

// A ride or a rocket's helm that holds the player claims the player's stages: the walk and what
// follows it give way to the beasts' hunt of the held player, and then a ride goes on to the aim
// while a rocket's helm ends the tick. A helm let go of ends the tick at once, without the hunt; a
// hang is a walk of its own, whose hunt comes within it before the tick goes on to the aim, and a
// paired finish under way takes the player's stages whole. The beasts' hunt shows in the growl
// mute it clears.
TEST(GameTick, AHoldOnThePlayerRunsItsStagesInPlaceOfTheWalk) {
    const auto through = [](std::string_view last, std::vector<std::string> more) {
        std::vector<std::string> marks = walking_through(last);
        marks.insert(marks.end(), more.begin(), more.end());
        return marks;
    };
    enum Hold { Walking, Seated, AtRocketHelm, LettingGoOfTheHelm, Hanging, InAFinish };
    struct Case {
        Hold hold;
        std::vector<std::string> labels;
        bool hunted;
    };
    const Case cases[] = {
        {Walking, kWalkingTick, true},
        {Seated, through("ride_vehicle", {"hunt_held_player", "update_aim"}), true},
        {AtRocketHelm, through("pilot_rocket", {"hunt_held_player"}), true},
        {LettingGoOfTheHelm, through("pilot_rocket", {}), false},
        {Hanging, through("walk", {"update_aim"}), true},
        {InAFinish, through("paired_finish", {}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.hold));
        world::World w = make_test_world();
        Game g = standing_game(w);
        FrameInput input;
        input.look_applied = 1;
        if (c.hold == Seated) {
            spawn_vehicle_ahead(g.vehicles, w, g.player.position, 0.0f, *find_vehicle_entry("city_hatch"),
                                g.events);
            g.vehicles.vehicles[0].seats[0] = {kSeatPlayer, 0};
            g.vehicles.vehicle_seat = std::pair{0u, 0u};
        }
        if (c.hold == AtRocketHelm || c.hold == LettingGoOfTheHelm) {
            saved::Vessel rocket;
            rocket.position = {kAreaX + 20.5f, kAreaY + 0.0f, kAreaZ + 0.5f};
            g.spacecraft.rockets = {rocket};
            g.spacecraft.rocket = 0;
            if (c.hold == LettingGoOfTheHelm) input.sprint_key = 1;
        }
        if (c.hold == Hanging) g.avatar.hang = LedgeHang{};
        if (c.hold == InAFinish) g.player.paired_finish = Finish{.center = g.player.position};
        g.avatar.growl_muted = 1;
        Recorder rec;
        game_tick(g, w, input);
        EXPECT_EQ(rec.labels, c.labels);
        EXPECT_EQ(g.avatar.growl_muted == 0, c.hunted);
        if (c.hold == Seated) EXPECT_TRUE(g.vehicles.vehicle_seat.has_value());
        if (c.hold == AtRocketHelm) EXPECT_EQ(g.spacecraft.rocket, 0u);
        if (c.hold == LettingGoOfTheHelm) EXPECT_FALSE(g.spacecraft.rocket.has_value());
    }
}

Flow idle_step(TickContext&) {
    return Flow::Next;
}
Flow idle_on_avatar(AvatarState&, TickContext&) {
    return Flow::Next;
}

// The rows' anchors give the whole order, each mark from exactly one system's rows. A row may slot
// in between two others by naming both; the table refuses a mark carried twice, an anchor no row
// carries, two rows that may both come next, anchors in a circle, a stage left unowned and a step
// on another system's state.
TEST(GameTick, RowsAnchorEachStageInTheOneOrder) {
    const std::vector<SystemRows> systems = system_rows();
    const auto built = tick_table(systems);
    ASSERT_TRUE(built.has_value()) << built.error().message();
    std::vector<std::string> marks;
    for (const Stage& stage : *built)
        marks.emplace_back(stage.row.mark);
    EXPECT_EQ(marks, kTable);
    const std::vector<std::string_view> order = tick_order();
    EXPECT_EQ(std::vector<std::string>(order.begin(), order.end()), kTable);

    struct Case {
        std::vector<TickRow> more_rows;  // one more system
        std::string_view dropped;        // the system carrying this mark leaves
        std::string error;               // empty: the table builds
        std::string_view lands_after;    // where the first added row then stands
    };
    const Case cases[] = {
        {{row<idle_step>("advance_dial", "advance_gadgets", "water_cues")}, {}, {}, "advance_gadgets"},
        {{{.mark = "advance_later", .after = "update_aim", .owner = "the later system"}},
         {},
         {},
         "update_aim"},
        {{row<idle_step>("blaze", "water_fx")}, {}, "two rows carry \"blaze\""},
        {{}, "advance_gadgets", "\"water_cues\" follows \"advance_gadgets\", which no row carries"},
        {{row<idle_step>("advance_dial", "advance_nowhere")},
         {},
         "\"advance_dial\" follows \"advance_nowhere\", which no row carries"},
        {{row<idle_step>("advance_dial", "advance_gadgets", "advance_nowhere")},
         {},
         "\"advance_dial\" comes before \"advance_nowhere\", which no row carries"},
        {{row<idle_step>("advance_dial", "advance_gadgets")},
         {},
         "\"water_cues\" and \"advance_dial\" may both come after \"advance_gadgets\""},
        {{row<idle_step>("advance_dial", "")},
         {},
         "\"move_effects\" and \"advance_dial\" may both come first"},
        {{row<idle_step>("advance_dial", "advance_sundown"),
          row<idle_step>("advance_sundown", "advance_dial")},
         {},
         "the rows \"advance_dial\", \"advance_sundown\" wait on a circle of anchors"},
        {{{.mark = "advance_later", .after = "update_aim"}},
         {},
         "\"advance_later\" has no step and names no owner"},
        // A list without a state of its own may not carry a step on a system's state.
        {{row<idle_on_avatar>("advance_dial", "update_aim")},
         {},
         "\"advance_dial\" takes another state than its system's"},
    };
    for (const Case& c : cases) {
        std::vector<SystemRows> lists;
        for (const SystemRows& list : systems)
            if (std::none_of(list.rows.begin(), list.rows.end(),
                             [&](const TickRow& r) { return r.mark == c.dropped; }))
                lists.push_back(list);
        if (!c.more_rows.empty()) lists.push_back({c.more_rows});
        const auto table = tick_table(lists);
        if (!c.error.empty()) {
            ASSERT_FALSE(table.has_value()) << c.error;
            EXPECT_EQ(table.error().message(), c.error);
            continue;
        }
        ASSERT_TRUE(table.has_value()) << table.error().message();
        std::vector<std::string> expected = kTable;
        const auto at = std::find(expected.begin(), expected.end(), c.lands_after);
        expected.insert(at + 1, std::string(c.more_rows[0].mark));
        marks.clear();
        for (const Stage& stage : *table)
            marks.emplace_back(stage.row.mark);
        EXPECT_EQ(marks, expected) << c.more_rows[0].mark;
    }
}

// The stages that run from their systems' own folders read what the other systems hold through
// the tick's views: the lamps crackle for a torch in the pack's hand, the drips on the body sway
// with the avatar's walk cycle, and the beasts are placed once the game no longer waits for chunks.
TEST(GameTick, SystemStagesReadTheOwnersViews) {
    world::World w = make_test_world();
    for (const Slot held : {Slot(item::Torch), Slot(item::Planks), kEmptyHand}) {
        Game g = standing_game(w);
        if (held != kEmptyHand)
            set_pack_slot(g.items, g.player.mode, static_cast<uint32_t>(g.items.selected), held, 1);
        testing::run_tick_stage(g, w, "advance_lamp_sounds");
        const auto crackle = std::find_if(g.events.sounds.begin(), g.events.sounds.end(),
                                          [](const SoundCue& c) { return c.name == "torch_crackle"; });
        ASSERT_EQ(crackle != g.events.sounds.end(), held == item::Torch) << held;
        if (held == item::Torch)
            EXPECT_EQ(crackle->position, g.player.position + glm::vec3(0.0f, 1.1f, 0.0f));
    }

    std::vector<glm::vec3> drips;
    for (const float phase : {0.25f, 0.75f}) {
        Game g = standing_game(w);
        g.player.velocity = {3.0f, 0.0f, 0.0f};
        g.avatar.gait_phase = phase;
        g.effects.water.particles.push_back({.kind = 1, .start_height = 1.2f, .zone = 2, .lifetime = 5.0f});
        WaterEffects direct = g.effects.water;
        advance_water_effects(direct, w, g.player.position, g.player.body_yaw, g.player.velocity, phase);
        testing::run_tick_stage(g, w, "water_fx");
        ASSERT_EQ(g.effects.water.particles.size(), 1u);
        EXPECT_EQ(g.effects.water.particles[0].position, direct.particles[0].position) << phase;
        drips.push_back(g.effects.water.particles[0].position);
    }
    EXPECT_NE(drips[0], drips[1]);  // the sway is the walk's: a half cycle apart, opposite sides

    // The beasts round a player who just arrived wait while the game waits for the chunks there.
    world::World home = world_with_no_chunks_loaded();
    const glm::vec3 spawn{home.spawn_point()[0], home.spawn_point()[1], home.spawn_point()[2]};
    ASSERT_FALSE(home.is_chunk_loaded(int32_t(std::floor(spawn.x)), int32_t(std::floor(spawn.z))));
    for (const uint8_t waiting : {1, 0}) {
        Game g = new_game(home, false);
        g.creatures.hostiles.clear();
        g.creatures.populated_cell_set = false;
        g.player.position = spawn;
        g.wait_for_chunks = waiting;
        testing::run_tick_stage(g, home, "populate");
        EXPECT_EQ(g.creatures.populated_cell_set, waiting == 0) << int(waiting);
        EXPECT_EQ(g.creatures.hostiles.empty(), waiting != 0) << int(waiting);
    }
}

// The respawn asked from the fallen body places the beasts round the spawn anew only as the chunks
// allow: while the game waits for the chunks there, none stand yet and the regions stay to be
// placed, as the populate stage would leave them; with nothing to wait for they stand at once. The
// beasts of before go either way.
TEST(GameTick, ARespawnWhileTheChunksLoadLeavesTheBeastsToTheChunks) {
    world::World home = world_with_no_chunks_loaded();
    const glm::vec3 spawn{home.spawn_point()[0], home.spawn_point()[1], home.spawn_point()[2]};
    ASSERT_FALSE(home.is_chunk_loaded(int32_t(std::floor(spawn.x)), int32_t(std::floor(spawn.z))));
    for (const uint8_t waiting : {1, 0}) {
        Game g = new_game(home, false);
        g.wait_for_chunks = waiting;
        HostileCreature stale;
        stale.id = 77;
        stale.position = spawn + glm::vec3(400.0f, 0.0f, 0.0f);
        g.creatures.hostiles = {stale};
        g.creatures.populated_cell_set = true;
        g.creatures.populated_cell_x = 9;
        g.creatures.populated_cell_z = 9;
        g.player.health = 0.0f;
        g.avatar.fallen = PlayerFall{};
        g.avatar.fallen->time = kCollapseSeconds;
        FrameInput input;
        input.respawn_key = 1;
        EXPECT_EQ(testing::run_tick_stage(g, home, "fallen_player", input), Flow::End) << int(waiting);
        ASSERT_EQ(g.player.health, 1.0f) << int(waiting);
        EXPECT_EQ(g.creatures.populated_cell_set, waiting == 0) << int(waiting);
        EXPECT_EQ(g.creatures.hostiles.empty(), waiting != 0) << int(waiting);
        for (const HostileCreature& c : g.creatures.hostiles)
            EXPECT_NE(c.id, 77u) << int(waiting);
    }
}

// The tick's head moves the clock and keeps the start position, and the systems that follow the
// player hear of it at once: the hand's item follows the bar slot, and a fast fall readies the
// landing pose unless a glider softens it.
TEST(GameTick, TheTicksHeadMovesTheHandsItemAndThePoses) {
    world::World w = make_test_world();
    for (const uint8_t gliding : {0, 1}) {
        Game g = standing_game(w);
        g.clock = 3.0f;
        g.items.held_item = kEmptyHand;
        set_pack_slot(g.items, g.player.mode, static_cast<uint32_t>(g.items.selected), item::Torch, 1);
        g.player.grounded = 0;
        g.player.velocity = {0.0f, -6.0f, 0.0f};
        g.player.position += glm::vec3(0.0f, 4.0f, 0.0f);
        g.avatar.gliding = gliding;
        g.avatar.pose_land_timer = 0.0f;
        testing::run_tick_stage(g, w, "move_effects");
        EXPECT_FLOAT_EQ(g.clock, 3.0f + 1.0f / 60.0f);
        EXPECT_EQ(g.player.prev_position, g.player.position);
        EXPECT_EQ(g.items.held_item, Slot(item::Torch));
        EXPECT_EQ(g.items.held_swap_time, 0.0f);
        // The landing pose holds 0.66 s, and this tick's sixtieth of it is already gone.
        EXPECT_NEAR(g.avatar.pose_land_timer, gliding ? 0.0f : 0.66f - 1.0f / 60.0f, 1e-6f) << int(gliding);
    }
}

TEST(GameTick, FluidsStepTwentyTimesASecondAndSpread) {
    world::World w = make_test_world();
    Game g = standing_game(w);
    const world::BlockPos source{kAreaX + 3, kAreaY, kAreaZ + 3};
    ASSERT_TRUE(world::pour_fluid_at(w, source, false));
    FrameInput input;
    for (int i = 0; i < 60; ++i)
        game_tick(g, w, input);
    // One second of ticks: 20 fluid steps (the accumulator may round the last one away).
    EXPECT_GE(state_of(w).sim.block_updates.stats.ticks, 19u);
    EXPECT_LE(state_of(w).sim.block_updates.stats.ticks, 20u);
    EXPECT_EQ(world::block_at(w, {source.x + 1, source.y, source.z}), world::Block::Water);
}

TEST(GameTick, BlazeBurnsOutFiresAndQuenchedLavaHisses) {
    world::World w = make_test_world();
    Game g = standing_game(w);
    const world::BlockPos plank{kAreaX + 3, kAreaY, kAreaZ - 3};
    world::put_block(w, plank, world::Block::Planks, 0);
    ASSERT_TRUE(world::ignite_cell(w, plank));
    state_of(w).sim.fire.cells.at(plank).burn_time = 0.5f;
    const world::BlockPos lava{kAreaX - 3, kAreaY, kAreaZ + 3};
    ASSERT_TRUE(world::set_fluid_cell(w, lava, world::Block::Lava, 0));
    world::put_block(w, {lava.x + 1, lava.y, lava.z}, world::Block::Water, 0);
    FrameInput input;
    for (int i = 0; i < 120; ++i)
        game_tick(g, w, input);
    EXPECT_EQ(world::block_at(w, plank), world::Block::CharredPlanks);
    EXPECT_TRUE(state_of(w).sim.fire.cells.empty());
    EXPECT_EQ(world::block_at(w, lava), world::Block::Obsidian);
    EXPECT_TRUE(state_of(w).sim.block_updates.quenched.empty());
    EXPECT_TRUE(state_of(w).sim.block_events.empty());
    const auto hiss = std::find_if(g.events.sounds.begin(), g.events.sounds.end(),
                                   [](const SoundCue& c) { return c.name == "lava_hiss"; });
    ASSERT_NE(hiss, g.events.sounds.end());
    EXPECT_EQ(hiss->position, glm::vec3(lava.x + 0.5f, lava.y + 0.5f, lava.z + 0.5f));
    EXPECT_FLOAT_EQ(hiss->volume, 0.6f);
}

TEST(GameTick, BlazePutsOutAFireUnderThePublishedRain) {
    // The same long-burning plank under an open sky, in dry weather and in heavy rain.
    for (const float rain : {0.0f, 1.0f}) {
        world::World w = make_test_world();
        Game g = standing_game(w);
        const world::BlockPos plank{kAreaX + 3, kAreaY, kAreaZ - 3};
        world::put_block(w, plank, world::Block::Planks, 0);
        ASSERT_TRUE(world::ignite_cell(w, plank));
        state_of(w).sim.fire.cells.at(plank).burn_time = 100.0f;
        sky::publish_weather({.rain = rain});
        FrameInput input;
        for (int i = 0; i < 60 * 20; ++i)
            game_tick(g, w, input);
        sky::publish_weather({});
        EXPECT_EQ(state_of(w).sim.fire.put_out, rain > 0.0f ? 1u : 0u) << "rain " << rain;
        EXPECT_EQ(state_of(w).sim.fire.cells.contains(plank), rain == 0.0f) << "rain " << rain;
    }
}

TEST(GameTick, WaterFlowsIntoABlockBrokenBesideIt) {
    world::World w = make_test_world();
    Game g = standing_game(w);
    // A source in a niche whose only open side is the wall.
    const world::BlockPos wall{kAreaX + 2, kAreaY, kAreaZ};
    fill(w, wall.x, wall.x + 2, wall.y, wall.y, wall.z - 1, wall.z + 1, world::Block::Stone);
    world::put_block(w, {wall.x + 1, wall.y, wall.z}, world::Block::Water, 0);
    ASSERT_TRUE(break_block(testing::StageHands(g, w).work(), {wall.x, wall.y, wall.z}, world::Block::Stone));
    FrameInput input;
    for (int i = 0; i < 30; ++i)
        game_tick(g, w, input);
    EXPECT_EQ(world::block_at(w, wall), world::Block::Water);
}

TEST(GameTick, QueuesKeepTheirCaps) {
    world::World w = make_test_world();
    Game g = standing_game(w);
    for (int i = 0; i < 200; ++i)
        push_sound_at(g.events, "cue", g.player.position, 1.0f, 1.0f);
    EXPECT_EQ(g.events.sounds.size(), 128u);
    // A tick with a creature splash close by: the event is consumed, its droplets fly, no cue fits.
    HostileCreature hound;
    hound.kind = CreatureKind::Thornhound;
    hound.position = g.player.position + glm::vec3(25.0f, 0.0f, 0.0f);
    hound.health = 0;
    hound.water.events.push_back({1, 0.0f, g.player.position + glm::vec3(1.0f, 0.0f, 0.0f)});
    g.creatures.hostiles.push_back(hound);
    FrameInput input;
    game_tick(g, w, input);
    EXPECT_EQ(g.events.sounds.size(), 128u);
    EXPECT_TRUE(g.creatures.hostiles[0].water.events.empty());
    EXPECT_FALSE(g.effects.splash.droplets.empty());

    for (int i = 1; i <= 17; ++i)
        push_chat_line(g.events, "line " + std::to_string(i));
    ASSERT_EQ(g.events.chat.size(), 16u);
    EXPECT_EQ(g.events.chat.front(), "line 2");
    EXPECT_EQ(g.events.chat.back(), "line 17");
}

// A hand cue sits 0.31 ahead of the body, 0.23 to its right and 1.02 up, whichever way the body
// faces; its volume is clamped like any cue's, and it waits its turn under the same limit.
TEST(GameTick, HandCueSitsAtTheRightHand) {
    struct Case {
        float yaw;
        glm::vec3 at;
    };
    const glm::vec3 feet(10.0f, 5.0f, -4.0f);
    const Case cases[] = {
        {0.0f, {10.23f, 6.02f, -4.31f}},                              // facing -z, right is +x
        {std::numbers::pi_v<float> / 2.0f, {10.31f, 6.02f, -3.77f}},  // facing +x, right is +z
        {std::numbers::pi_v<float>, {9.77f, 6.02f, -3.69f}},          // facing +z, right is -x
    };
    for (const Case& c : cases) {
        Events events;
        push_sound_at_hand(events, feet, c.yaw, "swing", 0.5f);
        ASSERT_EQ(events.sounds.size(), 1u);
        for (int a = 0; a < 3; ++a)
            EXPECT_NEAR(events.sounds[0].position[a], c.at[a], 1e-5f) << c.yaw << " axis " << a;
        EXPECT_EQ(events.sounds[0].name, "swing");
        EXPECT_EQ(events.sounds[0].pitch, 1.0f);
        EXPECT_EQ(events.sounds[0].volume, 0.5f);
    }
    Events events;
    for (const float v : {std::numeric_limits<float>::quiet_NaN(), 5.0f, -1.0f})
        push_sound_at_hand(events, feet, 0.0f, "swing", v);
    ASSERT_EQ(events.sounds.size(), 3u);
    EXPECT_EQ(events.sounds[0].volume, 0.0f);
    EXPECT_EQ(events.sounds[1].volume, 2.0f);
    EXPECT_EQ(events.sounds[2].volume, 0.0f);
    while (events.sounds.size() < kMaxSounds)
        push_sound_at(events, "cue", feet, 1.0f, 1.0f);
    push_sound_at_hand(events, feet, 0.0f, "swing", 1.0f);
    EXPECT_EQ(events.sounds.size(), kMaxSounds);
    EXPECT_EQ(events.sounds.back().name, "cue");
}

// Two ledges of 14 blocks each above a floor: walking off both is one fall too many.
TEST(GameTick, PlayerOffACliffTakesFallDamageLiesFallenAndRespawns) {
    world::World w = make_test_world();
    const int32_t x0 = kAreaX;
    const int32_t top = kAreaY + 28;
    fill(w, x0, x0 + 4, top - 1, top - 1, kAreaZ - 2, kAreaZ + 2, world::Block::Stone);
    fill(w, x0 + 5, x0 + 16, top - 15, top - 15, kAreaZ - 2, kAreaZ + 2, world::Block::Stone);
    fill(w, x0 + 17, x0 + 60, top - 29, top - 29, kAreaZ - 2, kAreaZ + 2, world::Block::Stone);

    Game g = new_game(w, true);
    const glm::vec3 spawn = g.player.position;
    g.player.position = g.player.prev_position = {x0 + 0.5f, static_cast<float>(top), kAreaZ + 0.5f};
    g.player.yaw = g.player.body_yaw = base::kHalfPi;  // facing +x

    Recorder rec;
    const std::vector<std::string> up_to_walk = walking_through("walk");
    float health_after_first_landing = -1.0f;
    int fallen_ticks = 0;
    int respawn_presses_refused = 0;
    int respawn_tick = -1;
    for (int tick = 0; tick < 600; ++tick) {
        FrameInput input;
        input.look_applied = 1;
        if (!g.avatar.fallen && respawn_tick < 0) input.move = {0.0f, 1.0f};
        if (g.avatar.fallen) input.respawn_key = 1;
        const bool was_fallen = g.avatar.fallen.has_value();
        const float time_before = g.avatar.fallen ? g.avatar.fallen->time : 0.0f;
        rec.labels.clear();
        game_tick(g, w, input);
        if (was_fallen) {
            // Dead: every stage up to the water cues, then the fallen player's stages end the tick:
            // the respawn at once, else after the beasts' wait by the body.
            ++fallen_ticks;
            if (g.avatar.fallen && time_before / kCollapseSeconds < 1.0f) ++respawn_presses_refused;
            if (!g.avatar.fallen) respawn_tick = tick;
            EXPECT_EQ(rec.labels, table_through(g.avatar.fallen ? "beasts_by_body" : "fallen_player"))
                << tick;
        } else if (g.avatar.fallen) {
            // The tick the player dies ends with the walk.
            EXPECT_EQ(rec.labels, up_to_walk) << tick;
        } else {
            EXPECT_EQ(rec.labels, kWalkingTick) << tick;
        }
        if (g.player.health > 0.0f && g.player.health < 1.0f && health_after_first_landing < 0.0f)
            health_after_first_landing = g.player.health;
    }
    // The first 14-block fall lands at about 22.7 blocks/s: (22.7 - 10.9) × 0.067 ≈ 0.79.
    EXPECT_NEAR(health_after_first_landing, 0.21f, 0.03f);
    EXPECT_GT(respawn_presses_refused, 100);  // the collapse takes 1.58 s of its own clock first
    ASSERT_GT(respawn_tick, 0);
    EXPECT_EQ(g.player.health, 1.0f);
    EXPECT_NEAR(g.player.position.x, spawn.x, 1e-3f);
    EXPECT_NEAR(g.player.position.z, spawn.z, 1e-3f);
    EXPECT_NE(std::find(g.events.chat.begin(), g.events.chat.end(), "chat.respawn"), g.events.chat.end());
    bool thud = false;
    for (const SoundCue& cue : g.events.sounds)
        thud = thud || cue.name == "body_land";
    EXPECT_TRUE(thud);
    EXPECT_GT(fallen_ticks, 0);
}

TEST(GameTick, NewGameHoldsTheStartingKitAtTheSpawn) {
    world::World w = make_test_world();
    const Game g = new_game(w, false);
    // Soil (none held) leaves its Normal slot empty; the Dreamer bar holds one of each.
    const Slot expected[] = {0, 1, 2, kEmptyCell, 4, 5};
    // Sword 1, Planks 8, Stone 2, Berries 3, Lantern 1.
    const uint16_t amounts[] = {1, 8, 2, 0, 3, 1};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(g.items.pocket_sets.pockets[0].bar[i].item, expected[i]) << i;
        if (expected[i] != kEmptyCell)
            EXPECT_EQ(g.items.pocket_sets.pockets[0].bar[i].amount, amounts[i]) << i;
    }
    EXPECT_EQ(g.items.pocket_sets.pockets[0].bar[1].amount, 8);
    EXPECT_EQ(g.items.pocket_sets.pockets[1].bar[3].item, 3);
    EXPECT_EQ(g.items.pocket_sets.pockets[1].bar[5].item, 5);
    EXPECT_EQ(g.items.held_item, 0);
    EXPECT_EQ(g.player.health, 1.0f);
    EXPECT_EQ(g.avatar.breath, 10.0f);
    EXPECT_EQ(g.clock_minutes, 720);
    EXPECT_EQ(g.wait_for_chunks, 1);
    EXPECT_FLOAT_EQ(g.player.pitch, -0.06f);
    EXPECT_FLOAT_EQ(g.player.position.x, w.spawn_point()[0]);
    EXPECT_FLOAT_EQ(g.player.position.z, w.spawn_point()[2]);
    EXPECT_FALSE(g.avatar.fallen.has_value());
}

// A game made to be populated at once places the beasts around the spawn then, its chunk loaded or
// not; one made to wait leaves them to the ticks.
TEST(GameTick, ANewGamePopulatedAtOnceDoesNotWaitForTheSpawnsChunk) {
    world::World w = make_test_world();
    state_of(w).spawn_point = {kAreaX + 4800.5f, 80.0f, kAreaZ + 4800.5f};
    ASSERT_FALSE(w.is_chunk_loaded(kAreaX + 4800, kAreaZ + 4800));
    EXPECT_TRUE(new_game(w, true).creatures.populated_cell_set);
    EXPECT_FALSE(new_game(w, false).creatures.populated_cell_set);
}

TEST(VacuumDeath, AnExposedPlayerDiesAtOnceAndItsBodyDriftsOrTipsOver) {
    world::World w = make_test_world();
    // The game tests run without a language table, so a chat line is its key.
    const std::string in_space = translate_key("chat.space.vacuum");
    const std::string on_moon = translate_key("chat.space.vacuum_moon");
    struct Case {
        const char* what;
        glm::vec3 position, velocity;
        GameMode mode;
        std::optional<FallCause> cause;
        glm::vec3 drift;  // the velocity after the death
        int rocket = 0;   // 1: standing in a rocket's cabin, 2: at a rocket's helm
    };
    const Case cases[] = {
        // Above the air: the remembered velocity is clamped to length 6, then 0.4 of it plus a
        // small push along the body's facing (yaw 0) and upward.
        {"above the air",
         {kAreaX, 1000.5f, kAreaZ},
         {0.0f, 0.0f, 10.0f},
         GameMode::Normal,
         FallCause::Vacuum,
         {0.0f, 0.15f, 2.65f}},
        {"slow above the air",
         {kAreaX, 1200.0f, kAreaZ},
         {1.0f, -2.0f, 0.0f},
         GameMode::Normal,
         FallCause::Vacuum,
         {0.4f, -0.65f, 0.25f}},
        // The lunar region: the horizontal velocity the fall leaves is 0, a fall downward is stopped.
        {"lunar region",
         {2600.0f, 6000.0f, -3400.0f},
         {3.0f, 2.0f, 0.0f},
         GameMode::Normal,
         FallCause::Moon,
         {0.0f, 0.6f, 0.0f}},
        {"lunar region falling",
         {2600.0f, 6000.0f, -3400.0f},
         {0.0f, -2.0f, 0.0f},
         GameMode::Normal,
         FallCause::Moon,
         {0.0f, 0.0f, 0.0f}},
        {"just below the air", {kAreaX, 1000.0f, kAreaZ}, {}, GameMode::Normal, std::nullopt, {}},
        {"beside the lunar region",
         {2600.0f + 1301.0f, 6000.0f, -3400.0f},
         {},
         GameMode::Normal,
         FallCause::Vacuum,
         {0.0f, 0.15f, 0.25f}},
        {"dreaming", {kAreaX, 1200.0f, kAreaZ}, {}, GameMode::Dreamer, std::nullopt, {}},
        // A rocket's cabin holds air, and so does its helm.
        {"in a rocket's cabin", {kAreaX, 1200.0f, kAreaZ}, {}, GameMode::Normal, std::nullopt, {}, 1},
        {"at a rocket's helm", {2600.0f, 6000.0f, -3400.0f}, {}, GameMode::Normal, std::nullopt, {}, 2},
    };
    for (const Case& c : cases) {
        Game g = standing_game(w);
        if (c.rocket) {
            saved::Vessel v;
            v.position = c.position - glm::vec3(0.0f, 20.0f, 0.0f);
            g.spacecraft.rockets = {v};
            if (c.rocket == 2) g.spacecraft.rockets[0].position.x += 30.0f;
            if (c.rocket == 2) g.spacecraft.rocket = 0;
        }
        g.player.mode = c.mode;
        g.player.position = c.position;
        g.player.velocity = c.velocity;
        g.player.body_yaw = 0.0f;
        g.events.chat.clear();
        g.events.sounds.clear();
        testing::run_tick_stage(g, w, "advance_orbit");
        ASSERT_EQ(g.avatar.fallen.has_value(), c.cause.has_value()) << c.what;
        if (!c.cause) {
            EXPECT_GT(g.player.health, 0.0f) << c.what;
            EXPECT_TRUE(g.events.chat.empty()) << c.what;
            continue;
        }
        EXPECT_EQ(g.player.health, 0.0f) << c.what;
        EXPECT_EQ(g.avatar.fallen->cause, *c.cause) << c.what;
        EXPECT_EQ(g.avatar.fallen->style, FallStyle::Drowned) << c.what;
        EXPECT_TRUE(g.avatar.fallen->swimming) << c.what;
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(g.player.velocity[k], c.drift[k], 1e-5f) << c.what << " axis " << k;
        ASSERT_FALSE(g.events.chat.empty()) << c.what;
        EXPECT_EQ(g.events.chat.back(), *c.cause == FallCause::Moon ? on_moon : in_space) << c.what;
        const auto gasp = std::find_if(g.events.sounds.begin(), g.events.sounds.end(),
                                       [](const SoundCue& s) { return s.name == "space_gasp"; });
        ASSERT_NE(gasp, g.events.sounds.end()) << c.what;
        EXPECT_FLOAT_EQ(gasp->volume, 0.85f);
        EXPECT_NEAR(gasp->position.y, c.position.y + g.player.eye_height, 1e-3f) << c.what;
        // A body already fallen dies only once.
        const PlayerFall fall = *g.avatar.fallen;
        testing::run_tick_stage(g, w, "advance_orbit");
        EXPECT_EQ(*g.avatar.fallen, fall) << c.what;
    }
}

TEST(VacuumDeath, FrostCoversTheViewOfTheFrozenBodyAndLeavesWithIt) {
    world::World w = make_test_world();
    Game g = standing_game(w);
    g.player.mode = GameMode::Normal;
    g.player.position = {kAreaX, 1200.0f, kAreaZ};
    g.avatar.chill = 0.2f;
    testing::run_tick_stage(g, w, "advance_orbit");
    ASSERT_TRUE(g.avatar.fallen.has_value());
    struct Case {
        float elapsed, frost;
    };
    // 0.85 of the smooth step from 0.8 s to 3.4 s after the death.
    for (const Case c :
         {Case{0.0f, 0.0f}, Case{0.8f, 0.0f}, Case{2.1f, 0.425f}, Case{3.4f, 0.85f}, Case{30.0f, 0.85f}}) {
        g.avatar.fallen->elapsed = c.elapsed;
        testing::run_tick_stage(g, w, "advance_orbit");
        EXPECT_NEAR(g.avatar.frost, c.frost, 1e-5f) << "at " << c.elapsed << " s";
    }
    // Another death's body leaves the player's own chill on the view, once.
    g.avatar.fallen->cause = FallCause::Impact;
    testing::run_tick_stage(g, w, "advance_orbit");
    EXPECT_NEAR(g.avatar.frost, 0.2f, 1e-6f);
    EXPECT_EQ(g.avatar.chill_latched, 0);
    set_frost(g.avatar, 0.7f);
    testing::run_tick_stage(g, w, "advance_orbit");
    EXPECT_EQ(g.avatar.frost, 0.7f);
}

// The tick keeps the share of the player that the plants hide, which the tall-grass prompt reads;
// only a living player in Normal mode can hide.
TEST(GameTick, TallGrassAroundALivingNormalPlayerHidesItAndShowsThePrompt) {
    world::World w = make_test_world();
    fill(w, kAreaX - 20, kAreaX + 20, kAreaY, kAreaY, kAreaZ - 20, kAreaZ + 20, world::Block::Grass);
    glm::vec3 grassy{}, bare{};
    float grassy_cover = 0.0f;
    bool found_bare = false;
    for (int32_t dx = -18; dx <= 18; ++dx)
        for (int32_t dz = -18; dz <= 18; ++dz) {
            const glm::vec3 at{kAreaX + dx + 0.5f, kAreaY + 1.0f, kAreaZ + dz + 0.5f};
            const float c = concealment_at(w, at);
            if (c > grassy_cover) grassy = at, grassy_cover = c;
            if (c == 0.0f && !found_bare) bare = at, found_bare = true;
        }
    ASSERT_GE(grassy_cover, 0.5f) << "no tall plants in the test field";
    ASSERT_TRUE(found_bare);

    struct Case {
        const char* what;
        glm::vec3 at;
        GameMode mode;
        float health;
        bool crouched;
        float cover;
        const char* prompt;
    };
    const Case cases[] = {
        {"standing in tall grass", grassy, GameMode::Normal, 100.0f, false, grassy_cover,
         "Hidden in tall grass · crouch to vanish"},
        {"crouching in tall grass", grassy, GameMode::Normal, 100.0f, true, grassy_cover,
         "Hidden in tall grass · crouching"},
        {"on open ground", bare, GameMode::Normal, 100.0f, true, 0.0f, "(none)"},
        {"in Dreamer mode", grassy, GameMode::Dreamer, 100.0f, true, 0.0f, "(none)"},
        {"dead in the grass", grassy, GameMode::Normal, 0.0f, true, 0.0f, "(none)"},
    };
    for (const Case& c : cases) {
        Game g = new_game(w, false);
        g.creatures.hostiles.clear();
        g.creatures.creatures.clear();
        g.player.mode = c.mode;
        g.player.health = c.health;
        g.player.crouched = c.crouched ? 1 : 0;
        g.player.position = g.player.prev_position = c.at;
        g.avatar.plant_cover = 0.75f;  // a stale value from an earlier tick
        g.avatar.cover_crouched = 1;
        FrameInput input;
        input.look_applied = 1;
        game_tick(g, w, input);
        EXPECT_FLOAT_EQ(g.avatar.plant_cover, c.cover) << c.what;
        EXPECT_EQ(g.avatar.cover_crouched,
                  c.mode == GameMode::Normal && c.health > 0.0f && c.crouched ? 1 : 0)
            << c.what;
        const auto prompt = action_prompt(g.aim, g.avatar.plant_cover, g.avatar.cover_crouched);
        EXPECT_EQ(prompt ? std::string(*prompt) : std::string("(none)"), c.prompt) << c.what;
    }
}

}  // namespace
}  // namespace mf::game

namespace mf::game {
namespace {

TEST(GameTick, TheWildlifeFillsTheWindowRoundThePlayerAndStepsWithTheClock) {
    world::World w = testing::make_test_world();
    Game g = new_game(w, false);
    FrameInput input;
    game_tick(g, w, input);
    const Wildlife& wild = g.creatures.wildlife;
    const int32_t cx = base::floor_to<int32_t>(g.player.position.x) >> 4;
    const int32_t cz = base::floor_to<int32_t>(g.player.position.z) >> 4;
    ASSERT_TRUE(wild.has_cell);
    EXPECT_EQ(wild.last_cell_x, cx);
    EXPECT_EQ(wild.last_cell_z, cz);
    EXPECT_FLOAT_EQ(wild.last_update, g.clock) << "at the clock the tick just advanced";
    std::vector<WildCreature> expected;
    for (int32_t dz = -3; dz <= 3; ++dz)
        for (int32_t dx = -3; dx <= 3; ++dx)
            populate_wild_cell(w.seed(), cx + dx, cz + dz, expected);
    ASSERT_FALSE(expected.empty()) << "the spawn's surroundings hold some wildlife";
    ASSERT_EQ(wild.creatures.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(wild.creatures[i].id, expected[i].id);
    // The next update comes 0.16 s later: ten ticks, not nine.
    const float first = wild.last_update;
    for (int i = 0; i < 9; ++i)
        game_tick(g, w, input);
    EXPECT_FLOAT_EQ(wild.last_update, first);
    game_tick(g, w, input);
    EXPECT_GT(wild.last_update, first);
}

}  // namespace
}  // namespace mf::game

namespace mf::game {
namespace {

// The tick leans the figure of a runner on a floor, straightens it in a saddle, and keeps the
// body's chill as the climate's exposure the figure's tint reads.
TEST(GameTick, ARunnersFigureLeansForwardAndAChilledOneWarmsInTint) {
    world::World w = make_test_world();
    fill(w, kAreaX - 40, kAreaX + 40, kAreaY - 1, kAreaY - 1, kAreaZ - 40, kAreaZ + 40, world::Block::Stone);
    Game g = new_game(w, true);
    g.player.position = g.player.prev_position = {kAreaX + 0.5f, float(kAreaY), kAreaZ + 30.5f};
    g.player.yaw = g.player.body_yaw = 0.0f;  // facing −z, along the floor
    g.avatar.chill = 0.6f;
    for (int tick = 0; tick < 90; ++tick) {
        FrameInput input;
        input.look_applied = 1;
        input.move = {0.0f, 1.0f};
        input.sprint_key = 1;
        game_tick(g, w, input);
    }
    const FigureLean& lean = g.avatar.figure;
    ASSERT_GT(glm::length(glm::vec2(g.player.velocity.x, g.player.velocity.z)), 4.0f);
    EXPECT_GT(lean.pitch, 0.04f);
    EXPECT_TRUE(figure_lean_transform(g.player, lean).has_value());
    EXPECT_NEAR(lean.exposure, g.avatar.chill, 0.02f);  // the chill eases off as it is read
    EXPECT_GT(lean.exposure, 0.3f);
    // Seated in a vehicle the figure stands straight from the next tick.
    g.vehicles.vehicle_seat = std::pair<uint32_t, uint32_t>{0, 0};
    testing::run_tick_stage(g, w, "lean_figure");
    const FigureLean& seated = g.avatar.figure;
    EXPECT_EQ(seated.amount, 0.0f);
    EXPECT_FALSE(figure_lean_transform(g.player, seated).has_value());
}

}  // namespace
}  // namespace mf::game
