#include "world/water/rivers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/json.h"
#include "base/num.h"
#include "base/panic.h"
#include "surveys/waterfall_probe.h"
#include "world/climate/island_climate.h"
#include "world/climate/islands.h"
#include "world/core/noise.h"
#include "world/core/terrain_hash.h"
#include "world/core/thread_modes.h"
#include "world/core/vertex.h"
#include "world/gen/column/column_cache.h"
#include "world/gen/surveys/river_survey.h"
#include "world/gen/waters/crevasse_falls.h"
#include "world/gen/waters/waves.h"
#include "world/mesh/waterfall_mesh.h"
#include "world/seeds/world_kind.h"
#include "world/water/coast.h"
#include "world/water/column.h"
#include "world/water/island_column.h"
#include "world/water/waterfall_sites.h"

namespace mf::world {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// A region that lies on no island: planning it samples nothing and yields an empty network.
RiverRegion sea_region(uint64_t key) {
    return RiverRegion{key, 900000.0f, 900000.0f, 900100.0f, 900100.0f};
}

// The falls around a point: river falls of the island's plan come in with the crevasse and
// landmark falls, nearest first, and none lies beyond the radius.
TEST(WaterfallsNear, RiverFallsOfThePlanAreSightedNearestFirst) {
    const uint64_t seed = 42;
    const IslandHit hit = island_at(seed, 0.0f, 0.0f);
    const std::optional<RiverRegion> region = river_region_of_hit(hit);
    ASSERT_TRUE(region);
    const SharedRiverNetwork net = river_network(seed, *region);
    ASSERT_TRUE(net);
    const auto fall = std::find_if(net->waterfalls.begin(), net->waterfalls.end(), [&](const Waterfall& f) {
        const IslandHit at = island_at(seed, std::floor(f.top_x / 24.0f) * 24.0f + 12.0f,
                                       std::floor(f.top_z / 24.0f) * 24.0f + 12.0f);
        return at.found && at.land > -0.14f && river_region_of_hit(at)->key == region->key;
    });
    ASSERT_NE(fall, net->waterfalls.end());
    const float radius = 40.0f;
    const std::vector<FallSighting> seen =
        waterfalls_near(seed, fall->top_x + 3.0f, fall->top_z - 2.0f, radius);
    const auto same = std::find_if(seen.begin(), seen.end(), [&](const FallSighting& s) {
        return s.source == 0 && s.fall.top_x == fall->top_x && s.fall.top_z == fall->top_z;
    });
    ASSERT_NE(same, seen.end());
    EXPECT_EQ(same->brink_level, static_cast<float>(fall->top_level));
    EXPECT_EQ(same->drop, static_cast<float>(fall->top_level - fall->bottom_level));
    EXPECT_EQ(same->width, 2.0f * fall->half_width);
    float last = -1.0f;
    for (const FallSighting& s : seen) {
        const float d = std::hypot(s.brink_x - (fall->top_x + 3.0f), s.brink_z - (fall->top_z - 2.0f));
        EXPECT_LE(d, radius);
        EXPECT_GE(d, last);
        last = d;
    }
}

TEST(WaterfallsNear, ARectangleHoldsTheFallsWhoseBrinkLiesOnItsLowEdgesButNotItsHighOnes) {
    const uint64_t seed = 42;
    const IslandHit hit = island_at(seed, 0.0f, 0.0f);
    const std::optional<RiverRegion> region = river_region_of_hit(hit);
    ASSERT_TRUE(region);
    const SharedRiverNetwork net = river_network(seed, *region);
    ASSERT_TRUE(net);
    const auto fall = std::find_if(net->waterfalls.begin(), net->waterfalls.end(), [&](const Waterfall& f) {
        const auto at = river_region_at(seed, f.top_x, f.top_z);
        return at && at->key == region->key;
    });
    ASSERT_NE(fall, net->waterfalls.end());
    const auto holds = [&](float x0, float z0, float x1, float z1) {
        const std::vector<Waterfall> in = waterfalls_in_rect(seed, x0, z0, x1, z1);
        return std::any_of(in.begin(), in.end(), [&](const Waterfall& f) {
            return f.top_x == fall->top_x && f.top_z == fall->top_z;
        });
    };
    const float x = fall->top_x, z = fall->top_z;
    EXPECT_TRUE(holds(x, z, x + 0.5f, z + 0.5f));
    EXPECT_TRUE(holds(x - 0.5f, z - 0.5f, x + 0.5f, z + 0.5f));
    EXPECT_FALSE(holds(x - 0.5f, z - 0.5f, x, z + 0.5f));
    EXPECT_FALSE(holds(x - 0.5f, z - 0.5f, x + 0.5f, z));
    // A rectangle whose centre is at sea sees no falls.
    EXPECT_TRUE(waterfalls_in_rect(seed, 900000.0f, 900000.0f, 900010.0f, 900010.0f).empty());
}

TEST(RiverCache, TwoThreadsAskingForOneRegionPlanItOnce) {
    const uint64_t seed = 0x5EA0001;
    const RiverRegion region = sea_region(0xA11CE);
    const uint64_t before = river_cache_counters().plans;
    SharedRiverNetwork a, b;
    std::thread t1([&] { a = river_network(seed, region); });
    std::thread t2([&] { b = river_network(seed, region); });
    t1.join();
    t2.join();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a.get(), b.get());
    EXPECT_EQ(river_cache_counters().plans, before + 1);
    EXPECT_EQ(river_network(seed, region).get(), a.get());
    EXPECT_EQ(river_cache_counters().plans, before + 1);
}

