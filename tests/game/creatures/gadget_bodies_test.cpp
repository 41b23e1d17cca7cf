// The creatures' answers to the gadgets, on a small world: how the magnet's force moves a beast in
// its cone.
#include "game/creatures/gadget_bodies.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <glm/vec3.hpp>
#include <optional>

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
    // A Rirarod's centre is 1.012 above its feet: it stands 1.6 from the player's feet at a
    // distance of sqrt(1.6² − 1.012²) ≈ 1.239 across the ground.
    struct Case {
        const char* what;
        float distance;  // across the ground, straight ahead (−z)
        MagnetForce force;
        glm::vec3 nudge;                  // the beast off the line ahead (the player beside it across)
        std::optional<glm::ivec3> block;  // a solid cell, from the cell of the beast's feet
        float stun;                       // before
        float step;                       // along +z, toward the player
        float stun_after;
    };
    constexpr glm::vec3 ahead(0.0f);
    constexpr MagnetForce pull{1.0f, 1.0f};
    constexpr float step = 3.5f / 60.0f;  // a pull of strength 1 a tick
    const Case cases[] = {
        {"far, pulled", 8.0f, pull, ahead, {}, 0.0f, step, 0.15f},
        {"just past 1.6, pulled", 1.28f, pull, ahead, {}, 0.0f, step, 0.15f},
        {"within 1.6, held where it is", 1.2f, pull, ahead, {}, 0.0f, 0.0f, 0.15f},
        {"within 1.6, pushed away", 1.2f, {-1.0f, 14.0f}, ahead, {}, 0.0f, -4.0f * step, 0.15f},
        {"pulled at strength 3", 8.0f, {1.0f, 3.0f}, ahead, {}, 0.0f, 3.0f * step, 0.15f},
        {"a block where the step ends", 8.0f, pull, ahead, glm::ivec3(0), 0.0f, 0.0f, 0.15f},
        // Blocks just past the point the step ends at, half a block up: each lets it step.
        {"a block just beside", 8.0f, pull, {0.44f, 0.0f, 0.0f}, glm::ivec3(1, 0, 0), 0.0f, step, 0.15f},
        {"a block just above", 8.0f, pull, {0.0f, 0.46f, 0.0f}, glm::ivec3(0, 1, 0), 0.0f, step, 0.15f},
        {"a block just ahead", 8.0f, pull, {0.0f, 0.0f, 0.4f}, glm::ivec3(0, 0, 1), 0.0f, step, 0.15f},
        {"a longer stun is kept", 8.0f, pull, ahead, {}, 0.4f, step, 0.4f},
    };
    for (const Case& c : cases) {
        world::World w = testing::make_test_world();
        CreaturesState creatures;
        HostileCreature beast;
        beast.id = 3;
        beast.kind = CreatureKind::Rirarod;
        beast.health = 100;
        beast.stun = c.stun;
        const glm::vec3 feet = me + glm::vec3(c.nudge.x, 0.0f, 0.0f);
        const glm::vec3 eye = feet + glm::vec3(0.0f, 1.6f, 0.0f);
        beast.position = me + glm::vec3(0.0f, 0.0f, -c.distance) + c.nudge;
        creatures.hostiles.push_back(beast);
        if (c.block) {
            const glm::ivec3 at = glm::ivec3(glm::floor(beast.position)) + *c.block;
            testing::fill(w, at.x, at.x, at.y, at.y, at.z, at.z, world::Block::Stone);
        }
        const glm::vec3 aim = glm::normalize(beast_centre(beast) - eye);
        magnet_moves_bodies(creatures, w, c.force, eye, aim, feet);
        const HostileCreature& b = creatures.hostiles[0];
        EXPECT_NEAR(b.position.z - beast.position.z, c.step, 5e-4f) << c.what;
        EXPECT_EQ(b.position.x, beast.position.x) << c.what;
        EXPECT_EQ(b.position.y, beast.position.y) << c.what;
        EXPECT_FLOAT_EQ(b.stun, c.stun_after) << c.what;
    }
}

}  // namespace
}  // namespace mf::game
