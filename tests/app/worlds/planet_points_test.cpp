#include "app/worlds/planet_points.h"

#include <gtest/gtest.h>

#include <cmath>
#include <glm/geometric.hpp>

#include "base/num.h"
#include "sky/planets.h"
#include "world/planets/planets.h"
#include "world/seeds/world_kind.h"
#include "world/stream/world.h"

namespace mf::app {
namespace {

glm::vec3 centre_of(uint8_t kind) {
    const auto& c = sky::PLANETS[kind].center;
    return {c[0], c[1], c[2]};
}

world::World planet_world(uint8_t kind) {
    return world::World::create(7700 + kind, world::ForestGenerator::Models, world::planet_world_kind(kind),
                                1, 1);
}

// The landing 24 m over the cell the planet's own arrival search picks near column (x, z).
glm::vec3 landing_over(uint8_t kind, uint64_t seed, int32_t x, int32_t z) {
    const world::BlockPos c = world::planet_arrival_point(kind, seed, x, z);
    return {float(c.x) + 0.5f, float(c.y) + 24.0f, float(c.z) + 0.5f};
}

TEST(PlanetPoints, LandingColumns) {
    struct Case {
        uint8_t kind;
        glm::vec3 offset;  // from the planet's centre (the Belt: the point itself)
        int32_t x, z;      // the column asked of the arrival search
    };
    const float cindra = sky::PLANETS[4].radius;
    const float verdance = sky::PLANETS[0].radius;
    const Case cases[] = {
        {0, {0.0f, 3000.0f, 0.0f}, 0, 0},  // straight over the centre: the origin
        // Over the rim a quarter of the side away: (6288 / 2π) · π/2.
        {4, {cindra, 0.0f, 0.0f}, 1572, 0},
        {4, {0.0f, 500.0f, -cindra}, 0, -1572},
        // Farther out counts as the rim.
        {4, {5.0f * cindra, 9000.0f, 0.0f}, 1572, 0},
        // Half way out: asin(0.5) of the globe radius, 8784 / 2π · π/6.
        {0, {0.5f * verdance, 0.0f, 0.0f}, 732, 0},
        {5, {1000.0f, 12000.0f, 2000.0f}, 500, 1000},  // the Belt's world at half scale
    };
    for (const Case& c : cases) {
        const world::World w = planet_world(c.kind);
        const glm::vec3 space = c.kind == sky::kBelt ? c.offset : centre_of(c.kind) + c.offset;
        const Landing l = planet_landing_point(c.kind, w, space);
        EXPECT_EQ(l.arrival, landing_over(c.kind, w.seed(), c.x, c.z)) << "case " << (&c - cases);
        EXPECT_EQ(l.drop, 24.0f);
    }
}

TEST(PlanetPoints, LeavingPoints) {
    struct Case {
        uint8_t kind;
        glm::vec3 position;
        bool below;
        glm::vec3 expected;
    };
    const glm::vec3 verdance = centre_of(0);
    const float lift = sky::PLANETS[0].radius + 280.0f;
    // A disc point 0.9 from the pole is pulled in to 0.8 before the lift.
    const float far_out = std::asin(0.9f) * (8784.0f / base::kTwoPi);
    const Case cases[] = {
        {5, {0.0f, 3.0f, 0.0f}, false, {7300.0f, 12590.0f, 0.0f}},
        {5, {0.0f, 3.0f, 0.0f}, true, {7300.0f, 11410.0f, 0.0f}},
        {5, {5000.0f, 0.0f, 0.0f}, false, {10000.0f, 12590.0f, 0.0f}},
        {5, {0.0f, 0.0f, -9000.0f}, false, {0.0f, 12590.0f, -11200.0f}},
        {0, {0.0f, 70.0f, 0.0f}, false, verdance + glm::vec3(0.0f, lift, 0.0f)},
        {0, {0.0f, 70.0f, 0.0f}, true, verdance - glm::vec3(0.0f, lift, 0.0f)},
        {0, {far_out, 70.0f, 0.0f}, false, verdance + lift * glm::vec3(0.8f, 0.6f, 0.0f)},
        {0, {0.0f, 70.0f, far_out}, true, verdance + lift * glm::vec3(0.0f, -0.6f, 0.8f)},
    };
    for (const Case& c : cases) {
        const glm::vec3 p = planet_leaving_point(c.kind, c.position, c.below);
        EXPECT_NEAR(glm::distance(p, c.expected), 0.0f, 0.05f) << "case " << (&c - cases);
    }
}

// Landing from a point over a planet and leaving from where the landing put the player comes out
// over the same place of the sphere.
TEST(PlanetPoints, LandingThenLeavingComesOutOverThePlace) {
    for (const uint8_t kind : {uint8_t(0), uint8_t(2), uint8_t(4)}) {
        const world::World w = planet_world(kind);
        const glm::vec3 c = centre_of(kind);
        const float r = sky::PLANETS[kind].radius;
        for (const glm::vec2 d : {glm::vec2(0.3f, -0.2f), glm::vec2(-0.5f, 0.4f), glm::vec2(0.0f, 0.7f)}) {
            const Landing l = planet_landing_point(kind, w, c + glm::vec3(d.x * r, 2.0f * r, d.y * r));
            const glm::vec3 out = planet_leaving_point(kind, l.arrival, false);
            const glm::vec3 up = glm::normalize(out - c);
            const glm::vec3 over(d.x, std::sqrt(1.0f - glm::dot(d, d)), d.y);
            // The arrival search may move the spot by some tens of blocks.
            EXPECT_NEAR(glm::distance(up, over), 0.0f, 0.08f) << int(kind) << " " << d.x << " " << d.y;
            EXPECT_NEAR(glm::distance(out, c), r + 280.0f, 0.05f);
        }
    }
}

}  // namespace
}  // namespace mf::app
