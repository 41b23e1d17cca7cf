#include "app/hud_frame.h"

#include <gtest/gtest.h>

#include "game/game.h"
#include "game/vehicles/boarding.h"
#include "world/seeds/world_kind.h"
#include "world/stream/world.h"

namespace mf::app {
namespace {

// What the status line shows of the player's ride, fall and hotbar comes from the game it is
// filled from.
TEST(HudFrame, ShowsTheBoatRowedTheFallAndTheSelectedSlot) {
    const world::World world =
        world::World::create(4411, world::ForestGenerator::Models, world::WorldKind::Islands, 1, 1);
    struct Case {
        const char* what;
        void (*set)(game::Game&);
        bool rowing;
        bool at_controls;
        bool dead;
        uint32_t selected;
    };
    const Case cases[] = {
        {"on foot", [](game::Game&) {}, false, false, false, 0},
        {"rowing", [](game::Game& g) { g.ships.riding_boat = 0; }, true, false, false, 0},
        {"driving a car",
         [](game::Game& g) {
             g.vehicles.vehicle_seat = std::pair<uint32_t, uint32_t>{0, 0};
         },
         false, true, false, 0},
        {"a passenger",
         [](game::Game& g) {
             g.vehicles.vehicle_seat = std::pair<uint32_t, uint32_t>{0, 2};
         },
         false, true, false, 0},
        {"climbing into a car", [](game::Game& g) { g.vehicles.boarding.stage = game::BoardingStage::GetIn; },
         false, true, false, 0},
        {"piloting a craft", [](game::Game& g) { g.spacecraft.craft_piloted = 0; }, false, true, false, 0},
        {"at a rocket's helm", [](game::Game& g) { g.spacecraft.rocket = 0; }, false, true, false, 0},
        {"at a ship's helm",
         [](game::Game& g) {
             g.ships.helm = 0;
             g.ships.at_helm = 1;
         },
         false, false, false, 0},
        {"fallen", [](game::Game& g) { g.avatar.fallen = game::PlayerFall{}; }, false, false, true, 0},
        // A selection past the bar shows its last slot.
        {"slot 12", [](game::Game& g) { g.items.selected = 12; }, false, false, false, 8},
    };
    for (const Case& c : cases) {
        game::Game g;
        // The aim keeps running in every seat, so the aimed block's label and the crosshair stay.
        g.aim.target_kind = 2;
        g.aim.text = "Grass";
        c.set(g);
        ui::FrameSnapshot snapshot;
        fill_hud_snapshot(snapshot, g, world);
        ASSERT_TRUE(snapshot.hud.target.has_value()) << c.what;
        EXPECT_EQ(snapshot.hud.target->name, "Grass") << c.what;
        EXPECT_NE(snapshot.hud.crosshair, 2) << c.what;
        EXPECT_EQ(snapshot.hud.rowing, c.rowing) << c.what;
        EXPECT_EQ(snapshot.hud.at_controls, c.at_controls) << c.what;
        EXPECT_EQ(snapshot.dead, c.dead) << c.what;
        EXPECT_EQ(snapshot.since_death.has_value(), c.dead) << c.what;
        EXPECT_EQ(snapshot.hud.selected, c.selected) << c.what;
    }
}

// The view copies the pack and totals it, holds the reserve's totals at 65535, pads the gain
// stamps, and decides the fall, the gun and the tutorial panel.
TEST(HudView, TotalsTheFallAndThePanels) {
    game::Game g;
    game::Pockets& pack = g.items.pocket_sets.pockets[0];
    pack.bar[0] = {game::item::Stone, 5};
    pack.bag[3] = {game::item::Stone, 7};
    pack.bag[4] = {game::item::Log, 2};
    pack.bag[5] = {game::item::Birch, 3};
    g.items.pocket_sets.reserve = {
        {game::item::Planks, 60000}, {game::item::Planks, 9000}, {game::item::Log, 4}};
    g.items.gain_stamps = {7, 8};
    g.items.selected = 0;
    HudView v = build_hud_view(g);
    EXPECT_EQ(v.bar_items[0], game::item::Stone);
    EXPECT_EQ(v.bar_items[1], game::kEmptyHand);
    EXPECT_EQ(v.pack_totals[game::item::Stone], 12);
    EXPECT_EQ(v.reserve_totals[game::item::Planks], 65535);
    EXPECT_EQ(v.reserve_totals[game::item::Log], 4);
    EXPECT_EQ(v.wood, 5);  // the pack's logs and birch, not the reserve
    EXPECT_EQ(v.gain_stamps[1], 8u);
    EXPECT_EQ(v.gain_stamps[2], 0u);
    EXPECT_FALSE(v.fallen);
    EXPECT_FLOAT_EQ(v.fall_progress, 1.0f);
    EXPECT_FALSE(v.death_text);
    EXPECT_FALSE(v.gun);
    EXPECT_FALSE(v.tutorial);

    // A fall half-way through its 1.58 s names its cause.
    g.avatar.fallen = game::PlayerFall{};
    g.avatar.fallen->time = 0.79f;
    g.avatar.fallen->cause.kind = game::FallCause::Quicksand;
    v = build_hud_view(g);
    EXPECT_TRUE(v.fallen);
    EXPECT_FLOAT_EQ(v.fall_progress, 0.5f);
    ASSERT_TRUE(v.death_text);
    EXPECT_FALSE(v.death_text->empty());

    // A gun in hand shows its panel, but not once health is gone; an open axe help is copied.
    g.avatar.fallen.reset();
    pack.bar[0] = {uint16_t(142), 1};
    g.items.axe_help = game::AxeHelp{};
    v = build_hud_view(g);
    EXPECT_TRUE(v.gun);
    EXPECT_TRUE(v.tutorial);
    g.player.health = 0.0f;
    EXPECT_FALSE(build_hud_view(g).gun);
}

}  // namespace
}  // namespace mf::app
