#include "world/relief/extreme_relief.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <set>
#include <thread>

#include "world/climate/biome.h"
#include "world/core/terrain_hash.h"
#include "world/gen/surveys/extreme_relief_stats.h"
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

// How well a site suits each kind: nearness to the kind's climate (1 at it, 0.5 half a unit off),
// then the biome's and island size's bonuses and penalties.
TEST(ExtremeReliefLayout, SuitabilityByClimateBiomeAndIslandSize) {
    using B = BiomeKind;
    using K = ExtremeKind;
    struct Case {
        K kind;
        float a, b;
        B biome;
        uint8_t size;
        float want;
    };
    const Case cases[] = {
        {K::TitanTablelands, 0.7f, 0.3f, B::Plains, 0, 1.0f},
        {K::TitanTablelands, 1.0f, 0.7f, B::Desert, 0, 1.3f},
        {K::TitanTablelands, 0.7f, 0.3f, B::Steppe, 2, 1.8f},
        {K::TheAbyss, 0.5f, 0.5f, B::Plains, 0, std::bit_cast<float>(0x3ECCCCCCu)},
        {K::TheAbyss, 0.9f, 0.1f, B::Plains, 1, 0.8f},
        {K::TheAbyss, 0.5f, 0.5f, B::Tundra, 2, 1.2f},
        {K::TheAbyss, 0.5f, 0.5f, B::Crags, 0, std::bit_cast<float>(0x3ECCCCCCu) + 0.4f},
        {K::TheCataract, 0.5f, 0.75f, B::Forest, 0, 1.6f},
        {K::TheCataract, 0.8f, 1.15f, B::Desert, 0, -0.3f},
        {K::NeedleForest, 0.8f, 0.8f, B::Plains, 0, 1.0f},
        {K::NeedleForest, 0.5f, 0.4f, B::Jungle, 0, 1.1f},
        {K::GreatRift, 0.85f, 0.2f, B::SaltFlats, 0, 1.7f},
        {K::GreatRift, 0.55f, 0.6f, B::Forest, 0, 0.5f},
        {K::Caldera, 0.75f, 0.5f, B::Volcanic, 0, 2.5f},
        {K::Caldera, 0.75f, 0.5f, B::Mangrove, 0, 0.5f},
        {K::SkyArches, 0.6f, 0.55f, B::Crags, 0, 2.0f},
        {K::SkyArches, 0.9f, 0.95f, B::Taiga, 1, 0.5f},
        {K::CascadeTerraces, 0.4f, 0.7f, B::BirchGrove, 2, 1.6f},
        {K::CascadeTerraces, 0.1f, 0.3f, B::Desert, 2, 0.5f},
    };
    for (const Case& c : cases) {
        ExtremeCandidate site = candidate_at(0.0f, 0.0f);
        site.climate_a = c.a;
        site.climate_b = c.b;
        site.biome = static_cast<uint8_t>(c.biome);
        site.island_size = c.size;
        EXPECT_NEAR(landmark_suitability(c.kind, site), c.want, 1e-6f)
            << static_cast<int>(c.kind) << " biome " << static_cast<int>(c.biome);
    }
}

// A site's radius: the preferred one, or 0.85 of the land factor times 192 when that is smaller,
// shrunk by a fifth at a time (at most three times) until a ring of 12 probes stands on land.
TEST(ExtremeReliefLayout, FeatureRadiiShrinkFromTheirLimit) {
    int capped = 0, shrunk = 0;
    for (const ExtremeCandidate& c : extreme_relief_candidates(kExtremeReliefSeed)) {
        for (const float preferred : {210.0f, 290.0f}) {
            const float limit = c.inland * 192.0f * 0.85f;
            float tries[4] = {std::min(limit, preferred)};
            for (int k = 1; k < 4; ++k)
                tries[k] = tries[k - 1] * 0.8f;
            const float r = extreme_feature_radius(kExtremeReliefSeed, c, preferred);
            EXPECT_TRUE(r == 0.0f || std::find(std::begin(tries), std::end(tries), r) != std::end(tries))
                << r << " at " << c.x << ", " << c.z;
            capped += r == limit && limit < preferred;
            shrunk += r == tries[1] || r == tries[2] || r == tries[3];
        }
    }
    EXPECT_GT(capped, 0);
    EXPECT_GT(shrunk, 0);
}

