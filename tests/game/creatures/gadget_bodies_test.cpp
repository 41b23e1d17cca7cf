// The creatures' answers to the gadgets, on a small world: how the magnet's force moves a beast in
// its cone.
#include "game/creatures/gadget_bodies.h"

#include <gtest/gtest.h>

#include <cmath>
#include <glm/geometric.hpp>

#include "game/creatures/beasts/hostile.h"
#include "game/creatures/creatures_state.h"
#include "test_world.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

// A beast in the cone steps toward the player's feet (3.5 × strength / 60, strength at most 4)
// only while its centre stands farther than 1.6 from them, away from them on a push however near,
// never into a block half a block up where the step ends; each is stunned for 0.15 s at least.
TEST(GadgetBodies, TheMagnetStepsABeastAsFarAndAsFreeAsItStands) {
    const glm::vec3 me(testing::kAreaX + 0.5f, testing::kAreaY, testing::kAreaZ + 0.5f);
    const glm::vec3 eye = me + glm::vec3(0.0f, 1.6f, 0.0f);
    // A Rirarod's centre is 1.012 above its feet: it stands 1.6 from the player's feet at a
    // distance of sqrt(1.6² − 1.012²) ≈ 1.239 across the ground.
    struct Case {
        const char* what;
        float distance;  // across the ground, straight ahead (−z)
        MagnetForce force;
        bool walled;  // a block where the step ends, half a block up
        float stun;   // before
        float step;   // along +z, toward the player
        float stun_after;
    };
    const Case cases[] = {
        {"far, pulled", 8.0f, {1.0f, 1.0f}, false, 0.0f, 3.5f / 60.0f, 0.15f},
        {"just past 1.6, pulled", 1.28f, {1.0f, 1.0f}, false, 0.0f, 3.5f / 60.0f, 0.15f},
        {"within 1.6, held where it is", 1.2f, {1.0f, 1.0f}, false, 0.0f, 0.0f, 0.15f},
        {"within 1.6, pushed away", 1.2f, {-1.0f, 14.0f}, false, 0.0f, -3.5f * 4.0f / 60.0f, 0.15f},
        {"pulled at strength 3", 8.0f, {1.0f, 3.0f}, false, 0.0f, 3.5f * 3.0f / 60.0f, 0.15f},
        {"a wall where the step ends", 8.0f, {1.0f, 1.0f}, true, 0.0f, 0.0f, 0.15f},
        {"a longer stun is kept", 8.0f, {1.0f, 1.0f}, false, 0.4f, 3.5f / 60.0f, 0.4f},
    };
    for (const Case& c : cases) {
        world::World w = testing::make_test_world();
        CreaturesState creatures;
        HostileCreature beast;
        beast.id = 3;
        beast.kind = CreatureKind::Rirarod;
        beast.health = 100;
        beast.stun = c.stun;
        beast.position = me + glm::vec3(0.0f, 0.0f, -c.distance);
        creatures.hostiles.push_back(beast);
        if (c.walled) {
            const glm::vec3 to = beast.position + glm::vec3(0.0f, 0.5f, 3.5f / 60.0f);
            const int32_t x = static_cast<int32_t>(std::floor(to.x)),
                          y = static_cast<int32_t>(std::floor(to.y)),
                          z = static_cast<int32_t>(std::floor(to.z));
            testing::fill(w, x, x, y, y, z, z, world::Block::Stone);
        }
        const glm::vec3 aim = glm::normalize(beast_centre(beast) - eye);
        magnet_moves_bodies(creatures, w, c.force, eye, aim, me);
        const HostileCreature& b = creatures.hostiles[0];
        EXPECT_NEAR(b.position.z - beast.position.z, c.step, 5e-4f) << c.what;
        EXPECT_EQ(b.position.x, beast.position.x) << c.what;
        EXPECT_EQ(b.position.y, beast.position.y) << c.what;
        EXPECT_FLOAT_EQ(b.stun, c.stun_after) << c.what;
    }
}

}  // namespace
}  // namespace mf::game
