#include "sky/orbit_band.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "world/core/block.h"

namespace mf::sky {
namespace {

float length(const glm::vec3& v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

TEST(OrbitBand, RocksLieInTheRing) {
    EXPECT_EQ(orbit_band_density(6999.0f), 0.0f);
    EXPECT_EQ(orbit_band_density(11501.0f), 0.0f);
    EXPECT_FLOAT_EQ(orbit_band_density(9250.0f), 1.0f);
    // Large rocks only in cells whose centre is inside the ring, within their cell and the band.
    size_t large = 0;
    for (int32_t cx = -12; cx < 12; ++cx)
        for (int32_t cz = -12; cz < 12; ++cz) {
            const float x = (float(cx) + 0.5f) * 1200.0f, z = (float(cz) + 0.5f) * 1200.0f;
            const float e = std::sqrt(x * x + z * z);
            const auto r = orbit_rock({cx, kLargeRockSlot, cz});
            if (e < 7000.0f || e > 11500.0f) {
                EXPECT_FALSE(r) << cx << "," << cz;
                continue;
            }
            if (!r) continue;
            ++large;
            EXPECT_GE(r->radius, 90.0f);
            EXPECT_LE(r->radius, 300.0f);
            EXPECT_LE(std::abs(r->center.x - x), 600.0f - r->radius + 0.01f);
            EXPECT_LE(std::abs(r->center.y - 12000.0f), std::max(450.0f - r->radius, 0.0f) + 0.01f);
        }
    EXPECT_GT(large, 10u);
    // Small rocks sit in six layers, 11625 for slot 0 up to 12375 for slot 5.
    bool seen[6] = {};
    for (int32_t cx = 50; cx < 90; ++cx)
        for (int32_t s = 0; s < 6; ++s)
            if (const auto r = orbit_rock({cx, s, 0})) {
                EXPECT_FLOAT_EQ(r->center.y, 11625.0f + 150.0f * float(s));
                EXPECT_GE(r->radius, 3.0f);
                EXPECT_LE(r->radius, 80.0f);
                seen[s] = true;
            }
    for (bool s : seen)
        EXPECT_TRUE(s);
}

TEST(OrbitBand, WearShrinksAndSpendsRocks) {
    replace_orbit_wear({});
    // Find a small rock under 25 and a large one.
    std::optional<OrbitRock> pebble, boulder;
    for (int32_t cx = 50; cx < 90 && !pebble; ++cx)
        for (int32_t s = 0; s < 6 && !pebble; ++s)
            if (const auto r = orbit_rock({cx, s, 0}); r && r->radius < 25.0f) pebble = r;
    for (int32_t cx = 5; cx < 10 && !boulder; ++cx)
        for (int32_t cz = -3; cz < 3 && !boulder; ++cz)
            if (const auto r = orbit_rock({cx, kLargeRockSlot, cz})) boulder = r;
    ASSERT_TRUE(pebble && boulder);
    const int capacity = int(std::clamp(2.0f * pebble->radius, 6.0f, 600.0f));
    for (int i = 0; i < capacity; ++i)
        ASSERT_TRUE(wear_orbit_rock(*pebble)) << i;
    EXPECT_FALSE(worn_orbit_rock(pebble->id));  // a small rock at capacity is gone
    EXPECT_FALSE(wear_orbit_rock(*pebble));
    // A large rock keeps cbrt(0.4) of its radius once spent.
    const int big = int(std::clamp(2.0f * boulder->radius, 6.0f, 600.0f));
    for (int i = 0; i < big; ++i)
        wear_orbit_rock(*boulder);
    EXPECT_FALSE(wear_orbit_rock(*boulder));
    ASSERT_TRUE(worn_orbit_rock(boulder->id));
    EXPECT_NEAR(worn_orbit_rock(boulder->id)->radius, boulder->radius * std::cbrt(0.4f), 1e-3f);
    replace_orbit_wear({});
    EXPECT_FLOAT_EQ(worn_orbit_rock(boulder->id)->radius, boulder->radius);
}

TEST(OrbitBand, NearQueryAndRay) {
    replace_orbit_wear({});
    std::optional<OrbitRock> boulder;
    for (int32_t cx = 5; cx < 10 && !boulder; ++cx)
        for (int32_t cz = -3; cz < 3 && !boulder; ++cz)
            if (const auto r = orbit_rock({cx, kLargeRockSlot, cz})) boulder = r;
    ASSERT_TRUE(boulder);
    // A point 3 blocks off its surface finds it; a ray aimed at it hits at about 3 · 0.92 scale.
    const glm::vec3 p = boulder->center + glm::vec3(0.0f, boulder->radius + 3.0f, 0.0f);
    std::vector<OrbitRock> near;
    near_orbit_band(p, 5.0f, near);
    EXPECT_TRUE(
        std::any_of(near.begin(), near.end(), [&](const OrbitRock& r) { return r.id == boulder->id; }));
    // Small rocks never overlap a large one.
    std::vector<OrbitRock> around;
    near_orbit_band(boulder->center, 400.0f, around);
    for (const OrbitRock& r : around)
        if (r.id.slot != kLargeRockSlot)
            EXPECT_GE(length(r.center - boulder->center), boulder->radius + r.radius + 4.0f);
    const auto hit = orbit_rock_ray(p, glm::vec3(0.0f, -1.0f, 0.0f), 100.0f);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->rock.id, boulder->id);
    EXPECT_NEAR(hit->t, boulder->radius + 3.0f - (0.92f * boulder->radius + 0.4f), 0.05f);
    EXPECT_FALSE(orbit_rock_ray(p, glm::vec3(0.0f, 1.0f, 0.0f), 1.0f));
    // Far from the band nothing is near.
    near.clear();
    near_orbit_band(glm::vec3(0.0f, 12000.0f, 0.0f), 10.0f, near);
    EXPECT_TRUE(near.empty());
    // The drawing spins cubes around each rock near the camera.
    std::vector<models::PosedPart> parts;
    asteroid_instances(p, 1.0f, parts);
    EXPECT_FALSE(parts.empty());
}

// Near the camera a rock is drawn as a 9 x 9 x 9 grid of cubes in its own frame (9: a large rock
// seen from close by), each tinted by the rock's kind and shaded by 0.82 to 1.12, textured with
// the kind's block.
TEST(OrbitBand, RocksAreDrawnAsShadedCubeGrids) {
    replace_orbit_wear({});
    const glm::vec3 tints[4] = {
        {0.42f, 0.36f, 0.31f}, {0.70f, 0.80f, 0.88f}, {0.30f, 0.28f, 0.33f}, {0.20f, 0.19f, 0.18f}};
    const world::Block blocks[4] = {world::Block::IronOre, world::Block::PackedIce, world::Block::Basalt,
                                    world::Block::DarkStone};
    std::optional<OrbitRock> of_kind[4];
    for (int32_t cx = -10; cx < 10; ++cx)
        for (int32_t cz = -10; cz < 10; ++cz)
            if (const auto r = orbit_rock({cx, kLargeRockSlot, cz}); r && !of_kind[r->kind])
                of_kind[r->kind] = r;
    for (int kind = 0; kind < 4; ++kind) {
        SCOPED_TRACE(kind);
        ASSERT_TRUE(of_kind[kind]);
        const OrbitRock& rock = *of_kind[kind];
        const float R = rock.radius;
        const float size = 1.02f * 2.0f * R / 9.0f, step = 2.0f * R / 9.0f;
        std::vector<models::PosedPart> parts;
        asteroid_instances(rock.center + glm::vec3(0.0f, R + 3.0f, 0.0f), 0.0f, parts);
        size_t mine = 0;
        bool centre = false;
        float lo = 2.0f, hi = 0.0f;
        for (const models::PosedPart& part : parts) {
            const glm::vec3 offset = glm::vec3(part.model[3]) - rock.center;
            if (std::abs(length(glm::vec3(part.model[0])) - size) > 1e-3f || length(offset) > 1.1f * R)
                continue;
            ++mine;
            // Cube centres sit on the grid: whole steps of 2R/9 from the rock's centre.
            const float steps = length(offset) / step;
            EXPECT_NEAR(steps * steps, std::round(steps * steps), 2e-3f);
            centre = centre || length(offset) < 1e-3f;
            // One shade for all three channels of the kind's tint.
            const glm::vec3 shade = glm::vec3(part.tint) / tints[kind];
            EXPECT_NEAR(shade.y, shade.x, 1e-5f);
            EXPECT_NEAR(shade.z, shade.x, 1e-5f);
            EXPECT_EQ(part.tint.a, 1.0f);
            lo = std::min(lo, shade.x);
            hi = std::max(hi, shade.x);
            EXPECT_EQ(part.packed_material, world::block_face_tile(blocks[kind], 1, 1));
        }
        EXPECT_GT(mine, 100u);
        EXPECT_TRUE(centre);  // the middle cube is always kept
        EXPECT_GE(lo, 0.82f);
        EXPECT_LT(hi, 1.12f + 1e-5f);
        EXPECT_LT(lo, 0.86f);
        EXPECT_GT(hi, 1.08f);
    }
}

// The pick over candidate rocks: balls of 0.92 r + 0.4, the nearest wins, a tie keeps the first,
// a ray from inside a ball meets it at 0, nothing beyond the reach or behind the eye counts.
TEST(OrbitBand, NearestAsteroidHitOverCandidates) {
    const auto rock = [](int32_t id, glm::vec3 c, float r) {
        OrbitRock k;
        k.id = {id, 0, 0};
        k.center = c;
        k.radius = r;
        return k;
    };
    // Radius 10 gives a ball of 9.6.
    const struct {
        const char* what;
        std::vector<OrbitRock> rocks;
        float reach;
        std::optional<RockHit> best;
        int32_t id;  // -1: no hit
        float t;
    } cases[] = {
        {"one ahead", {rock(1, {0, 0, -20}, 10)}, 50, {}, 1, 10.4f},
        {"the nearer of two", {rock(1, {0, 0, -40}, 10), rock(2, {0, 0, -20}, 10)}, 50, {}, 2, 10.4f},
        {"a tie keeps the first", {rock(3, {0, 0, -20}, 10), rock(4, {0, 0, -20}, 10)}, 50, {}, 3, 10.4f},
        {"from inside", {rock(5, {0, 0, -2}, 10)}, 50, {}, 5, 0.0f},
        {"beyond the reach", {rock(6, {0, 0, -20}, 10)}, 10, {}, -1, 0.0f},
        {"behind the eye", {rock(7, {0, 0, 20}, 10)}, 50, {}, -1, 0.0f},
        {"just outside, heading away", {rock(11, {0, 0, 9.603f}, 10)}, 50, {}, -1, 0.0f},
        // Exactly on the ball is not inside it.
        {"on the surface, heading away", {rock(12, {0, 0, 0.92f * 10.0f + 0.4f}, 10)}, 50, {}, -1, 0.0f},
        {"beside the ray", {rock(8, {12, 0, -20}, 10)}, 50, {}, -1, 0.0f},
        {"a nearer earlier hit stays",
         {rock(9, {0, 0, -20}, 10)},
         50,
         RockHit{rock(10, {}, 1), 5.0f},
         10,
         5.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto hit = nearest_asteroid_hit(c.rocks, {0, 0, 0}, {0, 0, -1}, c.reach, c.best);
        if (c.id < 0) {
            EXPECT_FALSE(hit);
            continue;
        }
        ASSERT_TRUE(hit);
        EXPECT_EQ(hit->rock.id.cx, c.id);
        EXPECT_NEAR(hit->t, c.t, 1e-4f);
    }
}

TEST(OrbitBand, PlanetsPull) {
    const auto v = near_body(glm::vec3(-9000.0f, 23000.0f, 9000.0f));
    ASSERT_TRUE(v);
    EXPECT_EQ(v->first, 0);
    EXPECT_NEAR(length(v->second), 0.8f * 18.4f * std::pow(1412.0f / 2000.0f, 2.0f), 1e-3f);
    EXPECT_LT(v->second.z, 0.0f);
    const SolarBody& verdance = PLANETS[0];
    const glm::vec3 c(verdance.center[0], verdance.center[1], verdance.center[2]);
    EXPECT_TRUE(near_body(c + glm::vec3(2823.0f, 0.0f, 0.0f)));
    EXPECT_FALSE(near_body(c + glm::vec3(2825.0f, 0.0f, 0.0f)));
    const SolarBody& tharros = PLANETS[6];
    const auto inside =
        near_body(glm::vec3(tharros.center[0] + 2900.0f, tharros.center[1], tharros.center[2]));
    ASSERT_TRUE(inside);
    EXPECT_EQ(inside->first, 6);
    EXPECT_NEAR(length(inside->second), 44.16f, 1e-3f);

    // Each body but the belt pulls from up to twice its radius; 1.5 radii out the pull is
    // gravity · 18.4 / 2.25, toward the centre.
    const struct {
        PlanetKind kind;
        float gravity;
    } bodies[] = {{0, 0.8f}, {1, 0.62f}, {2, 0.55f}, {3, 0.38f}, {4, 1.15f}, {6, 2.4f}, {7, 1.3f}};
    for (const auto& b : bodies) {
        SCOPED_TRACE(int(b.kind));
        const SolarBody& body = PLANETS[b.kind];
        const glm::vec3 at(body.center[0] + 1.5f * body.radius, body.center[1], body.center[2]);
        const auto pull = near_body(at);
        ASSERT_TRUE(pull);
        EXPECT_EQ(pull->first, b.kind);
        EXPECT_NEAR(pull->second.x, -b.gravity * 18.4f / 2.25f, 1e-3f);
        EXPECT_NEAR(pull->second.y, 0.0f, 1e-4f);
    }
    // The belt's middle, far from every planet, feels no pull.
    EXPECT_FALSE(near_body(glm::vec3(0.0f, 12000.0f, 0.0f)));
}

}  // namespace
}  // namespace mf::sky