TEST(RiverCache, TryStartsExactlyOneRiversThread) {
    const uint64_t seed = 0x5EA0002;
    const RiverRegion region = sea_region(0xB0B);
    const uint64_t threads = river_cache_counters().rivers_threads;
    EXPECT_EQ(try_river_network(seed, region), nullptr);
    EXPECT_EQ(river_cache_counters().rivers_threads, threads + 1);
    (void)try_river_network(seed, region);  // pending or built: either way no second thread
    EXPECT_EQ(river_cache_counters().rivers_threads, threads + 1);
    // Waits for the thread however slow the machine, up to a deadline no build comes near.
    SharedRiverNetwork net;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    while (!(net = try_river_network(seed, region)) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_NE(net, nullptr);
    EXPECT_EQ(river_network(seed, region).get(), net.get());
    EXPECT_EQ(river_cache_counters().rivers_threads, threads + 1);
}

// ---- Planning on synthetic grids ----

RiverGrid grid_of(uint64_t n) {
    return RiverGrid{n, (n + 1) / 2, 0.0f, 0.0f};
}

TEST(RiverPlan, ClosedBowlBecomesOneLakeAndSmallOrLowPitsDoNot) {
    // A 5 × 8 bowl at 4.4 under ground at 7.4.
    const uint64_t n = 20;
    std::vector<float> height(n * n, 7.4f), rain(n * n, 0.3f);
    for (uint64_t r = 6; r < 14; ++r)
        for (uint64_t c = 7; c < 12; ++c)
            height[r * n + c] = 4.4f;
    const RiverNetwork bowl = plan_from_grids(1, grid_of(n), height, rain);
    ASSERT_EQ(bowl.lakes.size(), 1u);
    EXPECT_EQ(bowl.lakes[0].level, 7);
    EXPECT_EQ(bowl.lakes[0].deep_cells, 40u);
    EXPECT_NEAR(bowl.lakes[0].max_depth, 2.6f, 1e-5f);
    EXPECT_EQ(bowl.lake_ids[6 * n + 7], 1);
    EXPECT_EQ(bowl.lake_ids[0], 0);
    EXPECT_EQ(bowl.land_cells, n * n);

    // One deep cell fills to its rim and drains; a bowl at sea level is never a lake.
    std::vector<float> pit(n * n, 10.0f);
    pit[10 * n + 10] = 5.0f;
    EXPECT_TRUE(plan_from_grids(1, grid_of(n), pit, rain).lakes.empty());
    std::vector<float> low(n * n, 3.4f);
    for (uint64_t r = 6; r < 14; ++r)
        for (uint64_t c = 7; c < 12; ++c)
            low[r * n + c] = 2.6f;
    EXPECT_TRUE(plan_from_grids(1, grid_of(n), low, rain).lakes.empty());
}

// A valley sloping west to the sea in column 0, with a cliff at column 12.
RiverNetwork valley(uint64_t n) {
    std::vector<float> height(n * n), rain(n * n, 50.0f);
    for (uint64_t r = 0; r < n; ++r) {
        for (uint64_t c = 0; c < n; ++c) {
            const float across = std::fabs(static_cast<float>(r) - static_cast<float>(n / 2));
            height[r * n + c] =
                c == 0 ? kNaN : 3.0f + 0.5f * static_cast<float>(c) + across + (c >= 12 ? 9.0f : 0.0f);
        }
    }
    return plan_from_grids(7, grid_of(n), height, rain);
}

TEST(RiverPlan, ValleyRiverReachesTheSeaWithAMouthAndAFall) {
    const uint64_t n = 30;
    const RiverNetwork net = valley(n);
    ASSERT_FALSE(net.reaches.empty());
    const Reach& trunk = net.reaches.front();
    EXPECT_EQ(trunk.end, ReachEnd::Sea);
    // The mouth lies 16 m beyond the sea cell's centre, continuing west.
    EXPECT_NEAR(trunk.mouth_x, 8.0f - 16.0f, 0.01f);
    EXPECT_NEAR(trunk.mouth_z, (static_cast<float>(n / 2) + 0.5f) * 16.0f, 0.01f);
    EXPECT_GE(trunk.drop, 9);
    ASSERT_FALSE(net.waterfalls.empty());
    const Waterfall& fall = net.waterfalls.front();
    EXPECT_GT(fall.top_level - fall.bottom_level, 5);
    EXPECT_LT(fall.dir_x, 0.0f);
    EXPECT_NEAR(std::hypot(fall.dir_x, fall.dir_z), 1.0f, 1e-5f);
    EXPECT_GT(fall.pool_radius, 0.0f);
    // The index lists the fall in the cell of its foot, after the segments.
    const auto [first, last] = net.items_at(fall.foot_x, fall.foot_z);
    const auto fall_item = std::find(first, last, static_cast<int32_t>(kWaterfallItem));
    ASSERT_NE(fall_item, last);
    EXPECT_TRUE(std::all_of(fall_item, last,
                            [](int32_t i) { return (static_cast<uint32_t>(i) & kWaterfallItem) != 0; }));
    EXPECT_EQ(net.cell_starts.size(), net.index_size * net.index_size + 1);
    EXPECT_EQ(net.cell_starts.back(), net.cell_items.size());
    // A river rising on dry land starts at no lake.
    EXPECT_EQ(trunk.start_lake, 0);
    // Every segment is listed in the index cells of its ends, the cells on the grid's edge too.
    for (std::size_t i = 0; i < net.segments.size(); ++i) {
        const RiverSegment& s = net.segments[i];
        for (const auto& [x, z] : {std::pair{s.a_x, s.a_z}, std::pair{s.b_x, s.b_z}}) {
            if (x < net.origin_x || z < net.origin_z) continue;
            const auto [first, last] = net.items_at(x, z);
            EXPECT_NE(std::find(first, last, static_cast<int32_t>(i)), last) << i << " at " << x << " " << z;
        }
    }
}

TEST(RiverPlan, CourseLengthsFollowConfluencesAndStopOnCycles) {
    RiverNetwork net;
    net.reaches.resize(3);
    net.reaches[0] = Reach{0, -1, 0.0f, 500.0f};
    net.reaches[0].end = ReachEnd::Sea;
    net.reaches[1] = Reach{1, 0, 200.0f, 100.0f};
    net.reaches[1].end = ReachEnd::Confluence;
    net.reaches[2] = Reach{1, 2, 0.0f, 50.0f};  // joins itself
    net.reaches[2].end = ReachEnd::Confluence;
    const std::vector<float> courses = reach_course_lengths(net);
    ASSERT_EQ(courses.size(), 3u);
    EXPECT_FLOAT_EQ(courses[0], 500.0f);
    EXPECT_FLOAT_EQ(courses[1], 100.0f + 300.0f);
    EXPECT_FLOAT_EQ(courses[2], 50.0f);
}

// ---- The hydrology report and plan ----

using base::json::Value;

int64_t json_int(const Value& v, std::string_view a, std::string_view b = {}) {
    const Value* x = v.find(a);
    if (x && !b.empty()) x = x->find(b);
    if (!x || !x->as_number()) return -1;
    return static_cast<int64_t>(*x->as_number());
}

// Each background pixel shows its column: open sea (water below level 4 over ground below 3),
// river water, other inland water, or land shaded by height. Seed 1 has water at level 4 over
// ground below 3 in its preview, which is not open sea.
TEST(RiverSurvey, PreviewColoursTheColumnsUnderIt) {
    for (const uint64_t seed : {uint64_t{42}, uint64_t{1}}) {
        SCOPED_TRACE(seed);
        constexpr int32_t w = 100, scale = 24, e = 1200;
        std::vector<uint8_t> px(w * w * 3, 0);
        render_river_preview(seed, w, scale, e, px);
        int sea = 0, inland = 0, land = 0, level_four = 0;
        for (int32_t j = 0; j < w; ++j) {
            for (int32_t i = 0; i < w; ++i) {
                const Column c = sample_column_cached(seed, i * scale - e, e - j * scale);
                std::array<uint8_t, 3> want;
                level_four += c.height < 3 && c.water_level == 4;
                if (c.height < 3 && c.water_level < 4) {
                    want = {30, 70, 120};
                    ++sea;
                } else if (c.height < c.water_level) {
                    want = c.biome.kind == BiomeKind::River ? std::array<uint8_t, 3>{40, 150, 230}
                                                            : std::array<uint8_t, 3>{30, 120, 200};
                    ++inland;
                } else {
                    const float t = std::clamp(static_cast<float>(c.height - 3) / 80.0f, 0.0f, 1.0f);
                    want = {uint8_t(120.0f + 110.0f * t), uint8_t(150.0f + 70.0f * t),
                            uint8_t(90.0f + 140.0f * t)};
                    ++land;
                }
                const uint8_t* p = px.data() + (static_cast<std::size_t>(j) * w + i) * 3;
                EXPECT_EQ((std::array<uint8_t, 3>{p[0], p[1], p[2]}), want) << i << "," << j;
            }
        }
        EXPECT_GT(sea, 100);
        EXPECT_GT(land, 100);
        if (seed == 1) EXPECT_GT(level_four, 0);
        (void)inland;
    }
}

// The plan: the background under the rivers of every region found within r, each segment walked
// in 4 m steps up to its end, and each fall's brink as a 3 × 3 red square; only pixels inside the
// image are drawn. Seed 1 has rivers past the right edge above the last row, where a point one
// past the row would land on the next row's first pixel.
TEST(RiverSurvey, PlanDrawsTheSegmentsAndFallsOfTheRegions) {
    struct Case {
        uint64_t seed;
        int32_t r;
        bool past_the_right_edge;
    };
    for (const Case& c : {Case{42, 800, false}, Case{1, 600, true}}) {
        const uint64_t seed = c.seed;
        const int32_t r = c.r;
        SCOPED_TRACE(seed);
        const RiverPlanImage img = draw_river_map(seed, r);
        ASSERT_EQ(img.side, 2 * r / 8);
        std::vector<uint8_t> want(static_cast<std::size_t>(img.side) * img.side * 3, 0);
        render_river_preview(seed, img.side, 8, r, want);
        const auto put = [&](int32_t px, int32_t py, std::array<uint8_t, 3> c) {
            if (px < 0 || py < 0 || px >= img.side || py >= img.side) return;
            std::copy(c.begin(), c.end(),
                      want.begin() + (static_cast<std::ptrdiff_t>(py) * img.side + px) * 3);
        };
        const auto pixel = [&](float x, float z) {
            return std::pair{(static_cast<int32_t>(x) + r) / 8, (r - static_cast<int32_t>(z)) / 8};
        };
        int past_edge = 0, past_right = 0, drawn = 0;
        for (const RiverRegion& region : river_regions_near_origin(seed, r)) {
            const SharedRiverNetwork net = river_network(seed, region);
            for (const RiverSegment& s : net->segments) {
                const float l = std::hypot(s.b_x - s.a_x, s.b_z - s.a_z);
                const auto steps = static_cast<int32_t>(std::ceil(l / 4.0f));
                for (int32_t v = 0; v <= steps; ++v) {
                    const float t = std::min(static_cast<float>(v) * 4.0f / std::max(l, 0.001f), 1.0f);
                    const auto [px, py] = pixel(s.a_x + (s.b_x - s.a_x) * t, s.a_z + (s.b_z - s.a_z) * t);
                    past_edge += px == img.side || py == img.side;
                    past_right += px == img.side && py >= 0 && py < img.side - 1;
                    ++drawn;
                    put(px, py, {120, 230, 255});
                }
            }
            for (const Waterfall& f : net->waterfalls) {
                const auto [px, py] = pixel(f.top_x, f.top_z);
                for (int32_t dy = -1; dy <= 1; ++dy)
                    for (int32_t dx = -1; dx <= 1; ++dx)
                        put(px + dx, py + dy, {230, 30, 30});
            }
        }
        ASSERT_GT(drawn, 100);
        EXPECT_GT(past_edge, 0) << "some river should reach past the image's far edges";
        if (c.past_the_right_edge) EXPECT_GT(past_right, 0);
        std::size_t differing = 0;
        for (std::size_t k = 0; k < want.size(); ++k)
            differing += want[k] != img.rgb[k];
        EXPECT_EQ(differing, 0u);
    }
}

// The report against the networks it is made of: the reaches by their ends, the length bins at
// their edges 0, 250, 500, 1000, 2000, 4000, the falls by what they drop into, and the lake with the
// most deep cells.
TEST(RiverSurvey, ReportCountsTheReachesAndLakesOfItsRegions) {
    const uint64_t seed = 42;
    const Value report = survey_rivers(seed);
    std::vector<RiverRegion> regions = river_regions_near_origin(seed, 2400);
    std::sort(regions.begin(), regions.end(),
              [](const RiverRegion& a, const RiverRegion& b) { return a.key < b.key; });
    int64_t sea = 0, lake = 0, confluence = 0, lakes = 0, falls = 0;
    std::array<int64_t, 3> into{};  // river, lake, sea
    std::array<int64_t, 6> bins{};
    const float edges[] = {0.0f, 250.0f, 500.0f, 1000.0f, 2000.0f, 4000.0f, 1e9f};
    const Lake* largest = nullptr;
    std::vector<SharedRiverNetwork> nets;
    for (const RiverRegion& region : regions) {
        nets.push_back(river_network(seed, region));
        for (const Reach& reach : nets.back()->reaches) {
            sea += reach.end == ReachEnd::Sea;
            lake += reach.end == ReachEnd::Lake;
            confluence += reach.end == ReachEnd::Confluence;
            for (std::size_t b = 0; b < 6; ++b)
                bins[b] += edges[b] <= reach.length && reach.length < edges[b + 1];
        }
        for (const Waterfall& f : nets.back()->waterfalls) {
            ++falls;
            into[static_cast<std::size_t>(f.into)] += 1;
        }
        for (const Lake& l : nets.back()->lakes) {
            ++lakes;
            if (!largest || largest->deep_cells < l.deep_cells) largest = &l;
        }
    }
    ASSERT_GT(sea + lake + confluence, 10);
    EXPECT_EQ(json_int(report, "regions"), static_cast<int64_t>(regions.size()));
    EXPECT_EQ(json_int(report, "reaches"), sea + lake + confluence);
    EXPECT_EQ(json_int(report, "reach_end", "sea"), sea);
    EXPECT_EQ(json_int(report, "reach_end", "lake"), lake);
    EXPECT_EQ(json_int(report, "reach_end", "confluence"), confluence);
    EXPECT_EQ(json_int(report, "trunks_to_sea_or_lake"), sea + lake);
    const char* names[] = {"0-250", "250-500", "500-1000", "1000-2000", "2000-4000", "4000+"};
    for (std::size_t b = 0; b < 6; ++b)
        EXPECT_EQ(json_int(report, "reach_length_hist_m", names[b]), bins[b]) << names[b];
    EXPECT_EQ(json_int(report, "lakes"), lakes);
    EXPECT_EQ(json_int(report, "waterfalls"), falls);
    EXPECT_EQ(json_int(report, "waterfalls_into", "river"), into[0]);
    EXPECT_EQ(json_int(report, "waterfalls_into", "lake"), into[1]);
    EXPECT_EQ(json_int(report, "waterfalls_into", "sea"), into[2]);
    const Value* at = report.find("largest_lake_at");
    ASSERT_NE(at, nullptr);
    if (!largest) {
        EXPECT_TRUE(at->is_null());
    } else {
        ASSERT_TRUE(at->as_array());
        EXPECT_EQ(*at, Value(Value::Array{Value(static_cast<int64_t>(std::round(largest->centre_x))),
                                          Value(static_cast<int64_t>(std::round(largest->centre_z)))}));
    }
}

// ---- Carving ----

RiverNetwork lake_network(int32_t level) {
    RiverNetwork net;
    net.grid_size = 4;
    net.index_size = 1;
    net.lake_ids.assign(16, 1);
    net.lakes.push_back(Lake{32.0f, 32.0f, level, 16, 3.0f});
    net.cell_starts = {0, 0};
    return net;
}

TEST(RiverCarve, LakesChannelsAndPlungePools) {
    const RiverNetwork lake = lake_network(9);
    const RiverColumn under = carve_with_network(1, lake, 24.0f, 24.0f, 6.0f, 1.0f);
    EXPECT_FLOAT_EQ(under.height, 3.6f);
    EXPECT_EQ(under.water_level, 9);
    EXPECT_EQ(under.wet, 1);
    const RiverColumn above = carve_with_network(1, lake, 24.0f, 24.0f, 20.0f, 1.0f);
    EXPECT_FLOAT_EQ(above.height, 20.0f);
    EXPECT_EQ(above.water_level, 3);
    EXPECT_EQ(above.wet, 0);

    RiverNetwork channel;
    channel.grid_size = 8;
    channel.index_size = 4;
    channel.lake_ids.assign(64, 0);
    channel.segments.push_back(RiverSegment{0.0f, 16.0f, 128.0f, 16.0f, 4.0f, 4.0f, 10, 1.0f, 0});
    Waterfall fall;
    fall.foot_x = 64.0f;
    fall.foot_z = 80.0f;
    fall.pool_radius = 5.0f;
    fall.bottom_level = 4;
    channel.waterfalls.push_back(fall);
    for (int i = 0; i < 16; ++i) {
        channel.cell_starts.push_back(static_cast<uint32_t>(channel.cell_items.size()));
        channel.cell_items.push_back(0);
        channel.cell_items.push_back(static_cast<int32_t>(kWaterfallItem));
    }
    channel.cell_starts.push_back(static_cast<uint32_t>(channel.cell_items.size()));
    const uint64_t seed = 42;
    const RiverColumn centre = carve_with_network(seed, channel, 40.0f, 16.0f, 20.0f, 1.0f);
    const float noise = (value_noise(seed ^ 0x77c1, 40.0f / 9.0f, 16.0f / 9.0f) - 0.5f) * 1.2f;
    EXPECT_NEAR(centre.height, 10.0f - 2.32f + 0.3f * noise, 1e-4f);
    EXPECT_EQ(centre.water_level, 10);
    EXPECT_EQ(centre.wet, 1);
    EXPECT_FLOAT_EQ(centre.bank_wetness, 1.0f);
    const RiverColumn foot = carve_with_network(seed, channel, 64.0f, 80.0f, 20.0f, 1.0f);
    EXPECT_FLOAT_EQ(foot.height, 4.0f - 4.5f);
    EXPECT_EQ(foot.water_level, 4);
    // Current along the channel, strongest on its centre line.
    const auto [vx, vz] = river_current_in(channel, 40.0f, 16.0f);
    EXPECT_FLOAT_EQ(vx, 1.1f);
    EXPECT_FLOAT_EQ(vz, 0.0f);
    EXPECT_EQ(river_current_in(channel, 40.0f, 60.0f), (std::pair{0.0f, 0.0f}));
}

// A network of `cells` × `cells` drainage cells with one 32 m index cell per two drainage cells,
// every index cell listing `items`.
RiverNetwork carve_fixture(uint64_t cells, std::vector<int32_t> items) {
    RiverNetwork net;
    net.grid_size = cells;
    net.index_size = cells / 2;
    net.lake_ids.assign(cells * cells, 0);
    for (uint64_t i = 0; i < net.index_size * net.index_size; ++i) {
        net.cell_starts.push_back(static_cast<uint32_t>(net.cell_items.size()));
        net.cell_items.insert(net.cell_items.end(), items.begin(), items.end());
    }
    net.cell_starts.push_back(static_cast<uint32_t>(net.cell_items.size()));
    return net;
}

TEST(RiverCarve, AnyOfTheFourDrainageCellsAroundAColumnPutsItUnderTheLake) {
    // (24, 24) lies between the centres of drainage cells (1, 1), (2, 1), (1, 2) and (2, 2).
    for (const auto& [c, r] : {std::pair{1, 1}, {2, 1}, {1, 2}, {2, 2}}) {
        RiverNetwork net = carve_fixture(4, {});
        net.lakes.push_back(Lake{32.0f, 32.0f, 9, 1, 3.0f});
        net.lake_ids[static_cast<std::size_t>(r * 4 + c)] = 1;
        const RiverColumn col = carve_with_network(1, net, 24.0f, 24.0f, 6.0f, 1.0f);
        EXPECT_FLOAT_EQ(col.height, 3.6f) << c << ", " << r;
        EXPECT_EQ(col.water_level, 9) << c << ", " << r;
        EXPECT_EQ(col.wet, 1) << c << ", " << r;
    }
    // A lake cell beyond those four only raises a rim: inside its 32 m square up to 0.6 above
    // its level, 10 m away from the square to 7.6 - 0.55·9.
    RiverNetwork near = carve_fixture(8, {});
    near.lakes.push_back(Lake{8.0f, 8.0f, 7, 1, 3.0f});
    near.lake_ids[0] = 1;
    const RiverColumn inside = carve_with_network(1, near, 24.0f, 8.0f, 0.0f, 1.0f);
    EXPECT_FLOAT_EQ(inside.height, 7.6f);
    EXPECT_EQ(inside.wet, 0);
    EXPECT_EQ(inside.water_level, 3);
    const RiverColumn away = carve_with_network(1, near, 34.0f, 8.0f, 0.0f, 1.0f);
    EXPECT_NEAR(away.height, 2.65f, 1e-5f);
    EXPECT_FLOAT_EQ(carve_with_network(1, near, 34.0f, 8.0f, 5.0f, 1.0f).height, 5.0f);
}

// One straight non-final channel along z = 16, half width 4, level 10, bank 1.
RiverNetwork carve_channel_fixture() {
    RiverNetwork net = carve_fixture(8, {0});
    net.segments.push_back(RiverSegment{0.0f, 16.0f, 128.0f, 16.0f, 4.0f, 4.0f, 10, 1.0f, 0});
    return net;
}

TEST(RiverCarve, BanksFollowTheProfileUpTo25MetresAndFadeOutBy46) {
    const RiverNetwork net = carve_channel_fixture();
    constexpr uint64_t seed = 42;
    constexpr float h = 40.0f, s = 0.5f;
    struct Case {
        float q;        // metres outside the bank
        float f;        // share of the bank profile
        float wetness;  // bank wetness
    };
    const Case cases[] = {
        {2.0f, 1.0f, 1.0f},
        {4.0f, 1.0f, 1.0f},
        {10.0f, 1.0f, 1.0f - smooth01(6.0f / 26.0f)},
        {17.0f, 1.0f, 0.5f},
        {25.0f, 1.0f, 1.0f - smooth01(21.0f / 26.0f)},
        {35.65f, 0.5f, 0.0f},
        {46.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        const float x = 40.0f, z = 20.0f + c.q;
        const float n = (value_noise(seed ^ 0x77c1, x / 9.0f, z / 9.0f) - 0.5f) * 1.2f;
        const float profile = 10.0f + 0.4f + n + c.q * (1.4f * s + 1.0f) * (0.9f * 1.0f + 0.55f);
        const RiverColumn col = carve_with_network(seed, net, x, z, h, s);
        EXPECT_NEAR(col.height, std::min(h, (1.0f - c.f) * h + c.f * profile), 1e-3f) << "q " << c.q;
        EXPECT_NEAR(col.bank_wetness, c.wetness, 1e-4f) << "q " << c.q;
        EXPECT_EQ(col.wet, 0) << "q " << c.q;
        EXPECT_EQ(col.water_level, 3) << "q " << c.q;
    }
}

TEST(RiverCarve, LeveesHoldTheHighestNearbyNonFinalLevelOnDryBanks) {
    // The low channel at z = 16 (level 2, edge at z = 20) is nearest to z = 20.3; a level-12
    // channel's bank lies 0.5 m away.
    struct Case {
        const char* label;
        uint8_t upper_final;
        float h;
        bool held;
    };
    const Case cases[] = {
        {"levee", 0, 20.0f, true},
        {"final reaches have none", 1, 20.0f, false},
        {"ground below 3 keeps none", 0, 2.9f, false},
    };
    for (const Case& c : cases) {
        RiverNetwork net = carve_fixture(8, {0, 1});
        net.segments.push_back(RiverSegment{0.0f, 16.0f, 128.0f, 16.0f, 4.0f, 4.0f, 2, 1.0f, 0});
        net.segments.push_back(RiverSegment{0.0f, 24.8f, 128.0f, 24.8f, 4.0f, 4.0f, 12, 1.0f, c.upper_final});
        const RiverColumn col = carve_with_network(42, net, 40.0f, 20.3f, c.h, 1.0f);
        EXPECT_EQ(col.wet, 0) << c.label;
        if (c.held) {
            EXPECT_FLOAT_EQ(col.height, 12.0f) << c.label;
        } else {
            EXPECT_LT(col.height, 6.0f) << c.label;
        }
    }
}

TEST(RiverCarve, AnIndexCellWithOnlyAFallLeavesDistantGroundAlone) {
    RiverNetwork net = carve_fixture(8, {static_cast<int32_t>(kWaterfallItem)});
    Waterfall fall;
    fall.foot_x = 100.0f;
    fall.foot_z = 100.0f;
    fall.pool_radius = 4.0f;
    fall.bottom_level = 6;
    net.waterfalls.push_back(fall);
    const RiverColumn col = carve_with_network(42, net, 40.0f, 20.0f, 20.0f, 1.0f);
    EXPECT_FLOAT_EQ(col.height, 20.0f);
    EXPECT_EQ(col.bank_wetness, 0.0f);
    EXPECT_EQ(col.wet, 0);
    EXPECT_EQ(col.water_level, 3);
    // Beside the pool, dry ground is raised to the pool's level.
    EXPECT_FLOAT_EQ(carve_with_network(42, net, 106.0f, 100.0f, 2.0f, 1.0f).height, 6.0f);
    EXPECT_FLOAT_EQ(carve_with_network(42, net, 107.5f, 100.0f, 2.0f, 1.0f).height, 2.0f);
}

TEST(RiverCarve, CurrentRunsDownTheNearestChannelAndStopsAtItsBank) {
    const RiverNetwork net = carve_channel_fixture();
    struct Case {
        float z;
        float speed;
    };
    // 0.85·D + 0.25 with D = 1 - distance / half width; nothing at or beyond the bank.
    const Case cases[] = {{16.0f, 1.1f},     {18.0f, 0.675f}, {13.0f, 0.4625f},
                          {19.9f, 0.27125f}, {20.0f, 0.0f},   {23.0f, 0.0f}};
    for (const Case& c : cases) {
        const auto [vx, vz] = river_current_in(net, 40.0f, c.z);
        EXPECT_NEAR(vx, c.speed, 1e-5f) << "z " << c.z;
        EXPECT_EQ(vz, 0.0f) << "z " << c.z;
    }
    // A channel of no length has no direction to flow in.
    RiverNetwork still = carve_fixture(8, {0});
    still.segments.push_back(RiverSegment{40.0f, 16.0f, 40.0f, 16.0f, 4.0f, 4.0f, 10, 1.0f, 0});
    EXPECT_EQ(river_current_in(still, 41.0f, 16.0f), (std::pair{0.0f, 0.0f}));
}

// ---- Waterfall sheets, landings and pools ----

Waterfall fall_of(float half_width, int32_t top, int32_t bottom) {
    Waterfall f;
    f.dir_x = 1.0f;
    f.half_width = half_width;
    f.top_level = top;
    f.bottom_level = bottom;
    f.pool_radius = 4.0f;
    return f;
}

TEST(WaterfallSheet, VertexCountsFollowWidthAndDrop) {
    struct Case {
        float half_width;
        int32_t drop;
        std::size_t quads;
    };
    for (const Case& c : {Case{-0.1f, 2, 8 * 2}, Case{3.0f, 30, 12 * 5}, Case{200.0f, 1000, 64 * 96}}) {
        MeshBuffers mesh;
        waterfall_sheet_mesh(mesh, fall_of(c.half_width, 50, 50 - c.drop));
        EXPECT_EQ(mesh.vertices.size(), c.quads * 4) << c.half_width;
        EXPECT_EQ(mesh.indices.size(), c.quads * 6);
        EXPECT_EQ(mesh.vertices.front().tile, kStreamTile);
    }
    MeshBuffers mesh;
    waterfall_sheet_mesh(mesh, fall_of(3.0f, 50, 20));
    // Drop 30 and half width 3.6 pack as 30 + 4096 · round(7.2 · 1.09).
    EXPECT_FLOAT_EQ(mesh.vertices.front().value, 30.0f + 4096.0f * 8.0f);
    EXPECT_FLOAT_EQ(mesh.vertices.front().y, 50.02f);
}

TEST(WaterfallSheet, SamplesSitInTheMiddlesOfTheDrawnCells) {
    // Half-width 20 draws 28 columns, as many as the samples have, so each sample is the middle of
    // the drawn quad of the same cell.
    for (const int32_t drop : {5, 30}) {
        Waterfall f = fall_of(20.0f, 50, 50 - drop);
        f.dir_x = 0.6f;
        f.dir_z = 0.8f;
        f.top_x = 10.5f;
        f.top_z = -3.0f;
        MeshBuffers mesh;
        waterfall_sheet_mesh(mesh, f);
        const std::vector<SheetSample> samples = waterfall_sheet_samples(f);
        const std::size_t rows = drop == 5 ? 8 : 12;
        ASSERT_EQ(samples.size(), 28 * rows);
        ASSERT_EQ(mesh.vertices.size(), samples.size() * 4);
        float top = 0.0f;
        for (std::size_t i = 0; i < samples.size(); ++i) {
            float x = 0.0f, y = 0.0f, z = 0.0f;
            for (std::size_t k = 0; k < 4; ++k) {
                x += mesh.vertices[4 * i + k].x / 4.0f;
                y += mesh.vertices[4 * i + k].y / 4.0f;
                z += mesh.vertices[4 * i + k].z / 4.0f;
            }
            EXPECT_NEAR(samples[i].x, x, 1e-4) << i;
            EXPECT_NEAR(samples[i].y, y, 1e-4) << i;
            EXPECT_NEAR(samples[i].z, z, 1e-4) << i;
            const std::size_t col = i % 28;
            EXPECT_GE(samples[i].weight, 0.0f);
            EXPECT_LE(samples[i].weight, 1.0f);
            if (col == 0 || col == 27) EXPECT_EQ(samples[i].weight, 0.0f) << i;
            top = std::max(top, samples[i].weight);
        }
        EXPECT_EQ(samples[13].weight, top);
        EXPECT_EQ(samples[14].weight, top);
        EXPECT_LT(samples[12].weight, top);
    }
    Waterfall still = fall_of(2.0f, 50, 40);
    still.dir_x = 0.0f;
    EXPECT_TRUE(waterfall_sheet_samples(still).empty());
}

TEST(CrevasseFalls, TheTallestFallByDropThenWidth) {
    const auto fall = [](int32_t drop, float half_width, float x) {
        Waterfall f = fall_of(half_width, 10, 10 - drop);
        f.top_x = x;
        return f;
    };
    EXPECT_FALSE(tallest_crevasse_fall({}));
    struct Case {
        std::vector<Waterfall> falls;
        float want_x;
    };
    const Case cases[] = {
        {{fall(4, 99.0f, 1.0f), fall(5, 1.0f, 2.0f)}, 2.0f},                      // 501 over 499
        {{fall(5, 1.0f, 1.0f), fall(5, 1.0f, 2.0f)}, 1.0f},                       // equal: the first
        {{fall(5, 1.0f, 1.0f), fall(5, 1.5f, 2.0f), fall(3, 9.0f, 3.0f)}, 2.0f},  // the width breaks it
    };
    for (const Case& c : cases) {
        const auto best = tallest_crevasse_fall(c.falls);
        ASSERT_TRUE(best);
        EXPECT_EQ(best->top_x, c.want_x);
    }
}

Column dry_column(int32_t height) {
    Column c;
    c.height = height;
    c.water_level = 3;
    c.has_water = true;
    return c;
}

TEST(WaterfallLanding, TriesTheOffsetsInOrderAndStopsAtWater) {
    Waterfall f = fall_of(1.0f, 40, 20);
    f.top_x = 100.5f;
    std::vector<int32_t> visited;
    const ColumnSampler high = [&](int32_t x, int32_t) {
        visited.push_back(x);
        return dry_column(60);
    };
    EXPECT_FALSE(waterfall_landing(high, f, f.top_x, 0.5f).found);
    const float reach = fall_throw(20.0f);
    std::vector<int32_t> expected;
    for (const int o : {0, -1, 1, -2, 2, -3, 3, 4, -4, 5})
        expected.push_back(static_cast<int32_t>(std::floor(100.5f + 0.8f * static_cast<float>(o) + reach)));
    EXPECT_EQ(visited, expected);

    // Dry ground everywhere: the lowest candidate; water at offset 1 ends the search there.
    const ColumnSampler ground = [&](int32_t x, int32_t) {
        Column c = dry_column(10 + (x % 5));
        if (x == expected[2]) {
            c.height = 15;
            c.water_level = 18;
        }
        return c;
    };
    const WaterfallLanding wet = waterfall_landing(ground, f, f.top_x, 0.5f);
    ASSERT_TRUE(wet.found);
    EXPECT_FLOAT_EQ(wet.level, 18.0f);
    EXPECT_FLOAT_EQ(wet.depth, 3.0f);
    f.pool_radius = 0.0f;
    EXPECT_FALSE(waterfall_landing(ground, f, f.top_x, 0.5f).found);
}

TEST(PlungePool, DiscHas319VerticesAndShrinksOnDryGround) {
    const Waterfall f = fall_of(1.0f, 30, 20);
    const ColumnSampler flat = [](int32_t, int32_t) { return dry_column(20); };
    const ColumnSampler lake = [](int32_t, int32_t) {
        Column c = dry_column(16);
        c.water_level = 20;
        return c;
    };
    const auto dry = plunge_pool_disc(flat, f, 1.6f, 0.0f, 0.0f);
    const auto wet = plunge_pool_disc(lake, f, 1.6f, 0.0f, 0.0f);
    ASSERT_TRUE(dry && wet);
    EXPECT_EQ(dry->vertices.size(), 319u);
    EXPECT_TRUE(dry->dry);
    EXPECT_FALSE(wet->dry);
    EXPECT_NEAR(dry->mean_radius, 0.45f * wet->mean_radius, 1e-4f);
    EXPECT_FLOAT_EQ(dry->vertices.front().u, 0.5f);
    EXPECT_FLOAT_EQ(dry->vertices.back().y, 20.03f);
}

TEST(PlungePool, PoolAlwaysAndSprayFromADropOfThree) {
    const ColumnSampler flat = [](int32_t, int32_t) { return dry_column(20); };
    for (const auto& [top, spray] : {std::pair{22, false}, std::pair{23, true}}) {
        MeshBuffers mesh;
        waterfall_plunge_mesh(flat, mesh, fall_of(1.0f, top, 20), 1.6f, 0.0f, 0.0f);
        EXPECT_EQ(mesh.vertices.size(), 319u + (spray ? 28u : 0u)) << top;
        EXPECT_EQ(mesh.indices.size(), 3u * (560u + (spray ? 14u : 0u)));
        EXPECT_EQ(mesh.vertices.front().tile, 28u);
    }
}

// A fall without a landing search (no pool) stands its spray at the computed reach: flow along +x,
// width 1, drop 10, landing at the origin. The sheets are 7.5 wide, 1.875 downstream of the
// landing and about 4.356 high; the foam squares have half-sizes 4.65, 3.75 and 2.85.
TEST(PlungePool, SprayAndFoamSizesOfATenBlockDrop) {
    const ColumnSampler flat = [](int32_t, int32_t) { return dry_column(0); };
    Waterfall f = fall_of(0.4f, 10, 0);
    f.pool_radius = 0.0f;
    const float reach = std::sqrt(2.0f * 10.0f / 9.81f) * 2.2f + 0.35f;
    MeshBuffers mesh;
    waterfall_plunge_mesh(flat, mesh, f, 1.0f, -reach, 0.0f);
    ASSERT_EQ(mesh.vertices.size(), 28u);  // no pool: four sheets and three foam squares
    const auto& v = mesh.vertices;
    const float h = (0.4f * (1.0f / 6.0f + 0.35f) + 0.6f) * 5.4f;
    EXPECT_NEAR(h, 4.356f, 1e-3f);
    // The first sheet runs across the flow and faces back up it.
    EXPECT_NEAR(v[0].x, 1.875f, 1e-4f);
    EXPECT_NEAR(v[0].z, -3.75f, 1e-4f);
    EXPECT_NEAR(v[1].z, 3.75f, 1e-4f);
    EXPECT_NEAR(v[2].y, h, 1e-4f);
    EXPECT_FLOAT_EQ(v[0].nx, -1.0f);
    EXPECT_FLOAT_EQ(v[0].ny, 0.0f);
    EXPECT_NEAR(v[0].value, h, 1e-4f);
    // The third sheet runs along the flow.
    EXPECT_NEAR(v[8].x, 1.875f + 3.75f, 1e-4f);
    EXPECT_NEAR(v[9].x, 1.875f - 3.75f, 1e-4f);
    const float halves[] = {4.65f, 3.75f, 2.85f};
    const float heights[] = {0.823f, 1.694f, 2.827f};
    for (int j = 0; j < 3; ++j) {
        const auto& c = v[16 + 4 * j];
        EXPECT_NEAR(c.x, 1.875f - halves[j], 1e-4f) << j;
        EXPECT_NEAR(c.z, -halves[j], 1e-4f) << j;
        EXPECT_NEAR(c.y, heights[j], 1e-3f) << j;
        EXPECT_FLOAT_EQ(c.ny, 1.0f);
        EXPECT_EQ(c.tile, 28u);
    }
    // A fall of 200 clamps the height to 26·a and the width term to 80.
    MeshBuffers high;
    waterfall_plunge_mesh(flat, high, fall_of(0.4f, 200, 0), 1.0f, -reach, 0.0f);
    const auto& hv = high.vertices;
    const std::size_t s0 = hv.size() - 28;
    EXPECT_NEAR(hv[s0 + 2].y - hv[s0].y, 26.0f * (0.4f * (1.0f / 6.0f + 0.35f) + 0.6f), 1e-3f);
    EXPECT_NEAR(std::hypot(hv[s0 + 1].x - hv[s0].x, hv[s0 + 1].z - hv[s0].z), 0.25f * 80.0f + 5.0f, 1e-3f);
}

// The probe keeps the highest crevasse fall in the nine chunk squares around the nearest
// crossing that has any; without crossings (a negative half-size) it finds none.
TEST(WaterfallProbe, HighestCrevasseFallAroundTheNearestCrossing) {
    constexpr uint64_t kCrevasseSeed = 0xC7E'0001;  // the crevasse tests' Biomes seed
    const WaterfallProbe probe = waterfall_probe_sample(kCrevasseSeed, 0.5f, 0.5f, 2600);
    ASSERT_EQ(probe.crevasse.state, 1);
    const Waterfall& f = probe.crevasse.fall;
    EXPECT_EQ(probe.crevasse.brink, (std::array<float, 3>{f.top_x, float(f.top_level), f.top_z}));
    EXPECT_EQ(probe.crevasse.drop, float(f.top_level - f.bottom_level));
    EXPECT_EQ(probe.crevasse.width, 2.0f * f.half_width);
    EXPECT_GE(probe.crevasse.drop, 2.0f);
    // No fall of the squares around the first crossing with falls scores higher.
    bool seen = false;
    for (const auto& [x, z] : crevasse_river_crossings(kCrevasseSeed, 0, 0, 2600)) {
        std::vector<Waterfall> around;
        for (int32_t j = -1; j <= 1; ++j)
            for (int32_t i = -1; i <= 1; ++i) {
                const float x0 = 24.0f * float(base::floor_div(x, 24) + i),
                            z0 = 24.0f * float(base::floor_div(z, 24) + j);
                for (const Waterfall& w :
                     crevasse_waterfalls_in_rect(kCrevasseSeed, x0, z0, x0 + 24.0f, z0 + 24.0f))
                    around.push_back(w);
            }
        if (around.empty()) continue;
        for (const Waterfall& w : around)
            EXPECT_LE((w.top_level - w.bottom_level) * 100.0f + w.half_width,
                      probe.crevasse.drop * 100.0f + f.half_width);
        seen = std::any_of(around.begin(), around.end(), [&](const Waterfall& w) {
            return w.top_x == f.top_x && w.top_z == f.top_z && w.top_level == f.top_level;
        });
        break;
    }
    EXPECT_TRUE(seen);
    EXPECT_EQ(waterfall_probe_sample(kCrevasseSeed, 0.5f, 0.5f, -5).crevasse.state, 2);
    EXPECT_TRUE(probe.river.state == 0 || probe.river.state == 2);
}

// The nearest node of a list: the first of the list to start, replaced only by a strictly nearer
// one, so of two equally near nodes the earlier wins; the distance is horizontal.
TEST(NearestRiverNode, FirstOfTheNearestWinsOverHorizontalDistance) {
    auto node = [](float x, float z, int32_t top) {
        Waterfall f = fall_of(1.0f, top, top - 5);
        f.top_x = x;
        f.top_z = z;
        return f;
    };
    struct Case {
        const char* what;
        std::vector<Waterfall> nodes;
        int32_t top;  // of the node expected
        float distance;
    };
    const Case cases[] = {
        {"one node", {node(3, 4, 10)}, 10, 5.0f},
        {"a nearer one later", {node(30, 40, 10), node(-3, -4, 11), node(6, 8, 12)}, 11, 5.0f},
        {"equally near: the first", {node(0, 5, 10), node(5, 0, 11), node(-5, 0, 12)}, 10, 5.0f},
        {"nearest last", {node(0, 9, 10), node(0, 7, 11), node(0, -1, 12)}, 12, 1.0f},
    };
    for (const Case& c : cases) {
        const WaterfallSite site = nearest_node_of(c.nodes, 0.0f, 0.0f);
        ASSERT_TRUE(site.found) << c.what;
        EXPECT_EQ(site.fall.top_level, c.top) << c.what;
        EXPECT_FLOAT_EQ(site.distance, c.distance) << c.what;
    }
    EXPECT_FALSE(nearest_node_of({}, 0.0f, 0.0f).found);
}

// The query over a world: the nearest fall of the island's own network, nothing at sea, and on a
// thread that never waits nothing until the background build of the network is done.
TEST(NearestRiverNode, TheIslandsNetworkAtSeaAndWithoutWaiting) {
    constexpr uint64_t kFallSeed = 0xC7E'0001;  // a Biomes world with river falls near the origin
    const auto home = river_region_at(kFallSeed, 0.5f, 0.5f);
    ASSERT_TRUE(home);
    const SharedRiverNetwork net = river_network(kFallSeed, *home);
    ASSERT_TRUE(net && !net->waterfalls.empty());
    const Waterfall& some = net->waterfalls[net->waterfalls.size() / 2];
    const float qx = some.top_x + 7.0f, qz = some.top_z - 3.0f;
    ASSERT_EQ(river_region_at(kFallSeed, qx, qz)->key, home->key);
    const WaterfallSite site = nearest_river_node(kFallSeed, qx, qz);
    ASSERT_TRUE(site.found);
    for (const Waterfall& f : net->waterfalls)
        EXPECT_GE(std::hypot(f.top_x - qx, f.top_z - qz) + 1e-3f, site.distance);
    EXPECT_NEAR(site.distance, std::hypot(site.fall.top_x - qx, site.fall.top_z - qz), 1e-3f);

    // Out at sea: no island, no node, and no plan is asked for.
    std::optional<std::pair<float, float>> sea;
    for (int i = 0; i < 400 && !sea; ++i) {
        const float x = 700.0f * float(i % 17 - 8), z = 700.0f * float(i / 17 - 8);
        if (!river_region_at(kFallSeed, x, z)) sea = {x, z};
    }
    ASSERT_TRUE(sea);
    const uint64_t plans = river_cache_counters().plans;
    EXPECT_FALSE(nearest_river_node(kFallSeed, sea->first, sea->second).found);
    EXPECT_EQ(river_cache_counters().plans, plans);

    // An island of a seed no other test plans: the no-wait query starts one build and finds
    // nothing yet; once the build is joined it answers as the waiting query does.
    constexpr uint64_t kFreshSeed = 0x5EA0003;
    std::optional<std::pair<float, float>> island;
    for (int i = 0; i < 400 && !island; ++i) {
        const float x = 700.0f * float(i % 17 - 8), z = 700.0f * float(i / 17 - 8);
        if (river_region_at(kFreshSeed, x, z)) island = {x, z};
    }
    ASSERT_TRUE(island);
    const auto [fx, fz] = *island;
    const uint64_t threads = river_cache_counters().rivers_threads;
    {
        const ScopedThreadMode no_wait(ThreadMode::NoWaitRivers);
        EXPECT_FALSE(nearest_river_node(kFreshSeed, fx, fz).found);
        EXPECT_EQ(river_cache_counters().rivers_threads, threads + 1);
    }
    wait_for_river_builds();
    const uint64_t built = river_cache_counters().plans;
    const WaterfallSite waited = nearest_river_node(kFreshSeed, fx, fz);
    EXPECT_EQ(river_cache_counters().plans, built);
    ASSERT_TRUE(waited.found);
    const ScopedThreadMode no_wait(ThreadMode::NoWaitRivers);
    const WaterfallSite cached = nearest_river_node(kFreshSeed, fx, fz);
    EXPECT_EQ(cached.found, waited.found);
    EXPECT_EQ(cached.distance, waited.distance);
    EXPECT_EQ(river_cache_counters().rivers_threads, threads + 1);
}

TEST(WaterfallLoudness, NearFarAndSize) {
    WaterfallSite site;
    site.found = true;
    site.fall = fall_of(3.0f, 40, 20);  // s = 1
    EXPECT_FLOAT_EQ(waterfall_loudness_of(site, 0.0f, 30.0f, 0.0f), 1.0f);
    site.distance = 150.0f;
    EXPECT_FLOAT_EQ(waterfall_loudness_of(site, 150.0f, 30.0f, 0.0f), 0.0f);
    EXPECT_FLOAT_EQ(waterfall_loudness_of(WaterfallSite{}, 0.0f, 0.0f, 0.0f), 0.0f);
}

}  // namespace
}  // namespace mf::world

