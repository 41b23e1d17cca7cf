#include "app/play/hud_frame.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "game/game.h"
#include "game/vehicles/boarding.h"
#include "save/map.h"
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

// The gun panel of the firearm in hand: its rounds as the gun stage keeps them (none yet: 0), the
// reload's progress held at 1, and a reload in progress marked once.
TEST(HudView, TheGunPanelShowsItsRoundsAndTheReload) {
    game::Game g;
    g.items.pocket_sets.pockets[0].bar[0] = {uint16_t(142), 1};
    g.items.selected = 0;
    HudView v = build_hud_view(g);
    ASSERT_TRUE(v.gun);
    EXPECT_EQ(v.gun->gun_item, 142);
    EXPECT_EQ(v.gun->rounds, 0);
    EXPECT_EQ(v.gun->reloading, 0);
    g.weapons.gun.rounds[142] = game::GunRounds{.rounds = 5, .mode_index = 0};
    g.weapons.gun.rounds[143] = game::GunRounds{.rounds = 9, .mode_index = 0};
    struct Reload {
        float elapsed, duration, shown;
    };
    for (const Reload r : {Reload{0.5f, 2.0f, 0.25f}, Reload{2.0f, 2.0f, 1.0f}, Reload{3.0f, 2.0f, 1.0f}}) {
        SCOPED_TRACE(r.elapsed);
        g.weapons.gun.reload = game::ReloadState{.elapsed = r.elapsed, .duration = r.duration};
        v = build_hud_view(g);
        ASSERT_TRUE(v.gun);
        EXPECT_EQ(v.gun->rounds, 5);
        EXPECT_EQ(v.gun->reloading, 1);
        EXPECT_FLOAT_EQ(v.gun->reload, r.shown);
    }
}

// The quicksand panel while caught: the sink towards the head-under depth of 1.61, and the pull
// window closing over the 1.35 s a prompt waits; none once free.
TEST(HudView, TheQuicksandPanelSinksToTheHeadAndClosesThePullWindow) {
    struct Case {
        float depth, prompt_time;
        float sink;
        bool head_under;
        float pull_window;
    };
    const Case cases[] = {{0.0f, 0.0f, 0.0f, false, 1.0f},
                          {0.805f, 0.675f, 0.5f, false, 0.5f},
                          {1.6f, 1.35f, 1.6f / 1.61f, false, 0.0f},
                          {1.61f, 2.0f, 1.0f, true, 0.0f},
                          {2.6f, 0.27f, 1.0f, true, 0.8f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.depth << " deep, prompt " << c.prompt_time << " s");
        game::Game g;
        g.avatar.quicksand.state = 0;
        g.avatar.quicksand.depth = c.depth;
        g.avatar.quicksand.prompt_time = c.prompt_time;
        const HudView v = build_hud_view(g);
        ASSERT_TRUE(v.quicksand);
        EXPECT_FLOAT_EQ(v.quicksand->sink, c.sink);
        EXPECT_EQ(v.quicksand->head_under, c.head_under);
        EXPECT_FLOAT_EQ(v.quicksand->pull_window, c.pull_window);
    }
    game::Game free;
    free.avatar.quicksand.state = 2;
    EXPECT_FALSE(build_hud_view(free).quicksand);
}

// The breath bar shows while the head is under or the 10 s of air are not full; an aimed creature
// or prop shows its health bar while it is hurt (aim state 1), full otherwise.
TEST(HudFrame, TheBreathBarAndTheAimedHealth) {
    const world::World world =
        world::World::create(4412, world::ForestGenerator::Models, world::WorldKind::Islands, 1, 1);
    struct Breath {
        uint8_t head_under;
        float breath;
        bool shown;
        float bar;
    };
    for (const Breath b : {Breath{0, 10.0f, false, 1.0f}, Breath{0, 9.99f, true, 0.999f},
                           Breath{1, 10.0f, true, 1.0f}, Breath{1, 0.0f, true, 0.0f}}) {
        SCOPED_TRACE(testing::Message() << int(b.head_under) << " " << b.breath);
        game::Game g;
        g.player.head_under = b.head_under;
        g.avatar.breath = b.breath;
        ui::FrameSnapshot snapshot;
        fill_hud_snapshot(snapshot, g, world);
        EXPECT_EQ(snapshot.hud.breath_shown, b.shown);
        EXPECT_FLOAT_EQ(snapshot.hud.breath, b.bar);
    }
    struct Aim {
        int32_t kind;
        uint32_t state;
        float bar;
        uint32_t target_kind;
        float health;
    };
    for (const Aim a : {Aim{0, 1, 0.4f, 1, 0.4f}, Aim{0, 0, 0.4f, 1, 1.0f}, Aim{1, 1, 0.25f, 1, 0.25f},
                        Aim{1, 2, 0.25f, 1, 1.0f}, Aim{2, 1, 0.4f, 0, 0.0f}}) {
        SCOPED_TRACE(testing::Message() << a.kind << " " << a.state);
        game::Game g;
        g.aim.target_kind = a.kind;
        g.aim.state = a.state;
        g.aim.bar = a.bar;
        g.aim.text = "Sheep";
        ui::FrameSnapshot snapshot;
        fill_hud_snapshot(snapshot, g, world);
        ASSERT_TRUE(snapshot.hud.target);
        EXPECT_EQ(snapshot.hud.target->kind, a.target_kind);
        EXPECT_FLOAT_EQ(snapshot.hud.target->health, a.health);
    }
}

