// Trails: when the avatar is sampled, and how each form draws the samples.
#include "cosmetics/trail.h"

#include <gtest/gtest.h>

#include <cmath>
#include <glm/geometric.hpp>
#include <initializer_list>
#include <set>

#include "cosmetics/aura.h"
#include "glyph_span.h"

namespace mf::cosmetics {
namespace {

using testing::span;

AvatarSample moving(float t, glm::vec3 at, float speed) {
    AvatarSample s;
    s.t = t;
    s.position = at;
    s.velocity = {speed, 0, 0};
    return s;
}

// A history of `n` samples 0.1 m apart along x, taken 0.03 s apart ending at time `t`.
TrailHistory straight(int n, float t) {
    TrailHistory h;
    for (int i = 0; i < n; ++i)
        h.points.push_back({{0.1f * float(i), 1, 0}, t - 0.03f * float(n - 1 - i), uint32_t(i)});
    h.next_sequence = uint32_t(n);
    return h;
}

// A history of single samples, given as (position, time, sequence number).
TrailHistory points(std::initializer_list<TrailPoint> list) {
    TrailHistory h;
    for (const TrailPoint& p : list)
        h.points.push_back(p);
    return h;
}

TEST(CosmeticTrail, SamplesOnlyWhileMoving) {
    const struct {
        float speed;
        size_t samples;
    } cases[] = {{0.0f, 0}, {0.8f, 0}, {0.81f, 10}, {5.0f, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.speed);
        // Frames 1/128 s apart: a sample every fourth frame (3/128 s is short of 0.03 s).
        TrailHistory h;
        for (int f = 0; f < 40; ++f)
            record_trail_point(h, moving(1.0f + float(f) / 128.0f, {0, 0, 0}, c.speed), 5.0f);
        EXPECT_EQ(h.points.size(), c.samples);
    }
    // The sample point is 0.9 m up and 0.2 m behind the avatar's facing.
    TrailHistory h;
    record_trail_point(h, moving(1.0f, {1, 2, 3}, 2.0f), 1.0f);
    ASSERT_EQ(h.points.size(), 1u);
    EXPECT_NEAR(glm::distance(h.points[0].position, glm::vec3(1.0f, 2.9f, 3.2f)), 0.0f, 1e-5f);
    // Standing still, the samples go once they are older than the lifetime.
    record_trail_point(h, moving(1.9f, {1, 2, 3}, 0.0f), 1.0f);
    EXPECT_EQ(h.points.size(), 1u);
    record_trail_point(h, moving(2.01f, {1, 2, 3}, 0.0f), 1.0f);
    EXPECT_TRUE(h.points.empty());
    // A jump of 3.5 m restarts the trail; so does a clock that went back.
    record_trail_point(h, moving(3.0f, {0, 0, 0}, 2.0f), 1.0f);
    record_trail_point(h, moving(3.05f, {0.1f, 0, 0}, 2.0f), 1.0f);
    EXPECT_EQ(h.points.size(), 2u);
    record_trail_point(h, moving(3.1f, {3.6f, 0, 0}, 2.0f), 1.0f);
    EXPECT_EQ(h.points.size(), 1u);
    record_trail_point(h, moving(0.5f, {3.6f, 0, 0}, 2.0f), 1.0f);
    ASSERT_EQ(h.points.size(), 1u);
    EXPECT_EQ(h.points[0].time, 0.5f);
    // Emptied (the trail taken off) with the clock then going back behind the latest sample: it
    // samples at once rather than once the clock passes that time again.
    h.points.clear();
    record_trail_point(h, moving(0.2f, {3.6f, 0, 0}, 2.0f), 1.0f);
    ASSERT_EQ(h.points.size(), 1u);
    EXPECT_EQ(h.points[0].time, 0.2f);
}

TEST(CosmeticTrail, FormsDrawTheirSamples) {
    const glm::vec3 camera(0, 1, 10);
    std::vector<CosmeticBox> out;
    Fx ribbon;
    ribbon.type = "ruban";
    ribbon.duree = 5.0f;
    EXPECT_EQ(emit_trail(straight(1, 5.0f), ribbon, 5.0f, camera, out), 0u);  // one sample: no segment
    EXPECT_EQ(emit_trail(straight(5, 5.0f), ribbon, 5.0f, camera, out), 4u);

    // Striped ribbons change colour every three samples.
    ribbon.couleurs = {"#ff0000", "#0000ff"};
    ribbon.rayures = true;
    out.clear();
    emit_trail(straight(10, 5.0f), ribbon, 5.0f, camera, out);
    ASSERT_EQ(out.size(), 9u);
    for (size_t i = 0; i < out.size(); ++i)
        EXPECT_EQ(out[i].colour.r > 0.0f, ((i + 1) / 3) % 2 == 0) << i;

    // Loose particles: "densite" 0 and 1 take every fourth sample, 5 every one.
    for (const auto& [densite, count] : {std::pair{0u, 5u}, {1u, 5u}, {2u, 10u}, {5u, 20u}}) {
        Fx loose;
        loose.type = "particules";
        loose.densite = densite;
        loose.duree = 5.0f;
        out.clear();
        EXPECT_EQ(emit_trail(straight(20, 5.0f), loose, 5.0f, camera, out), count) << densite;
    }
    // No more than 900 boxes, however long the trail.
    Fx hearts;
    hearts.motif = "coeur";
    hearts.densite = 4;
    hearts.duree = 100.0f;
    out.clear();
    EXPECT_EQ(emit_trail(straight(400, 5.0f), hearts, 5.0f, camera, out), kTrailBoxLimit);

    // A six-band rainbow 0.07 wide spans 0.35 m between its outer bands.
    Fx rainbow;
    rainbow.type = "arc_en_ciel";
    rainbow.largeur = 0.07f;
    rainbow.couleurs = {"#ff0000", "#ff8800", "#ffff00", "#00ff00", "#0000ff", "#8800ff"};
    out.clear();
    emit_trail(straight(2, 5.0f), rainbow, 5.0f, camera, out);
    ASSERT_EQ(out.size(), 6u);
    EXPECT_NEAR(out[5].transform[3].y - out[0].transform[3].y, 0.35f, 1e-5f);
}

// A ribbon segment: a box from the older sample to the newer, 0.025 on its side axis, as high
// as the width narrowed by the newer sample's age ((1 − f)^0.7), 0.02 longer than the gap.
TEST(CosmeticTrail, RibbonSegmentsSpanTheirSamples) {
    Fx ribbon;
    ribbon.type = "ruban";
    ribbon.duree = 1.0f;
    std::vector<CosmeticBox> out;
    ASSERT_EQ(emit_trail(points({{{0, 1, 0}, 4.4f, 0}, {{0.1f, 1, 0}, 4.5f, 1}, {{0.3f, 1, 0}, 5.0f, 2}}),
                         ribbon, 5.0f, {0, 1, 10}, out),
              2u);
    // Newer sample half a lifetime old: 0.2 · 0.5^0.7 high.
    EXPECT_NEAR(glm::length(glm::vec3(out[0].transform[1])), 0.2f * std::pow(0.5f, 0.7f), 1e-5f);
    EXPECT_NEAR(glm::length(glm::vec3(out[0].transform[2])), 0.12f, 1e-5f);
    EXPECT_NEAR(glm::distance(glm::vec3(out[0].transform[3]), glm::vec3(0.05f, 1, 0)), 0.0f, 1e-6f);
    // Newest sample: the full width.
    EXPECT_NEAR(glm::length(glm::vec3(out[1].transform[1])), 0.2f, 1e-5f);
    EXPECT_NEAR(glm::length(glm::vec3(out[1].transform[2])), 0.22f, 1e-5f);
    EXPECT_NEAR(glm::length(glm::vec3(out[1].transform[0])), 0.025f, 1e-6f);
    // Straight up, the side axis is world X.
    out.clear();
    emit_trail(points({{{0, 1, 0}, 5.0f, 0}, {{0, 1.5f, 0}, 5.0f, 1}}), ribbon, 5.0f, {0, 1, 10}, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_NEAR(glm::distance(glm::vec3(out[0].transform[0]), glm::vec3(0.025f, 0, 0)), 0.0f, 1e-6f);

    // A comet's ribbon dims with age: (1 − 0.5 f) of its colour.
    Fx comet;
    comet.type = "comete";
    comet.duree = 2.0f;
    comet.lueur = 1.0f;
    out.clear();
    emit_trail(points({{{0, 1, 0}, 3.0f, 1}, {{0.1f, 1, 0}, 4.5f, 2}}), comet, 5.0f, {0, 1, 10}, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_NEAR(out[0].colour.r, 0.875f, 1e-5f);  // the newer sample a quarter of its life old
}

// A comet's stars scatter wider with age: 0.2 m across when new, 0.5 m at half their life.
TEST(CosmeticTrail, CometStarsSpreadWithAge) {
    Fx comet;
    comet.type = "comete";
    comet.duree = 2.0f;
    const glm::vec3 camera(0, 1, 1e4f);  // far down +Z: the glyphs lie in the X-Y plane
    const glm::vec3 sample(0, 1, 0);
    std::vector<CosmeticBox> fresh, half;
    emit_trail(points({{sample, 5.0f, 8}}), comet, 5.0f, camera, fresh);
    emit_trail(points({{sample, 4.0f, 8}}), comet, 5.0f, camera, half);
    ASSERT_EQ(fresh.size(), 6u);  // one star, six runs of its mask
    ASSERT_EQ(half.size(), 6u);
    for (const glm::vec3 axis : {glm::vec3(1, 0, 0), glm::vec3(0, 1, 0)}) {
        const auto [lo0, hi0] = span(fresh, axis);
        const auto [lo1, hi1] = span(half, axis);
        const float o0 = 0.5f * (lo0 + hi0) - glm::dot(sample, axis);
        const float o1 = 0.5f * (lo1 + hi1) - glm::dot(sample, axis);
        EXPECT_NEAR(o1, 2.5f * o0, 1e-4f);
        EXPECT_LE(std::abs(o0), 0.1f);
        // The star is 5 pixels of 0.02 when new, 0.6 less at half its life... (1 − 0.6 · 0.5).
        EXPECT_NEAR(hi0 - lo0, 0.1f, 1e-4f);
        EXPECT_NEAR(hi1 - lo1, 0.07f, 1e-4f);
    }
}

// A galaxy's particles circle their sample at 0.12 m when new, in the upright plane facing the
// camera.
TEST(CosmeticTrail, GalaxyParticlesFaceTheCamera) {
    Fx galaxy;
    galaxy.type = "galaxie";
    galaxy.duree = 2.0f;
    const glm::vec3 sample(0, 1, 0);
    for (const glm::vec3 camera : {glm::vec3(5, 1, 5), glm::vec3(0, 3, 8), glm::vec3(-6, 0, 1)}) {
        SCOPED_TRACE(camera.x);
        std::vector<CosmeticBox> out;
        ASSERT_EQ(emit_trail(points({{sample, 5.0f, 2}}), galaxy, 5.0f, camera, out), 1u);  // a cube
        const glm::vec3 d = glm::vec3(out[0].transform[3]) - sample;
        const glm::vec3 side = glm::normalize(glm::vec3(camera.z - sample.z, 0, sample.x - camera.x));
        const float phi = 2.399f * 2.0f;
        EXPECT_NEAR(glm::distance(d, 0.12f * (std::cos(phi) * side + std::sin(phi) * glm::vec3(0, 1, 0))),
                    0.0f, 1e-5f);
        EXPECT_NEAR(glm::length(glm::vec3(out[0].transform[0])), 0.05f, 1e-6f);
    }
}

// Loose particles spin by their sequence number (plus 3 per second of age) for the cube, spark
// and leaf motifs only.
TEST(CosmeticTrail, OnlyCubesSparksAndLeavesSpin) {
    const glm::vec3 camera(0, 1, 1e4f);
    const struct {
        const char* motif;
        bool spins;
    } cases[] = {{"cube", true}, {"etincelle", true}, {"feuille", true}, {"etoile", false}, {"coeur", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.motif);
        Fx loose;
        loose.type = "particules";
        loose.motif = c.motif;
        loose.duree = 2.0f;
        std::vector<CosmeticBox> out;
        ASSERT_GT(emit_trail(points({{{0, 1, 0}, 5.0f, 4}}), loose, 5.0f, camera, out), 0u);
        const glm::vec3 along = glm::normalize(glm::vec3(out[0].transform[0]));
        const glm::vec3 want = c.spins ? glm::vec3(std::cos(4.0f), std::sin(4.0f), 0) : glm::vec3(1, 0, 0);
        for (const CosmeticBox& b : out)
            EXPECT_NEAR(glm::distance(glm::normalize(glm::vec3(b.transform[0])), want), 0.0f, 1e-3f);
        EXPECT_NEAR(glm::distance(along, want), 0.0f, 1e-3f);
    }
}

TEST(CosmeticTrail, LightningJumpsEachTick) {
    const TrailHistory line = straight(30, 2.0f);
    const std::vector<TrailPoint> points(line.points.begin(), line.points.end());
    // Within a step the offsets hold; the next step moves them; offsets stay within their bounds.
    const auto a = lightning_flicker(points, 7, 2.0f, 0.5f);
    EXPECT_EQ(a, lightning_flicker(points, 7, 2.0f, 0.5f));
    const auto b = lightning_flicker(points, 8, 2.0f, 0.5f);
    size_t moved = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        const glm::vec3 d = a[i] - points[i].position;
        EXPECT_LT(std::abs(d.x), 0.175f);
        EXPECT_LT(std::abs(d.y), 0.15f);
        EXPECT_LT(std::abs(d.z), 0.175f);
        moved += a[i] != b[i];
    }
    EXPECT_EQ(moved, points.size());
    // An old point's jitter is 0.7 of a new one's.
    const std::vector<TrailPoint> one = {{{0, 0, 0}, 0.0f, 3}};
    const glm::vec3 fresh = lightning_flicker(one, 4, 0.0f, 0.5f)[0],
                    old = lightning_flicker(one, 4, 9.0f, 0.5f)[0];
    EXPECT_NEAR(glm::length(old), 0.7f * glm::length(fresh), 1e-5f);
    // Each axis draws its own hash of the step and the point: x from the plain pair, y from the
    // step moved by 0x85ebca77, z by 0x0bd794ee; 0.35, 0.3 and 0.35 wide.
    const uint32_t step = 4u * 0x91C35F65u, point = 3u * 0x9E3779B1u;
    EXPECT_NEAR(fresh.x, (unit_hash(step ^ point) - 0.5f) * 0.35f, 1e-6f);
    EXPECT_NEAR(fresh.y, (unit_hash((step + 0x85EBCA77u) ^ point) - 0.5f) * 0.3f, 1e-6f);
    EXPECT_NEAR(fresh.z, (unit_hash((step + 0x0BD794EEu) ^ point) - 0.5f) * 0.35f, 1e-6f);

    // Drawn, the zigzag holds within a 0.07 s tick and changes with the next.
    Fx bolt;
    bolt.type = "eclair";
    bolt.duree = 100.0f;  // the amplitude hardly shrinks over the few frames compared
    const TrailHistory h = straight(10, 2.0f);
    std::vector<CosmeticBox> t0, t1, t2;
    emit_trail(h, bolt, 29.0f * 0.07f + 0.01f, {0, 0, 9}, t0);
    emit_trail(h, bolt, 29.0f * 0.07f + 0.05f, {0, 0, 9}, t1);
    emit_trail(h, bolt, 30.0f * 0.07f + 0.01f, {0, 0, 9}, t2);
    ASSERT_EQ(t0.size(), 18u);  // a glow and a core per segment
    ASSERT_EQ(t1.size(), t0.size());
    for (size_t i = 0; i < t0.size(); ++i) {
        EXPECT_NEAR(glm::distance(t0[i].transform[3], t1[i].transform[3]), 0.0f, 1e-4f) << i;
        EXPECT_GT(glm::distance(t0[i].transform[3], t2[i].transform[3]), 1e-3f) << i;
    }
}

}  // namespace
}  // namespace mf::cosmetics