namespace mf::world {
namespace {

TEST(SurveyRows, WaterStylesAndWoodlandDensities) {
    base::json::Value::Object out;
    WaterStyleAccumulator glacial{10.0, 20.0, 30.0, 1.0, 4, 1};
    water_style_rows({{0, glacial}, {15, WaterStyleAccumulator{}}}, out);
    const base::json::Value& g = out.at("Glacial");
    EXPECT_EQ(*g.find("body_rgb"), base::json::Value(base::json::Value::Array{2.5, 5.0, 7.5}));
    EXPECT_EQ(*g.find("ice_share"), base::json::Value(0.25));
    EXPECT_EQ(*out.at("Rose").find("turbidity"), base::json::Value(nullptr));

    base::json::Value::Object woods;
    woodland_density_rows(
        {{"bare", WoodlandAccumulator{3, 0.0f, 1}}, {"grove", WoodlandAccumulator{30, 2.0f, 10}}}, woods);
    EXPECT_EQ(*woods.at("bare").find("hectares"), base::json::Value(0.0));
    EXPECT_EQ(*woods.at("bare").find("trees_per_ha"), base::json::Value(nullptr));
    EXPECT_EQ(*woods.at("grove").find("trees_per_ha"), base::json::Value(20.0));
    EXPECT_EQ(*woods.at("grove").find("extra_per_ha"), base::json::Value(5.0));
}

TEST(SurveyRows, WaveOpennessOrdersPointsAsTheirDrawnOpenness) {
    constexpr uint64_t kSeed = 0x3A7E'5001;  // Biomes, with coasts near the origin
    register_world_kind(kSeed, WorldKind::Biomes);
    // The nearest lattice point to the origin on row 0 by a coast (neither 0 nor 1).
    int32_t cx = 0;
    for (int32_t i = 0; i < 800; ++i) {
        cx = (i % 2 ? -1 : 1) * ((i + 1) / 2);
        const float o = wave_openness(kSeed, cx, 0);
        if (o > 0.0f && o < 1.0f) break;
    }
    ASSERT_GT(wave_openness(kSeed, cx, 0), 0.0f);
    ASSERT_LT(wave_openness(kSeed, cx, 0), 1.0f);
    // Corner points order as the openness the water surface carries there (the same blend of the
    // four lattice values, rounded to 1/512); y plays no part.
    std::vector<std::array<int32_t, 2>> points;
    for (int32_t z = -12; z <= 12; z += 3)
        for (int32_t x = 8 * cx - 12; x <= 8 * cx + 12; x += 3)
            points.push_back({x, z});
    int less = 0, equal = 0;
    for (const auto& [ax, az] : points) {
        for (const auto& [bx, bz] : points) {
            const std::array<float, 3> a{float(ax), 7.0f, float(az)}, b{float(bx), -40.0f, float(bz)};
            const std::strong_ordering got = compare_wave_openness(kSeed, a, b);
            EXPECT_EQ(got, std::strong_order(openness_at(kSeed, ax, az), openness_at(kSeed, bx, bz)))
                << ax << "," << az << " vs " << bx << "," << bz;
            less += got < 0;
            equal += got == 0;
        }
    }
    EXPECT_GT(less, 0);
    EXPECT_GT(equal, static_cast<int>(points.size()));
}

// Prop densities per woodland zone: in key order, a zero area counted as 0.001 ha (a NaN one
// too), an infinite area written as null with densities of 0; a counted zone without an area
// stops the survey.
TEST(SurveyRows, ZonePropDensities) {
    using base::json::Value;
    const std::map<std::string, ZonePropTally> tallies{
        {"open", {3, 1}}, {"deep", {2, 0}}, {"edge", {4, 2}}, {"lost", {1, 1}}};
    const std::map<std::string, float> areas{{"open", 0.0f},
                                             {"deep", std::numeric_limits<float>::infinity()},
                                             {"edge", 0.5f},
                                             {"lost", std::numeric_limits<float>::quiet_NaN()}};
    std::vector<std::pair<std::string, Value>> rows;
    zone_density_rows(tallies, areas, rows);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].first, "deep");
    EXPECT_EQ(rows[1].first, "edge");
    EXPECT_EQ(rows[3].first, "open");
    EXPECT_EQ(*rows[0].second.find("hectares"), Value(nullptr));
    EXPECT_EQ(*rows[0].second.find("props_per_ha"), Value(0.0));
    EXPECT_EQ(*rows[1].second.find("props_per_ha"), Value(8.0));
    EXPECT_EQ(*rows[1].second.find("surf_props_per_ha"), Value(4.0));
    EXPECT_EQ(*rows[2].second.find("hectares"), Value(double(0.001f)));
    EXPECT_EQ(*rows[3].second.find("hectares"), Value(double(0.001f)));
    EXPECT_EQ(*rows[3].second.find("props_per_ha"), Value(double(3.0f / 0.001f)));
    EXPECT_EQ(*rows[3].second.find("surf_props_per_ha"), Value(double(1.0f / 0.001f)));

