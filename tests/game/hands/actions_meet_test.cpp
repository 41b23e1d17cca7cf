// The hands' actions in a game: a Dreamer's block pick and what stops it, the records a placed
// station block makes, the plants' cover of a living player, and the beasts' steps in the
// actions' stage.
#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string_view>

#include "cue_counts.h"
#include "game/actions/hand_actions.h"
#include "game/actions/pack_access.h"
#include "game/core/sight/world_probes.h"
#include "game/creatures/living/herds.h"
#include "game/game.h"
#include "game/items/pack.h"
#include "game/tick_rows.h"
#include "game_test_world.h"
#include "stage_hands.h"
#include "stage_run.h"
#include "world/stream/edits/game_edits.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

using testing::kAreaX;
using testing::kAreaY;
using testing::kAreaZ;

struct ActionsMeet : ::testing::Test {
    world::World w = testing::make_test_world();
    Game g;
    void SetUp() override { reset(); }
    void reset() {
        g = testing::player_on_floor(w, kAreaX - 8, kAreaX + 8, kAreaZ - 8, kAreaZ + 8);
        g.player.yaw = g.player.body_yaw = 0.0f;
        g.player.pitch = 0.0f;
    }
};

// A living Dreamer on foot picks the block the view meets into the selected bar cell; in the
// Normal mode, dead, or held by a ride (a vehicle seat, a ship's helm, a craft's controls; a rower's
// hands stay free) nothing happens, and a view that meets nothing only sounds the error.
TEST_F(ActionsMeet, ADreamerPicksTheAimedBlockOnlyOnFoot) {
    struct Case {
        const char* what;
        GameMode mode;
        float health;
        float pitch;
        int riding;  // 0 on foot, 1 a vehicle seat, 2 a helm, 3 a craft's controls, 4 a boat's oars
        bool picks, error;
    };
    const Case cases[] = {
        {"on foot", GameMode::Dreamer, 1.0f, -0.9f, 0, true, false},
        {"in the Normal mode", GameMode::Normal, 1.0f, -0.9f, 0, false, false},
        {"dead", GameMode::Dreamer, 0.0f, -0.9f, 0, false, false},
        {"barely alive", GameMode::Dreamer, 0.05f, -0.9f, 0, true, false},
        {"rowing a boat", GameMode::Dreamer, 1.0f, -0.9f, 4, true, false},
        {"in a vehicle seat", GameMode::Dreamer, 1.0f, -0.9f, 1, false, false},
        {"at a ship's helm", GameMode::Dreamer, 1.0f, -0.9f, 2, false, false},
        {"at a craft's controls", GameMode::Dreamer, 1.0f, -0.9f, 3, false, false},
        {"looking at the sky", GameMode::Dreamer, 1.0f, 1.2f, 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        g.player.mode = c.mode;
        g.player.health = c.health;
        g.player.pitch = c.pitch;
        if (c.riding == 1) g.vehicles.vehicle_seat = std::pair<uint32_t, uint32_t>{0, 0};
        if (c.riding == 2) g.ships.at_helm = 1;
        if (c.riding == 3) g.spacecraft.craft_piloted = 0;
        if (c.riding == 4) g.ships.riding_boat = 0;
        g.events.sounds.clear();
        const Slot before = held_item(g.items, g.player.mode);
        ASSERT_NE(before, Slot{item::Stone});
        pick_block(testing::StageHands(g, w).work());
        EXPECT_EQ(held_item(g.items, g.player.mode), c.picks ? Slot{item::Stone} : before);
        EXPECT_EQ(cues_named(g.events, "ui_pick_block"), c.picks ? 1u : 0u);
        EXPECT_EQ(cues_named(g.events, "ui_error"), c.error ? 1u : 0u);
    }
}

// With an energy weapon or gadget in hand the body's stage gives a press of the use key to what is
// in reach first; when something there takes it, the press and the held button are spent, so
// neither the item in hand nor the hands act on them again. With nothing in reach both go on.
TEST_F(ActionsMeet, AUseTakenInReachWithAnEnergyItemInHandSpendsTheUseKeys) {
    const world::BlockPos cell{kAreaX, kAreaY + 1, kAreaZ - 1};
    for (const Slot held : {Slot{kFirstEnergy}, Slot{item::Teleporter}}) {
        for (const bool prop : {true, false}) {
            SCOPED_TRACE(::testing::Message()
                         << held << (prop ? ", pebbles in reach" : ", nothing in reach"));
            reset();
            set_pack_slot(g.items, g.player.mode, 0, held, 1);
            g.items.held_item = held;
            g.player.pitch = -0.9f;  // the pebbles at the feet
            g.player.grounded = 1;
            g.player.velocity = g.player.prev_velocity = glm::vec3(0.0f);
            if (prop) {
                state_of(w).broken_props.clear();  // a new prop on a cell whose last one was taken
                world::place_ground_prop(
                    w, {0, cell, {kAreaX + 0.5f, kAreaY + 1.0f, kAreaZ - 0.5f}, 4.0f, true});
                ASSERT_TRUE(world::ground_prop_at(w, cell));
            }
            FrameInput in;
            in.use_key = in.use_held = 1;
            in.look_applied = 1;
            testing::run_player_stages_on(g, w, in);
            EXPECT_FALSE(world::ground_prop_at(w, cell)) << "picked up, or never there";
            EXPECT_EQ(in.use_key, prop ? 0 : 1);
            EXPECT_EQ(in.use_held, prop ? 0 : 1);
        }
    }
}

// A fresh strike taps the aimed ground prop only for a living player on foot with the mining
// button down: a twig in hand breaks round cobbles in one tap, and nothing breaks for the dead or
// for a player in a vehicle's seat.
TEST_F(ActionsMeet, AStrikeTapsAGroundPropOnlyForTheLivingOnFoot) {
    const world::BlockPos cell{kAreaX, kAreaY + 1, kAreaZ - 1};
    struct Case {
        const char* what;
        float health;
        bool seated;
        bool breaks;
    };
    const Case cases[] = {
        {"on foot", 1.0f, false, true},
        {"dead", 0.0f, false, false},
        {"in a vehicle's seat", 1.0f, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        set_pack_slot(g.items, g.player.mode, 0, item::Twig, 1);
        g.player.health = c.health;
        if (c.seated) g.vehicles.vehicle_seat = std::pair<uint32_t, uint32_t>{0, 0};
        state_of(w).broken_props.clear();  // a new prop on a cell whose last one was taken
        world::place_ground_prop(w, {29, cell, {kAreaX + 0.5f, kAreaY + 1.0f, kAreaZ - 0.5f}, 1.0f, true});
        g.aim.ground_prop = {"", {cell.x, cell.y, cell.z}, 1};
        FrameInput in;
        in.attack_key = in.mine_held = 1;
        hands_actions(testing::StageHands(g, w).work(), in);
        EXPECT_EQ(world::ground_prop_at(w, cell).has_value(), !c.breaks);
        world::take_ground_prop(w, cell);
    }
}

// A placed workbench or furnace block brings its station's record at its cell, and only its own.
TEST_F(ActionsMeet, APlacedStationBlockMakesItsOwnRecord) {
    struct Case {
        Slot item;
        size_t workbenches, furnaces;
    };
    for (const Case& c : {Case{item::Workbench, 1, 0}, Case{item::Furnace, 0, 1}, Case{item::Planks, 0, 0}}) {
        SCOPED_TRACE(c.item);
        reset();
        set_pack_slot(g.items, g.player.mode, 0, c.item, 2);
        g.aim = AimRecord{};
        g.aim.target_kind = 2;
        g.aim.cell = {kAreaX, kAreaY, kAreaZ - 2};
        g.aim.normal = {0, 1, 0};
        g.aim.distance = 2.0f;
        place_block_item(testing::StageHands(g, w).work(), c.item);
        EXPECT_NE(world::block_at(w, {kAreaX, kAreaY + 1, kAreaZ - 2}), world::Block::Air);
        EXPECT_EQ(g.items.workbenches.size(), c.workbenches);
        EXPECT_EQ(g.items.furnaces.size(), c.furnaces);
        world::put_block(w, {kAreaX, kAreaY + 1, kAreaZ - 2}, world::Block::Air, 0);
    }
}

// The plants hide a living player in the Normal mode however little health is left.
TEST_F(ActionsMeet, TallGrassHidesAPlayerOnTheLastOfTheirHealth) {
    world::World field = testing::make_test_world();
    testing::fill(field, kAreaX - 20, kAreaX + 20, kAreaY, kAreaY, kAreaZ - 20, kAreaZ + 20,
                  world::Block::Grass);
    glm::vec3 grassy{};
    float cover = 0.0f;
    for (int32_t dx = -18; dx <= 18; ++dx)
        for (int32_t dz = -18; dz <= 18; ++dz) {
            const glm::vec3 at{kAreaX + dx + 0.5f, kAreaY + 1.0f, kAreaZ + dz + 0.5f};
            if (const float c = concealment_at(field, at); c > cover) grassy = at, cover = c;
        }
    ASSERT_GE(cover, 0.5f) << "no tall plants in the test field";
    struct Case {
        float health;
        float cover;
    };
    for (const Case& c : {Case{1.0f, cover}, Case{0.05f, cover}, Case{0.0f, 0.0f}}) {
        SCOPED_TRACE(c.health);
        Game h = testing::player_on_floor(field, kAreaX - 1, kAreaX - 1, kAreaZ - 1, kAreaZ - 1);
        h.player.position = h.player.prev_position = grassy;
        h.player.health = c.health;
        h.player.crouched = 1;
        testing::run_tick_stage(h, field, "advance_loose_blocks");
        EXPECT_FLOAT_EQ(h.avatar.plant_cover, c.cover);
        EXPECT_EQ(h.avatar.cover_crouched, c.cover > 0.0f ? 1 : 0);
    }
}

// In the hunt's stage before the actions the beasts take their steps toward a living player, and
// stand while the player is dead or in a paired finish.
TEST_F(ActionsMeet, BeastsStepOnlyTowardALivingPlayerOutOfAFinish) {
    struct Case {
        const char* what;
        float health;
        bool finishing;
        bool moves;
    };
    const Case cases[] = {
        {"alive", 1.0f, false, true},
        {"barely alive", 0.05f, false, true},
        {"dead", 0.0f, false, false},
        {"finishing", 1.0f, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        g.player.health = c.health;
        if (c.finishing) g.player.paired_finish = Finish{};
        HostileCreature beast;
        beast.id = 5;
        beast.kind = CreatureKind::Rirarod;
        beast.position = {kAreaX + 0.5f, kAreaY + 1.0f, kAreaZ - 5.5f};
        beast.health = 50;
        beast.engaged = 1;
        g.creatures.hostiles.push_back(beast);
        testing::run_tick_stage(g, w, "hunt_player");
        ASSERT_EQ(g.creatures.hostiles.size(), 1u);
        EXPECT_EQ(g.creatures.hostiles[0].position != beast.position, c.moves);
    }
}

}  // namespace
}  // namespace mf::game
