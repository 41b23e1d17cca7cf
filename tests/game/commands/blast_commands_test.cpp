// The look ray the ram and blast commands aim with.
#include "game/commands/blast_commands.h"

#include <gtest/gtest.h>

#include <cmath>
#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <limits>
#include <optional>

#include "base/num.h"
#include "game/core/player.h"
#include "game/destruction/destruction_state.h"
#include "test_world.h"

namespace mf::game {
namespace {

using testing::kAreaX, testing::kAreaY, testing::kAreaZ;

// The ray samples every 0.1 from the eye, 599 times: its reach is 59.9. It stops in the first
// solid cell it enters; entering through a face, the normal is that face's, and across an edge
// or a corner it is the ray's own direction reversed. A view with no direction looks along −z.
TEST(LookRay, ReachFaceAndEdgeNormals) {
    world::World w = testing::make_test_world();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        glm::ivec3 wall;  // one solid cell, relative to (kAreaX, kAreaY, kAreaZ)
        glm::vec3 eye;    // relative too
        float yaw, pitch;
        bool hit;
        glm::vec3 normal;
    };
    const float diagonal = 0.70710678f;
    const Case cases[] = {
        // Along +x from x + 0.15: the 598th sample lies at 59.95, the 599th at 60.05.
        {"the last sample enters the wall",
         {60, 0, 0},
         {0.15f, 0.5f, 0.5f},
         base::kHalfPi,
         0.0f,
         true,
         {-1, 0, 0}},
        {"a wall one cell further", {61, 0, 0}, {0.15f, 0.5f, 0.5f}, base::kHalfPi, 0.0f, false, {}},
        {"a near wall", {3, 0, 0}, {0.15f, 0.5f, 0.5f}, base::kHalfPi, 0.0f, true, {-1, 0, 0}},
        {"down onto a floor", {0, -2, 0}, {0.5f, 0.5f, 0.5f}, 0.0f, -base::kHalfPi, true, {0, 1, 0}},
        // Corner to corner across the cell's diagonal: x and z cross together.
        {"across an edge",
         {1, 0, 1},
         {0.5f, 0.5f, 0.5f},
         3.0f * base::kPi / 4.0f,
         0.0f,
         true,
         {-diagonal, 0.0f, -diagonal}},
        {"no direction", {0, 0, -3}, {0.5f, 0.5f, 0.5f}, nan, 0.0f, true, {0, 0, 1}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const glm::ivec3 cell = glm::ivec3(kAreaX, kAreaY, kAreaZ) + k.wall;
        world::put_block(w, {cell.x, cell.y, cell.z}, world::Block::Stone, 0);
        Player p;
        p.yaw = k.yaw;
        p.pitch = k.pitch;
        const glm::vec3 eye = glm::vec3(kAreaX, kAreaY, kAreaZ) + k.eye;
        const std::optional<LookHit> hit = look_ray_hit(p, eye, w);
        world::put_block(w, {cell.x, cell.y, cell.z}, world::Block::Air, 0);
        ASSERT_EQ(hit.has_value(), k.hit);
        if (!k.hit) continue;
        EXPECT_NEAR(hit->normal.x, k.normal.x, 1e-5f);
        EXPECT_NEAR(hit->normal.y, k.normal.y, 1e-5f);
        EXPECT_NEAR(hit->normal.z, k.normal.z, 1e-5f);
        EXPECT_EQ(glm::ivec3(glm::floor(hit->point)), cell);
        // The point is a sample of the ray: on its line from the eye, a whole number of steps out.
        const glm::vec3 along = hit->point - eye;
        const float steps = glm::length(along) / 0.1f;
        EXPECT_NEAR(steps, std::round(steps), 1e-2f);
        if (std::isnan(k.yaw)) {
            EXPECT_EQ(hit->point.x, eye.x);
            EXPECT_EQ(hit->point.y, eye.y);
        }
    }
}

// The speed a ram keeps: none once half or more of the cells one block behind the struck face
// held; otherwise (1 − that share) × √(2 (K − spent) / m), never above the ram's own speed. A
// ram is ∛(m / 1500) × 1.1 wide: struck at the middle of a face, one of 1500 kg (1.1 wide) or
// 822 kg (0.9) reaches four cells one deep, the struck one, its two side neighbours and the one
// above (the one below lies deeper than 0.7 × width under the blow). Speeds under 0.5 m/s count
// as 0.5: the heaviest ram, 200 t, then carries 25 kJ, short of the 30 kJ that break dirt.
TEST(RamCommand, TheSpeedLeftFollowsTheShareOfCellsThatHeld) {
    using world::Block;
    struct Case {
        const char* what;
        Block struck, left, right, above;
        float mass, speed;
        const char* blocks;
        const char* after;  // none: not checked
    };
    const Block H = Block::HellBedrock, A = Block::Air, D = Block::Dirt;
    const Case cases[] = {
        {"all four held", H, H, H, H, 1500.0f, 20.0f, "0", "0.0"},
        {"three of four held", H, H, H, A, 1500.0f, 20.0f, "0", "0.0"},
        {"exactly half held", H, H, A, A, 1500.0f, 20.0f, "0", "0.0"},
        {"a quarter held: 0.75 of 20 m/s", H, A, A, A, 1500.0f, 20.0f, "0", "15.0"},
        {"0.9 wide, a quarter held", H, A, A, A, 822.0f, 20.0f, "0", "15.0"},
        // K = 300,000 J less 30,000 for the dirt: √(2 · 270,000 / 1500) = 18.97.
        {"none held, the dirt's toughness spent", D, A, A, A, 1500.0f, 20.0f, "1", "19.0"},
        {"200 t crawling: 25 kJ", D, A, A, A, 200000.0f, 0.1f, "0", nullptr},
        {"200 t at 0.6 m/s: 36 kJ", D, A, A, A, 200000.0f, 0.6f, "1", nullptr},
    };
    world::World w = testing::make_test_world();
    const int32_t x = kAreaX, y = kAreaY + 3, z = kAreaZ - 6;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        testing::fill(w, x - 7, x + 7, y - 7, y + 7, z - 12, z + 4, Block::Air);
        world::put_block(w, {x, y, z}, k.struck, 0);
        world::put_block(w, {x - 1, y, z}, k.left, 0);
        world::put_block(w, {x + 1, y, z}, k.right, 0);
        world::put_block(w, {x, y + 1, z}, k.above, 0);
        Player p;
        p.mode = GameMode::Dreamer;
        p.yaw = 0.0f;  // along −z, at the middle of the struck cell's face
        p.pitch = 0.0f;
        DestructionState state;
        const BlastCommand c =
            ram_command(state, p, {float(x) + 0.5f, float(y) + 0.5f, float(z) + 3.05f}, w, k.mass, k.speed);
        ASSERT_EQ(c.answer.key, "chat.destruction.ram");
        ASSERT_EQ(c.answer.args.size(), 4u);
        EXPECT_EQ(c.answer.args[2].second, k.blocks);
        if (k.after) {
            EXPECT_EQ(c.answer.args[3].second, k.after);
        }
    }
}

}  // namespace
}  // namespace mf::game