    std::vector<std::pair<std::string, Value>> none;
    EXPECT_THROW(zone_density_rows(tallies, {{"open", 1.0f}}, none), Panic);
}

// Sampling work goes by whole rows: 10 rows on 4 threads are runs of 3 with a last run of 1; a
// 10-pixel preview on its 8 bands is five runs of 2. Bins count lo <= v < hi.
// The planner's ground height of a column: the island column as the river carver sees it, lifted
// to the coast's cliff height only less than 90 blocks inland (where the cliff applies and is no
// lower than the ground).
TEST(RiverPlanningHelpers, PreRiverHeightTakesTheCliffLiftOnlyNearTheCoast) {
    const uint64_t seed = 12345;
    const ScopedThreadMode sampling(ThreadMode::RiverSampling);
    int lifted = 0, beyond = 0;
    for (const auto& [x0, z0] : {std::pair{-1400, -3700}, std::pair{3335, -3200}}) {
        for (int32_t z = z0; z < z0 + 60; ++z) {
            for (int32_t x = x0; x < x0 + 60; ++x) {
                const float inland = island_at(seed, float(x), float(z)).land * 192.0f;
                if (!(inland >= 80.0f && inland < 100.0f)) continue;
                clear_recorded_river_height();
                (void)island_column(seed, x, z);
                const float d = take_recorded_river_height();
                if (std::isnan(d) || d < 2.0f) continue;
                const CliffHeight lift =
                    coast_cliff_height(seed, float(x), float(z), inland, round_to_i32(d));
                const bool applies = lift.raised && !(d > static_cast<float>(lift.height));
                const bool near_coast = inland < 90.0f;
                lifted += applies && near_coast;
                beyond += applies && !near_coast;
                const auto [ok, h] = pre_river_height(seed, x, z);
                ASSERT_TRUE(ok);
                EXPECT_EQ(h, applies && near_coast ? static_cast<float>(lift.height) : d) << x << " " << z;
            }
        }
    }
    EXPECT_GT(lifted, 10);
    EXPECT_GT(beyond, 10);
}