// An extra feature takes the first of its site's three best-ranked kinds that fits, the ranking
// being the suitability plus up to a half from the site's hash.
TEST(ExtremeReliefLayout, ExtrasTakeTheirSitesBestFittingKind) {
    int extras = 0;
    for (uint64_t s = 0; s <= 6; ++s) {
        const uint64_t seed = kExtremeReliefSeed + s;
        const std::vector<ExtremeFeature>& features = extreme_relief_layout(seed).features;
        const std::vector<ExtremeCandidate> candidates = extreme_relief_candidates(seed);
        for (std::size_t n = 0; n < features.size(); ++n) {
            const ExtremeFeature& f = features[n];
            if (f.forced) continue;
            const auto site = std::find_if(candidates.begin(), candidates.end(), [&](const ExtremeCandidate& c) {
                return c.x == f.centre_x && c.z == f.centre_z;
            });
            ASSERT_NE(site, candidates.end());
            ++extras;
            std::array<float, 8> key{};
            std::array<int, 8> order{0, 1, 2, 3, 4, 5, 6, 7};
            for (int k = 0; k < 8; ++k)
                key[k] = landmark_suitability(static_cast<ExtremeKind>(k), *site) +
                         unit(std::rotl(site->hash, 5 * k + 13), 40) * 0.5f;
            std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return key[a] > key[b]; });
            std::optional<ExtremeKind> want;
            for (int t = 0; t < 3 && !want; ++t) {
                const auto kind = static_cast<ExtremeKind>(order[t]);
                const float r = extreme_feature_radius(seed, *site, extreme_kind_info(kind).preferred_radius);
                bool fits = r >= extreme_kind_info(kind).min_radius;
                for (std::size_t m = 0; m < n && fits; ++m) {
                    const float dx = features[m].centre_x - site->x, dz = features[m].centre_z - site->z;
                    fits = std::sqrt(dx * dx + dz * dz) > features[m].radius + r + 160.0f;
                }
                if (fits) want = kind;
            }
            ASSERT_TRUE(want);
            EXPECT_EQ(f.kind, *want) << "seed " << seed << " feature " << n;
        }
    }
    EXPECT_GT(extras, 0);
}

// Falls of terraces run on as rivers, a cataract's fall into its lake, an abyss fall into the void
// like a sea fall; the brink's half width keeps 0.6 for the builders.
TEST(ExtremeReliefLayout, FallsBecomeWaterfallsByStyle) {
    struct Case {
        uint8_t style;
        float width;
        WaterfallInto into;
        float half_width;
    };
    for (const Case c : {Case{0, 3.0f, WaterfallInto::River, 0.9f}, Case{1, 10.0f, WaterfallInto::Lake, 4.4f},
                         Case{2, 1.0f, WaterfallInto::Sea, 0.0f}}) {
        ExtremeFall e;
        e.start_x = 1.0f;
        e.start_z = 2.0f;
        e.dir_x = 0.6f;
        e.dir_z = 0.8f;
        e.end_x = 7.0f;
        e.end_z = 10.0f;
        e.width = c.width;
        e.top = 90;
        e.bottom = 40;
        e.foot = 5.5f;
        e.style = c.style;
        const Waterfall w = extreme_fall_waterfall(e);
        EXPECT_EQ(w.into, c.into) << int(c.style);
        EXPECT_FLOAT_EQ(w.half_width, c.half_width) << int(c.style);
        EXPECT_EQ(w.top_x, 1.0f);
        EXPECT_EQ(w.foot_z, 10.0f);
        EXPECT_EQ(w.dir_z, 0.8f);
        EXPECT_EQ(w.top_level, 90);
        EXPECT_EQ(w.bottom_level, 40);
        EXPECT_EQ(w.pool_radius, 5.5f);
    }
}

}  // namespace
}  // namespace mf::world
