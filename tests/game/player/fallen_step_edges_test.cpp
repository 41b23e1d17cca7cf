// The fallen body's tick at its edges: the ground probes along and across the body, and a death
// in the vacuum of the outer bodies with its gasp.
#include <gtest/gtest.h>

#include <string_view>

#include "game/avatar/avatar_state.h"
#include "game/avatar/fall/fallen.h"
#include "game/game.h"
#include "game/new_game.h"
#include "game_test_world.h"
#include "stage_run.h"
#include "world/seeds/world_kind.h"

namespace mf::game {
namespace {

using testing::fill;
using testing::kAreaX;
using testing::kAreaY;
using testing::kAreaZ;
using testing::make_test_world;

// The probes lie 0.25 behind the feet, 0.55 and 1.45 ahead, and 0.9 ahead 0.4 to either side
// (ahead: the way the body falls, behind it for a backward fall). The floor is flat at kAreaY but
// for the row of cells north (−z) of the feet's row, a block higher: each probe that reaches that
// row reads 1, the others 0.
TEST(FallenStepEdges, TheGroundProbesLieAlongAndAcrossTheFallingBody) {
    world::World w = make_test_world(7331);
    fill(w, kAreaX - 6, kAreaX + 6, kAreaY - 1, kAreaY - 1, kAreaZ - 6, kAreaZ + 6, world::Block::Stone);
    fill(w, kAreaX - 6, kAreaX + 6, kAreaY, kAreaY, kAreaZ - 1, kAreaZ - 1, world::Block::Stone);
    const Game fresh = new_game(w, false);
    struct Case {
        const char* what;
        float z;  // of the feet, over kAreaZ
        bool forward;
        float heading;
        std::array<float, 5> ground;
    };
    const Case cases[] = {
        // Ahead is −z: 1.45 ahead reaches the high row (−0.5 over kAreaZ), 0.9 ahead does not (0.05).
        {"forward", 0.95f, true, 0.0f, {0, 0, 1, 0, 0}},
        // Nudged 0.1 north, the side probes 0.9 ahead reach the high row as well (−0.05).
        {"forward, nearer", 0.85f, true, 0.0f, {0, 0, 1, 1, 1}},
        // Falling backward the probes turn round: 0.25 behind the feet lies north.
        {"backward", 0.2f, false, 0.0f, {1, 0, 0, 0, 0}},
        {"backward, off the row", 0.3f, false, 0.0f, {0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        Game g = fresh;
        g.player.position = {kAreaX + 0.5f, static_cast<float>(kAreaY), kAreaZ + c.z};
        g.player.velocity = glm::vec3(0.0f);
        g.player.grounded = 1;
        g.player.health = 0.0f;
        PlayerFall f;
        f.forward = c.forward;
        f.heading = c.heading;
        f.time = 0.5f;
        g.avatar.fallen = f;
        fallen_body_step(g.player, g.avatar, g.events, g.effects, g.clock, w);
        ASSERT_TRUE(g.avatar.fallen) << c.what;
        for (size_t i = 0; i < 5; ++i)
            EXPECT_FLOAT_EQ(g.avatar.fallen->ground[i], c.ground[i]) << c.what << ", probe " << i;
    }
}

// The outer bodies from The Belt on (planet 5) are open space: a Normal player dies of the vacuum
// there with the gasp at the eye (volume 0.85, pitch 1); on the rocky planets up to Cindra (4) the
// player lives.
TEST(FallenStepEdges, TheOuterBodiesFromTheBeltOnAreOpenSpace) {
    struct Case {
        uint8_t planet;
        bool dies;
    };
    const Case cases[] = {{4, false}, {5, true}, {6, true}};
    for (const Case& c : cases) {
        world::World w = world::World::create(7332 + c.planet, world::ForestGenerator::Models,
                                              world::planet_world_kind(c.planet), 1, 1);
        Game g = new_game(w, false);
        g.player.mode = GameMode::Normal;
        g.player.position = {10.5f, 80.0f, 10.5f};
        g.player.velocity = glm::vec3(0.0f);
        g.events.sounds.clear();
        testing::run_tick_stage(g, w, "advance_orbit");
        ASSERT_EQ(g.avatar.fallen.has_value(), c.dies) << int(c.planet);
        if (!c.dies) continue;
        EXPECT_EQ(g.avatar.fallen->cause, FallCause::Moon) << int(c.planet);
        const SoundCue* gasp = nullptr;
        for (const SoundCue& s : g.events.sounds)
            if (s.name == "space_gasp") gasp = &s;
        ASSERT_NE(gasp, nullptr) << int(c.planet);
        EXPECT_FLOAT_EQ(gasp->volume, 0.85f);
        EXPECT_FLOAT_EQ(gasp->pitch, 1.0f);
    }
}

}  // namespace
}  // namespace mf::game