// The hint line: the action prompt first; with nothing to prompt, a gun in hand names its controls.
TEST(HudFrame, TheActionPromptComesBeforeTheGunsControls) {
    const world::World world =
        world::World::create(4413, world::ForestGenerator::Models, world::WorldKind::Islands, 1, 1);
    struct Case {
        const char* what;
        bool gun, prop;
        std::optional<std::string> hint;
    };
    const Case cases[] = {
        {"nothing", false, false, std::nullopt},
        {"a gun", true, false, "Right click to fire · Hold left click to aim · R to reload"},
        {"a prop to pick up", false, true, "Click to pick up"},
        {"both", true, true, "Click to pick up"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        game::Game g;
        g.items.selected = 0;
        if (c.gun) g.items.pocket_sets.pockets[0].bar[0] = {uint16_t(142), 1};
        if (c.prop) g.aim.ground_prop.tag = 1;
        ui::FrameSnapshot snapshot;
        fill_hud_snapshot(snapshot, g, world);
        EXPECT_EQ(snapshot.hud.hint_override, c.hint);
    }
}

// The bar as the HUD draws it: each of the nine slots' item and count, -1 for an empty one.
TEST(HudFrame, TheBarShowsEachSlotsItemAndCount) {
    const world::World world =
        world::World::create(4414, world::ForestGenerator::Models, world::WorldKind::Islands, 1, 1);
    game::Game g;
    game::Pockets& pack = g.items.pocket_sets.pockets[0];
    pack.bar[0] = {game::item::Stone, 5};
    pack.bar[8] = {game::item::Log, 2};
    pack.bag[0] = {game::item::Birch, 3};  // the first cell past the bar
    ui::FrameSnapshot snapshot;
    fill_hud_snapshot(snapshot, g, world);
    for (size_t i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        const std::pair<int16_t, uint16_t> want =
            i == 0   ? std::pair<int16_t, uint16_t>{int16_t(game::item::Stone), 5}
            : i == 8 ? std::pair<int16_t, uint16_t>{int16_t(game::item::Log), 2}
                     : std::pair<int16_t, uint16_t>{-1, 0};
        EXPECT_EQ(snapshot.hud.pack_bar[i], want);
        EXPECT_EQ(snapshot.hud.bar_items[i], want.first < 0 ? game::kEmptyHand : game::Slot(want.first));
    }
    EXPECT_EQ(snapshot.hud.wood, 5);
}

// The waypoint takes the icon and label of the first marker closer than half a block to the
// route; a marker half a block away or more leaves the plain dot and the distance alone.
TEST(HudFrame, TheWaypointTakesTheMarkerOnTheRoute) {
    const world::World world =
        world::World::create(4415, world::ForestGenerator::Models, world::WorldKind::Islands, 1, 1);
    game::Game g;
    g.player.position = {10, 70, 30};
    const ui::Rect screen{0, 0, 1280, 720};
    struct Case {
        const char* what;
        std::vector<save::Marker> markers;
        std::optional<std::string> icon;
    };
    const Case cases[] = {
        {"on the route", {{40, 70, "house", "Home"}}, "house"},
        {"0.49 across", {{40.49f, 70, "house", "Home"}}, "house"},
        {"0.29 and 0.39 across", {{40.29f, 70.39f, "house", "Home"}}, "house"},
        {"exactly half a block", {{40.5f, 70, "house", "Home"}}, std::nullopt},
        {"0.52 along z", {{40, 70.52f, "house", "Home"}}, std::nullopt},
        {"the far one skipped", {{41, 70, "tree", "Oak"}, {40, 69.8f, "house", "Home"}}, "house"},
        {"the first of two near", {{40.2f, 70, "house", "Home"}, {40, 70, "tree", "Oak"}}, "house"},
        {"no markers", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        save::MapState map(4415);
        map.route = std::array<float, 2>{40, 70};
        map.markers = c.markers;
        const std::optional<ui::WaypointView> w = navigation_waypoint_view(g, world, map, screen);
        ASSERT_TRUE(w.has_value());
        EXPECT_EQ(w->icon, c.icon);
        EXPECT_EQ(w->label, c.icon ? "Home" : "");
        EXPECT_FLOAT_EQ(w->distance, 50.0f);  // 30 across and 40 along
    }
    save::MapState none(4415);
    none.markers = {{40, 70, "house", "Home"}};
    EXPECT_FALSE(navigation_waypoint_view(g, world, none, screen).has_value());
}

}  // namespace
}  // namespace mf::app
