// Aiming at a creature that walks across the line of sight: each aim takes the body where it
// stands at that step, with the species' ball for its edge.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "game/actions/aim.h"
#include "game/avatar/avatar.h"
#include "game/creatures/living/creature.h"
#include "game/creatures/species.h"
#include "game/creatures/species_traits.h"
#include "game/game.h"
#include "game/tick_rows.h"
#include "game_test_world.h"
#include "stage_run.h"

namespace mf::game {
namespace {

TEST(CreatureAim, AWalkerCrossingTheSightIsAimedOnlyWhileItsBodyIsOnTheRay) {
    world::World w = testing::make_test_world();
    Game g = testing::player_on_floor(w, testing::kAreaX - 8, testing::kAreaX + 8, testing::kAreaZ - 10,
                                      testing::kAreaZ + 6);
    g.player.yaw = g.player.body_yaw = g.player.pitch = 0.0f;
    g.player.velocity = glm::vec3(0.0f);
    const uint16_t wolf = *builtin_kind_of_key("wolf");
    const SpeciesBody body = species_body(wolf);
    const glm::vec3 eye = view_bob_offset(g.player);
    Creature c = new_creature(3, wolf, {eye.x - 3.0f, eye.y - 0.55f * body.height, eye.z - 3.0f}, 0.0f);
    const float r = std::max(body.radius, 0.5f * body.height) * c.size + 0.08f;
    // It walks +x at 1.5 m/s, 0.1 s a step, from 3 m left of the sight line to 3 m right of it; the
    // look of the actions and the tick's last stage take it alike.
    for (const bool by_the_tick : {false, true}) {
        SCOPED_TRACE(by_the_tick ? "the tick's last stage" : "the actions' look");
        int aimed = 0, first = -1, last = -1;
        for (int step = 0; step <= 40; ++step) {
            c.position.x = eye.x - 3.0f + 0.15f * float(step);
            g.creatures.creatures = {c};
            if (by_the_tick)
                testing::run_tick_stage(g, w, "update_aim");
            else
                update_aim(g, w);
            const bool on = g.aim.target_kind == 0 && g.aim.state == 1;
            const float off = std::fabs(c.position.x - eye.x);
            // Clear of the edge by a centimetre either way, the answer is certain.
            if (off < r - 0.01f) EXPECT_TRUE(on) << "step " << step << ", " << off << " m off the sight";
            if (off > r + 0.01f) EXPECT_FALSE(on) << "step " << step << ", " << off << " m off the sight";
            if (on) {
                ++aimed;
                if (first < 0) first = step;
                last = step;
            }
        }
        // Aimed over one unbroken stretch, centred on the crossing.
        EXPECT_EQ(aimed, last - first + 1);
        EXPECT_NEAR(float(first + last) / 2.0f, 20.0f, 0.5f);
    }
}

}  // namespace
}  // namespace mf::game
