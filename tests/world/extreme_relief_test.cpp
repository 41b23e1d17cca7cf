#include "world/relief/extreme_relief.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <thread>

#include "world/gen/extreme_relief_stats.h"
#include "world/relief/extreme_relief_layout.h"
#include "world/relief/extreme_relief_weight.h"
#include "world/relief/relief_cells.h"
#include "world/seeds/world_kind.h"

namespace mf::world {
namespace {

constexpr uint64_t kExtremeReliefSeed = 0xE47E'0001;  // never registered: a Biomes world

float dist(float ax, float az, float bx, float bz) {
    return std::hypot(ax - bx, az - bz);
}

ExtremeCandidate candidate_at(float x, float z) {
    ExtremeCandidate c;
    c.x = x;
    c.z = z;
    c.island_id = 7;
    c.hash = 0x1234;
    c.inland = 3.0f;
    c.climate_a = 0.5f;
    c.climate_b = 0.5f;
    return c;
}

int64_t number(const base::json::Value& o, const char* key) {
    const auto& d = o.find(key)->data;
    if (const auto* u = std::get_if<uint64_t>(&d)) return static_cast<int64_t>(*u);
    return std::get<int64_t>(d);
}

TEST(ExtremeReliefLayout, OneForcedFeaturePerKindPlacedApartNearTheIslands) {
    const ExtremeReliefLayout& layout = extreme_relief_layout(kExtremeReliefSeed);
    ASSERT_FALSE(layout.features.empty());
    std::set<ExtremeKind> forced;
    bool extras_after_forced = true;
    bool seen_extra = false;
    const auto [hx, hz] = home_point(kExtremeReliefSeed);
    for (const ExtremeFeature& f : layout.features) {
        if (f.forced) {
            EXPECT_TRUE(forced.insert(f.kind).second) << "two forced features of one kind";
            if (seen_extra) extras_after_forced = false;
        } else {
            seen_extra = true;
        }
        EXPECT_LE(std::fabs(f.centre_x), 6400.0f);
        EXPECT_LE(std::fabs(f.centre_z), 6400.0f);
        EXPECT_GE(dist(f.centre_x, f.centre_z, static_cast<float>(hx), static_cast<float>(hz)), 1400.0f);
        EXPECT_GE(f.radius, extreme_kind_info(f.kind).min_radius);
        EXPECT_LE(f.radius, extreme_kind_info(f.kind).preferred_radius);
    }
    EXPECT_TRUE(extras_after_forced);
    EXPECT_EQ(forced.size(), 8u) << "every kind finds a site on this seed's islands";
    for (std::size_t i = 0; i < layout.features.size(); ++i)
        for (std::size_t j = i + 1; j < layout.features.size(); ++j) {
            const ExtremeFeature& a = layout.features[i];
            const ExtremeFeature& b = layout.features[j];
            EXPECT_GT(dist(a.centre_x, a.centre_z, b.centre_x, b.centre_z), a.radius + b.radius + 160.0f);
        }

    // Seeds also get extra features beyond the forced ones.
    std::size_t extras = 0;
    for (uint64_t s = 1; s <= 6; ++s)
        for (const ExtremeFeature& f : extreme_relief_layout(kExtremeReliefSeed + s).features)
            extras += !f.forced;
    EXPECT_GT(extras, 0u);
}

TEST(ExtremeReliefLayout, SameFeaturesOnEveryThread) {
    const uint64_t seed = kExtremeReliefSeed + 100;
    std::vector<std::pair<float, uint64_t>> here, there;
    std::thread t([&] {
        for (const ExtremeFeature& f : extreme_relief_layout(seed).features)
            there.emplace_back(f.radius, f.hash);
    });
    t.join();
    for (const ExtremeFeature& f : extreme_relief_layout(seed).features)
        here.emplace_back(f.radius, f.hash);
    EXPECT_EQ(here, there);
    // The candidates are rebuilt from scratch and still give the same first forced site.
    const ExtremeReliefLayout& layout = extreme_relief_layout(seed);
    EXPECT_EQ(&layout, &extreme_relief_layout(seed));
}

TEST(ExtremeReliefLayout, LookupsAnswerByPosition) {
    const ExtremeReliefLayout& layout = extreme_relief_layout(kExtremeReliefSeed);
    for (const ExtremeFeature& f : layout.features) {
        EXPECT_EQ(extreme_relief_cell(kExtremeReliefSeed, f.centre_x, f.centre_z), &f);
        const float in = f.radius * 1.02f * 0.99f, out = f.radius * 1.02f * 1.001f;
        EXPECT_EQ(extreme_relief_cell(kExtremeReliefSeed, f.centre_x + in, f.centre_z), &f);
        const ExtremeFeature* outside = extreme_relief_cell(kExtremeReliefSeed, f.centre_x + out, f.centre_z);
        EXPECT_NE(outside, &f);
        EXPECT_EQ(extreme_feature_fade(kExtremeReliefSeed, f.centre_x + in, f.centre_z), 0.0f);
        EXPECT_EQ(extreme_feature_fade(kExtremeReliefSeed, f.centre_x, f.centre_z), 0.0f);
        EXPECT_EQ(extreme_relief_weight(kExtremeReliefSeed, f.centre_x, f.centre_z, 3.0f, 0.0f, 0.0f), 0.0f);
    }
    // Beyond 1.5 radii of every feature the fade is 1.
    EXPECT_EQ(extreme_feature_fade(kExtremeReliefSeed, 0.0f, 0.0f), 1.0f);

    // The nearest fall is the nearest lip of the features within radius + 300.
    for (const ExtremeFeature& f : layout.features) {
        if (f.falls.empty()) continue;
        const float x = f.centre_x + 10.0f, z = f.centre_z - 20.0f;
        float best = std::numeric_limits<float>::infinity();
        for (const ExtremeFeature& g : layout.features) {
            if (dist(g.centre_x, g.centre_z, x, z) > g.radius + 300.0f) continue;
            for (const ExtremeFall& e : g.falls)
                best = std::min(best, dist(e.start_x, e.start_z, x, z));
        }
        const auto near = nearest_extreme_fall(kExtremeReliefSeed, x, z);
        ASSERT_TRUE(near);
        EXPECT_FLOAT_EQ(near->distance, best);
    }
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(extreme_relief_cell(kExtremeReliefSeed, nan, 0.0f), nullptr);
    EXPECT_FALSE(nearest_extreme_fall(kExtremeReliefSeed, nan, nan));
    EXPECT_EQ(extreme_relief_cell(kExtremeReliefSeed, 3.0e38f, -3.0e38f), nullptr);
}

TEST(ExtremeReliefLayout, NoFeaturesWithoutExtremeRelief) {
    const ExtremeFeature& f = extreme_relief_layout(kExtremeReliefSeed).features.front();
    const uint64_t islands = kExtremeReliefSeed + 200, off = kExtremeReliefSeed + 201;
    register_world_kind(islands, WorldKind::Islands);
    GeneratorOptions no_structures;
    no_structures.structures = false;
    register_world_settings(off, no_structures);
    for (const uint64_t seed : {islands, off}) {
        EXPECT_FALSE(extreme_relief_allowed(seed));
        EXPECT_EQ(extreme_relief_cell(seed, f.centre_x, f.centre_z), nullptr);
        EXPECT_FALSE(nearest_extreme_fall(seed, f.centre_x, f.centre_z));
        EXPECT_EQ(extreme_feature_fade(seed, f.centre_x, f.centre_z), 1.0f);
        EXPECT_EQ(number(extreme_relief_heights(seed, f), "void_columns"), 0);
    }
}

TEST(ExtremeBiomes, ElementListsByKind) {
    const uint64_t seed = 99;
    for (uint64_t h = 0; h < 40; ++h) {
        ExtremeCandidate c = candidate_at(1000.0f + 37.0f * static_cast<float>(h), -2000.0f);
        const auto build = [&](ExtremeKind k, float r) { return build_extreme_feature(seed, k, c, r, true); };

        for (const ExtremeKind k : {ExtremeKind::GreatRift, ExtremeKind::Caldera}) {
            const ExtremeFeature f = build(k, 200.0f);
            EXPECT_TRUE(f.pillars.empty() && f.falls.empty() && f.arches.empty() &&
                        f.floating_islands.empty());
        }
        EXPECT_EQ(build(ExtremeKind::TitanTablelands, 250.0f).pillars.size(), 7u);

        const ExtremeFeature cascade = build(ExtremeKind::CascadeTerraces, 230.0f);
        ASSERT_EQ(cascade.falls.size(), 18u);
        for (std::size_t lane = 0; lane < 3; ++lane) {
            EXPECT_EQ(cascade.falls[lane * 6].bottom, 8);
            for (std::size_t n = 1; n < 6; ++n)
                EXPECT_EQ(cascade.falls[lane * 6 + n].bottom, cascade.falls[lane * 6 + n - 1].top);
        }

        const ExtremeFeature abyss = build(ExtremeKind::TheAbyss, 200.0f);
        EXPECT_GE(abyss.floating_islands.size(), 1u);
        EXPECT_LE(abyss.floating_islands.size(), 13u);
        EXPECT_GE(abyss.falls.size(), 6u);
        EXPECT_LE(abyss.falls.size(), 10u);
        for (const ExtremeFall& e : abyss.falls) {
            EXPECT_EQ(e.bottom, -130);
            EXPECT_EQ(e.style, 2);
            EXPECT_EQ(e.foot, 0.0f);
        }
        for (const FloatingIsland& i : abyss.floating_islands) {
            EXPECT_LE(i.top, 755.0f);
            EXPECT_GE(i.extent, i.radius);
        }

        const ExtremeFeature needles = build(ExtremeKind::NeedleForest, 180.0f);
        for (const ExtremePillar& p : needles.pillars) {
            EXPECT_LE(dist(p.x, p.z, c.x, c.z), 0.86f * 180.0f * 1.0001f);
            EXPECT_LE(p.top, 759.0f);
        }

        const ExtremeFeature arches = build(ExtremeKind::SkyArches, 150.0f + static_cast<float>(h));
        const std::size_t p = arches.pillars.size();
        EXPECT_LE(p, 6u);
        EXPECT_EQ(arches.arches.size(), p <= 1 ? 1u : (p <= 3 ? 3u : 4u));
        EXPECT_EQ(arches.arches.back().major, 6.0f);

        const ExtremeFeature cataract = build(ExtremeKind::TheCataract, 220.0f);
        EXPECT_FALSE(cataract.falls.empty());
        for (const ExtremeFall& e : cataract.falls) {
            EXPECT_EQ(e.style, 1);
            EXPECT_GT(e.foot, 0.0f);
        }
        EXPECT_TRUE(build(ExtremeKind::TheCataract, 3.5f).falls.empty());

        // Bit-identical for the same arguments.
        const ExtremeFeature again = build(ExtremeKind::TheAbyss, 200.0f);
        EXPECT_EQ(again.hash, abyss.hash);
        ASSERT_EQ(again.falls.size(), abyss.falls.size());
        for (std::size_t i = 0; i < again.falls.size(); ++i)
            EXPECT_EQ(again.falls[i].start_x, abyss.falls[i].start_x);
    }
}

TEST(ExtremeBiomes, BadRadiiGiveFiniteFeatures) {
    const ExtremeCandidate c = candidate_at(100.0f, 100.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const float r : {-50.0f, 0.0f, nan, 1.0e30f, std::numeric_limits<float>::infinity()}) {
        for (int k = 0; k < 8; ++k) {
            const ExtremeFeature f = build_extreme_feature(1, static_cast<ExtremeKind>(k), c, r, false);
            EXPECT_LE(f.falls.size(), 4096u);
            EXPECT_LE(f.pillars.size(), 4096u);
        }
    }
    // A site off every island points a cataract the other way from (1, 0).
    const ExtremeFeature far =
        build_extreme_feature(1, ExtremeKind::TheCataract, candidate_at(1.0e7f, 1.0e7f), 200.0f, true);
    EXPECT_EQ(far.dir_x, -1.0f);
    EXPECT_EQ(far.dir_z, 0.0f);
}

TEST(ExtremeReliefStats, KeysAndEmptyDiscs) {
    ExtremeFeature f;
    f.centre_x = -10.7f;
    f.centre_z = 5.2f;
    const char* keys[] = {"max_height",     "min_height",   "steepest_step",
                          "void_columns",   "lava_columns", "floating_columns",
                          "bridge_columns", "arch_columns", "high_water_columns"};
    f.radius = 30.0f;
    const auto full = extreme_relief_heights(kExtremeReliefSeed, f);
    for (const char* k : keys)
        EXPECT_NE(full.find(k), nullptr) << k;
    EXPECT_GE(number(full, "max_height"), number(full, "min_height"));

    for (const float r : {-1.0f, -1.0e30f}) {
        f.radius = r;
        const auto none = extreme_relief_heights(kExtremeReliefSeed, f);
        EXPECT_EQ(number(none, "max_height"), -2147483648LL);
        EXPECT_EQ(number(none, "min_height"), 2147483647);
        EXPECT_EQ(number(none, "steepest_step"), 0);
    }
    f.radius = 2.9f;  // only the centre and its east neighbour
    const auto one = extreme_relief_heights(kExtremeReliefSeed, f);
    EXPECT_EQ(number(one, "max_height"), number(one, "min_height"));
}

}  // namespace
}  // namespace mf::world