TEST(RiverPlanningHelpers, RowRunsAndBins) {
    using Runs = std::vector<std::pair<std::size_t, std::size_t>>;
    EXPECT_EQ(row_runs(10, 4), (Runs{{0, 3}, {3, 3}, {6, 3}, {9, 1}}));
    EXPECT_EQ(row_runs(10, 8), (Runs{{0, 2}, {2, 2}, {4, 2}, {6, 2}, {8, 2}}));
    EXPECT_EQ(row_runs(1, 8), (Runs{{0, 1}}));
    EXPECT_TRUE(row_runs(0, 3).empty());

    const std::vector<float> edges{0.0f, 1.0f, 2.0f};
    const std::vector<float> values{0.0f, 0.5f, 1.0f, 1.5f, 2.0f};
    EXPECT_EQ(bin_counts(edges, values), (std::vector<uint32_t>{2, 2}));
    EXPECT_TRUE(bin_counts(std::vector<float>{1.0f}, values).empty());
}

// Each thread keeps its own four latest plans: a fifth evicts the first, another thread sees none.
TEST(RiverPlanningHelpers, AFifthPlanCachedOnAThreadEvictsTheOldest) {
    std::thread([] {
        std::vector<SharedRiverNetwork> plans;
        for (uint64_t k = 0; k < 5; ++k) {
            plans.push_back(std::make_shared<const RiverNetwork>());
            cache_river_plan(7, 100 + k, plans.back());
            EXPECT_EQ(cached_river_plan(7, 100 + k), plans.back()) << k;
        }
        EXPECT_EQ(cached_river_plan(7, 100), nullptr);
        for (uint64_t k = 1; k < 5; ++k)
            EXPECT_EQ(cached_river_plan(7, 100 + k), plans[k]) << k;
        // Both keys must match.
        EXPECT_EQ(cached_river_plan(8, 101), nullptr);
        EXPECT_EQ(cached_river_plan(101, 7), nullptr);
        std::thread([] { EXPECT_EQ(cached_river_plan(7, 101), nullptr); }).join();
    }).join();
}

