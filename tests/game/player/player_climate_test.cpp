#include "game/surroundings/player_climate.h"

#include <gtest/gtest.h>

#include "game/core/sight/world_probes.h"
#include "game/game.h"
#include "game/items/pack.h"
#include "game/new_game.h"
#include "game/shell.h"
#include "sky/planets.h"
#include "world/seeds/world_kind.h"

namespace mf::game {
namespace {

TEST(PlayerClimate, TemperatureAndAirFollowHeightTimeAndPlace) {
    using world::WorldKind;
    struct Case {
        WorldKind kind;
        glm::vec3 at;
        uint16_t minute;
        float temperature, hazard;
        bool space_like;
        uint16_t air_kind = 0;  // 0 breathable, 1 thin, 2 toxic, 3 vacuum
    };
    const WorldKind cindra = world::planet_world_kind(4), nereon = world::planet_world_kind(7);
    const Case cases[] = {
        {WorldKind::Islands, {0, 0, 0}, 720, 15.0f, 0.0f, false},
        {WorldKind::Islands, {0, 11000, 0}, 1300, -150.0f, 1.0f, false},
        {WorldKind::Islands, {0, 11000, 0}, 600, 60.0f, 1.0f, false},
        {WorldKind::Islands, {0, 850, 0}, 720, 15.0f - 6.5f * 0.85f, 0.5f, false},
        // Halfway up the blend from 1000 m to 2500 m the far value has half its say.
        {WorldKind::Biomes, {0, 1750, 0}, 720, 0.5f * (15.0f - 6.5f * 1.75f) + 0.5f * 60.0f, 1.0f, false},
        {cindra, {0, 64, 0}, 720, 160.0f, 0.4f, false, uint16_t(sky::PLANETS[4].air)},
        {cindra, {0, 5000, 0}, 100, 160.0f, 0.4f, false, uint16_t(sky::PLANETS[4].air)},
        {nereon, {0, 64, 0}, 720, -200.0f, 1.0f, true, uint16_t(sky::PLANETS[7].air)},
        {WorldKind::Moon, {0, 64, 0}, 100, -150.0f, 1.0f, true},
        // Near the Moon of the home sky the air is taken at its height, the heat at the extreme.
        {WorldKind::Islands, {2600, 6000, -3400}, 720, 60.0f, 1.0f, true},
    };
    for (const Case& c : cases) {
        Game g;
        g.player.position = c.at;
        g.clock_minutes = c.minute;
        const PlayerReadout r = update_player_climate(g, c.kind);
        SCOPED_TRACE(::testing::Message() << "y " << c.at.y << " minute " << c.minute);
        EXPECT_NEAR(r.temperature, c.temperature, 1e-3f);
        EXPECT_NEAR(r.air_hazard, c.hazard, 1e-5f);
        EXPECT_EQ(r.space_like, c.space_like);
        EXPECT_EQ(r.count, c.air_kind);
        EXPECT_EQ(r.show, c.space_like || c.kind != WorldKind::Islands && c.kind != WorldKind::Biomes ||
                              c.at.y > 350.0f);
    }
}

TEST(PlayerClimate, AltitudeIsMeasuredFromTheGroundReference) {
    Game g;
    g.player.position = {10, 120, 10};
    g.player.velocity = {3, -4, 0};
    PlayerReadout r = update_player_climate(g, world::WorldKind::Islands);
    EXPECT_FLOAT_EQ(r.altitude, 117.0f);
    EXPECT_FLOAT_EQ(r.speed, 5.0f);
    EXPECT_FLOAT_EQ(r.vertical_speed, -4.0f);
    EXPECT_GT(r.above_moon, 0.0f);
    EXPECT_FALSE(r.show);

    // Over the Moon of the home sky: from its surface under the player, and the height above it.
    g.player.position = {2600, 7100, -3400};
    r = update_player_climate(g, world::WorldKind::Islands);
    const auto surface = space_cell_at(g.player.position);
    EXPECT_FLOAT_EQ(r.altitude, 7100.0f - surface.value_or(3.0f));
    EXPECT_NEAR(r.above_moon, 1100.0f - 1040.8f, 1e-2f);
    // On the Moon itself the home sky's Moon is not measured.
    r = update_player_climate(g, world::WorldKind::Moon);
    EXPECT_FLOAT_EQ(r.altitude, 7097.0f);
    EXPECT_EQ(r.above_moon, 0.0f);
}

TEST(PlayerClimate, PilotingReadsTheRocketAndTheCoalInThePack) {
    Game g;
    g.spacecraft.rockets.resize(1);
    g.spacecraft.rockets[0].fuel = 0.6f;
    g.spacecraft.rockets[0].tilt = {0.0f, 0.5f};
    g.spacecraft.rockets[0].thrust = 0.75f;
    g.spacecraft.rockets[0].flame = 0.25f;
    g.spacecraft.rocket = 0;
    add_to_pack(g.items.pocket_sets.pockets[0], item::CoalOre, 5);
    add_to_pack(g.items.pocket_sets.pockets[0], item::Charcoal, 7);
    PlayerReadout r = update_player_climate(g, world::WorldKind::Islands);
    EXPECT_TRUE(r.piloting);
    EXPECT_TRUE(r.show);
    EXPECT_FLOAT_EQ(r.rocket_fuel, 0.6f);
    EXPECT_NEAR(r.tilt, 28.64789f, 1e-3f);
    EXPECT_EQ(r.count, 12);
    EXPECT_EQ(r.vessel_values, (std::array<float, 3>{0.75f, 0.0f, 0.25f}));
    // A helm index past the list reads no fuel; Dreamer mode pilots nothing.
    g.spacecraft.rocket = 3;
    r = update_player_climate(g, world::WorldKind::Islands);
    EXPECT_TRUE(r.piloting);
    EXPECT_EQ(r.rocket_fuel, 0.0f);
    g.player.mode = GameMode::Dreamer;
    EXPECT_FALSE(update_player_climate(g, world::WorldKind::Islands).piloting);
}

TEST(StarterKit, EachRowGoesInWholeOrNotAtAll) {
    Game g;
    give_starter_kit(g);
    const Pockets& pack = g.items.pocket_sets.pockets[0];
    const std::pair<Slot, uint16_t> kit[] = {{item::Sword, 1},  {item::Planks, 32}, {item::Log, 16},
                                             {item::Stone, 24}, {item::Lantern, 6}, {item::Berries, 16},
                                             {item::Ladder, 8}};
    for (const auto& [it, n] : kit)
        EXPECT_EQ(pack_count(pack, it), n) << slot_name(it);
    EXPECT_EQ(pack.at(0).item, item::Sword);

    // A pack with one free slot takes the sword only; the Dreamer pack is the one of its mode.
    Game full;
    full.player.mode = GameMode::Dreamer;
    Pockets& dreamer = full.items.pocket_sets.pockets[1];
    for (size_t i = 1; i < 36; ++i)
        dreamer.at(i) = {item::Soil, 64};
    give_starter_kit(full);
    EXPECT_EQ(pack_count(dreamer, item::Sword), 1);
    EXPECT_EQ(pack_count(dreamer, item::Planks), 0);
    EXPECT_EQ(pack_count(dreamer, item::Ladder), 0);
    EXPECT_EQ(pack_count(full.items.pocket_sets.pockets[0], item::Sword), 0);
}

}  // namespace
}  // namespace mf::game