// The grid sampler gives the same grids on one thread as on several, and the preview the same
// pixels as the plan image it paints under.
TEST(RiverPlanningHelpers, SamplersDoNotDependOnTheirThreads) {
    const uint64_t seed = 42;
    const std::optional<RiverRegion> region = river_region_of_hit(island_at(seed, 0.0f, 0.0f));
    ASSERT_TRUE(region);
    const std::size_t n = 24;
    const float x0 = -192.0f, z0 = -192.0f;
    std::vector<float> h1(n * n, -1.0f), w1(n * n, -1.0f), h5 = h1, w5 = w1;
    sample_island_grid(seed, x0, z0, n, 1, region->key, h1, w1);
    sample_island_grid(seed, x0, z0, n, 5, region->key, h5, w5);
    EXPECT_EQ(h1, h5);
    EXPECT_EQ(w1, w5);
    EXPECT_TRUE(std::any_of(h1.begin(), h1.end(), [](float h) { return h != -1.0f; }));
    for (std::size_t k = 0; k < n * n; ++k) {
        if (h1[k] == -1.0f) {
            EXPECT_EQ(w1[k], -1.0f);
        } else {
            EXPECT_GE(w1[k], 0.3f);
        }
    }

    std::vector<uint8_t> a(10 * 10 * 3, 1), b(10 * 10 * 3, 2);
    render_river_preview(seed, 10, 8, 40, a);
    render_river_preview(seed, 10, 8, 40, b);
    EXPECT_EQ(a, b);
}

// The planner samples only the columns of its own island's region: asked for another key, the
// same grid stays untouched.
TEST(RiverPlanningHelpers, TheSamplerLeavesColumnsOfOtherRegionsUnsampled) {
    const uint64_t seed = 42;
    const std::optional<RiverRegion> region = river_region_of_hit(island_at(seed, 0.0f, 0.0f));
    ASSERT_TRUE(region);
    const std::size_t n = 16;
    const float x0 = -128.0f, z0 = -128.0f;
    std::vector<float> own(n * n, -1.0f), own_w(n * n, -1.0f), other(n * n, -1.0f), other_w(n * n, -1.0f);
    sample_island_grid(seed, x0, z0, n, 2, region->key, own, own_w);
    sample_island_grid(seed, x0, z0, n, 2, region->key ^ 0x5a5a5a5aull, other, other_w);
    EXPECT_TRUE(std::any_of(own.begin(), own.end(), [](float h) { return h != -1.0f; }));
    EXPECT_TRUE(std::all_of(other.begin(), other.end(), [](float h) { return h == -1.0f; }));
    EXPECT_TRUE(std::all_of(other_w.begin(), other_w.end(), [](float w) { return w == -1.0f; }));
}

// The planner's sampler against the sampling the plan's rules describe, made here the slow way:
// one cell after another in row order on this thread, the island under each cell centre, the
// whole column built under the sampling mode for the height its carver records, the island looked
// up again for the cliff lift, and the climate looked up again for the moisture.
void reference_grid(uint64_t seed, float x0, float z0, std::size_t n, uint64_t key,
                    std::vector<float>& height, std::vector<float>& rain) {
    const ScopedThreadMode sampling(ThreadMode::RiverSampling);
    for (std::size_t k = 0; k < n * n; ++k) {
        const float x = x0 + (static_cast<float>(k % n) + 0.5f) * 16.0f;
        const float z = z0 + (static_cast<float>(k / n) + 0.5f) * 16.0f;
        const IslandHit hit = island_at(seed, x, z);
        if (!hit.found || hit.land < -0.14f || river_region_of_hit(hit)->key != key) continue;
        const int32_t ix = base::floor_to<int32_t>(x), iz = base::floor_to<int32_t>(z);
        clear_recorded_river_height();
        (void)island_column(seed, ix, iz);
        float d = take_recorded_river_height();
        if (std::isnan(d)) continue;
        const float inland = island_at(seed, float(ix), float(iz)).land * 192.0f;
        if (d >= 2.0f && inland >= 0.0f && inland < 90.0f) {
            const CliffHeight lift = coast_cliff_height(seed, float(ix), float(iz), inland, round_to_i32(d));
            if (lift.raised && !(d > static_cast<float>(lift.height))) d = static_cast<float>(lift.height);
        }
        height[k] = d;
        rain[k] = std::clamp(climate_at(seed, x, z).moisture, 0.0f, 1.0f) + 0.3f;
    }
}

// Every field of a network but its build time, bit for bit.
std::vector<uint8_t> network_bytes(const RiverNetwork& n) {
    std::vector<uint8_t> out;
    const auto put = [&](const auto& v) {
        const auto* p = reinterpret_cast<const uint8_t*>(&v);
        out.insert(out.end(), p, p + sizeof v);
    };
    const auto all = [&](const auto&... v) { (put(v), ...); };
    all(n.lake_ids.size(), n.lakes.size(), n.segments.size(), n.waterfalls.size(), n.reaches.size());
    for (const uint16_t id : n.lake_ids)
        all(id);
    for (const Lake& l : n.lakes)
        all(l.centre_x, l.centre_z, l.level, l.deep_cells, l.max_depth);
    for (const RiverSegment& s : n.segments)
        all(s.a_x, s.a_z, s.b_x, s.b_z, s.half_width_a, s.half_width_b, s.level, s.bank, s.is_final);
    for (const Waterfall& f : n.waterfalls)
        all(f.top_x, f.top_z, f.dir_x, f.dir_z, f.foot_x, f.foot_z, f.half_width, f.top_level, f.bottom_level,
            f.pool_radius, f.into);
    for (const Reach& r : n.reaches)
        all(r.joins, r.joined_reach, r.junction_distance, r.length, r.mouth_x, r.mouth_z, r.drop, r.end_lake,
            r.start_lake, r.end);
    for (const uint32_t c : n.cell_starts)
        all(c);
    for (const int32_t c : n.cell_items)
        all(c);
    all(n.origin_x, n.origin_z, n.grid_size, n.index_size, n.land_cells);
    return out;
}

// The sampler walks each thread's rows band by band, takes the ground from the column without
// building the rest of it, and reuses the island hits it has: the grids must be the same bits as
// the slow way's, on windows of large islands (in the middle and across the coast, their columns
// split unevenly by the relief cells) and on whole small regions, whose plans must then be the
// same networks.
TEST(RiverPlanningHelpers, TheSamplerGivesTheGridsOfTheSlowWay) {
    struct Case {
        uint64_t seed;
        float x, z;            // a point of the region
        std::size_t col, row;  // first cell of the window in the region's grid
        std::size_t n;         // window side; 0: the whole grid, and its plan
        std::size_t reaches;   // at least this many in the plan
    };
    const Case cases[] = {
        {0xFA12E5, 0.0f, 0.0f, 160, 160, 30, 0},  // the middle of a large island
        {0xFA12E5, 0.0f, 0.0f, 20, 150, 30, 0},   // its coast
        {42, 0.0f, 0.0f, 150, 40, 30, 0},
        {2026, 0.0f, 0.0f, 100, 200, 30, 0},
        {12345, 3335.0f, -3200.0f, 0, 0, 0, 0},  // islets
        {7, 3335.0f, -3200.0f, 0, 0, 0, 0},
        {1, -1400.0f, -3700.0f, 0, 0, 0, 20},  // a small island with reaches, lakes and falls
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "seed " << c.seed << " at " << c.x << " " << c.z);
        const std::optional<RiverRegion> region = river_region_at(c.seed, c.x, c.z);
        ASSERT_TRUE(region);
        const RiverGrid grid = river_grid_of(*region);
        const std::size_t n = c.n == 0 ? static_cast<std::size_t>(grid.n) : c.n;
        ASSERT_LE(c.col + n, grid.n);
        ASSERT_LE(c.row + n, grid.n);
        const float x0 = grid.origin_x + 16.0f * static_cast<float>(c.col);
        const float z0 = grid.origin_z + 16.0f * static_cast<float>(c.row);
        std::vector<float> want_h(n * n, kNaN), want_r(n * n, 0.0f);
        reference_grid(c.seed, x0, z0, n, region->key, want_h, want_r);
        const auto sampled = static_cast<std::size_t>(
            std::count_if(want_h.begin(), want_h.end(), [](float h) { return !std::isnan(h); }));
        EXPECT_GT(sampled, n * n / 20);
        for (const std::size_t threads : {std::size_t{1}, std::size_t{3}, std::size_t{8}}) {
            std::vector<float> h(n * n, kNaN), r(n * n, 0.0f);
            sample_island_grid(c.seed, x0, z0, n, threads, region->key, h, r);
            std::size_t differ = 0;
            for (std::size_t k = 0; k < n * n; ++k)
                differ += std::bit_cast<uint32_t>(h[k]) != std::bit_cast<uint32_t>(want_h[k]) ||
                          std::bit_cast<uint32_t>(r[k]) != std::bit_cast<uint32_t>(want_r[k]);
            EXPECT_EQ(differ, 0u) << threads << " threads";
        }
        if (c.n != 0) continue;
        const RiverNetwork planned = plan_river_network(c.seed, *region);
        const RiverNetwork slow = plan_from_grids(c.seed, grid, want_h, want_r);
        EXPECT_GE(planned.reaches.size(), c.reaches);
        EXPECT_TRUE(network_bytes(planned) == network_bytes(slow));
    }
}

}  // namespace
}  // namespace mf::world
