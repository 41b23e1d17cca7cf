// The country traffic: which 192-block cell the pass fills next, what the survey of a cell's 36
// spots finds (coast, flat ground, mountain, desert) and what the cell then asks for by its rolls.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game/vehicles/vehicle_spawn.h"
#include "game/vehicles/vehicles_state.h"
#include "world/core/block.h"
#include "world/water/column.h"

namespace mf::game {
namespace {
namespace traffic_cases {

using world::Block;

// A cell hash whose six rolls u(h, 0), u(h, 10) … u(h, 50) are q0 … q50 / 1023.
uint64_t rolls(uint64_t q0, uint64_t q10, uint64_t q20, uint64_t q30, uint64_t q40, uint64_t q50) {
    return q0 | (q10 << 10) | (q20 << 20) | (q30 << 30) | (q40 << 40) | (q50 << 50);
}

// Standing still, the nine cells around are filled one per call, the row to the north first and
// west to east in each row; a cell already visited is passed over, and after nine there is none.
TEST(VehicleTraffic, TheNineCellsAroundAreFilledOnceEachRowByRow) {
    VehiclesState s;
    // x −1 lies in cell −1, z 383.5 in cell 1.
    const glm::vec3 player{-1.0f, 70.0f, 383.5f};
    s.spawn_cells.insert({0, 1});
    std::vector<std::pair<int32_t, int32_t>> got;
    for (int k = 0; k < 9; ++k)
        if (const auto c = next_traffic_cell(s, player)) got.push_back(*c);
    const std::vector<std::pair<int32_t, int32_t>> want{{-2, 0}, {-1, 0}, {0, 0},  {-2, 1},
                                                        {-1, 1}, {-2, 2}, {-1, 2}, {0, 2}};
    EXPECT_EQ(got, want);
    EXPECT_EQ(next_traffic_cell(s, player), std::nullopt);
    EXPECT_EQ(s.spawn_cells.size(), 9u);
    // One cell further east, the new column of three is filled, and nothing else.
    got.clear();
    while (const auto c = next_traffic_cell(s, player + glm::vec3(192.0f, 0.0f, 0.0f)))
        got.push_back(*c);
    EXPECT_EQ(got, (std::vector<std::pair<int32_t, int32_t>>{{1, 0}, {1, 1}, {1, 2}}));
}

// The fake world of a survey: spot k's column (in survey order) and the ground heights around it.
struct FakeCell {
    std::vector<world::Column> columns = std::vector<world::Column>(36);
    // The ground at offset (dx, dz) from spot k.
    std::function<int32_t(size_t k, int32_t dx, int32_t dz)> ground = [](size_t, int32_t, int32_t) {
        return 10;
    };
    std::vector<glm::ivec2> spots;

    TrafficSurvey survey(uint64_t h, int32_t cx, int32_t cz) {
        spots.clear();
        return survey_traffic_cell(
            h, cx, cz,
            [&](int32_t x, int32_t z) {
                spots.push_back({x, z});
                return columns.at(spots.size() - 1);
            },
            [&](int32_t x, int32_t z) {
                const glm::ivec2 s = spots.back();
                return ground(spots.size() - 1, x - s.x, z - s.y);
            });
    }
};

world::Column column_of(int32_t height, uint8_t terrain_class = 3, Block surface = Block::Grass) {
    world::Column c;
    c.height = height;
    c.terrain_class = terrain_class;
    c.surface = surface;
    return c;
}

// The 36 spots lie 32 apart from 16 into the cell, each pushed by up to 10 blocks by one of the
// hash's six rolls.
TEST(VehicleTraffic, TheSpotsLieOnA32BlockGridPushedByTheRolls) {
    FakeCell cell;
    cell.survey(0, 2, -1);
    ASSERT_EQ(cell.spots.size(), 36u);
    EXPECT_EQ(cell.spots[0], glm::ivec2(384 + 16, -192 + 16));
    EXPECT_EQ(cell.spots[35], glm::ivec2(384 + 16 + 160, -192 + 16 + 160));
    // Rolls 0, 1, 0.5005, 0.1007, 0, 0 push by 0, 10, 5, 1, 0, 0: spot (i, j) takes roll (i + j) mod 6
    // across and roll (i + 3j) mod 6 along.
    cell.survey(rolls(0, 1023, 512, 103, 0, 0), 0, 0);
    EXPECT_EQ(cell.spots[1 * 6 + 2], glm::ivec2(16 + 64 + 1, 16 + 32 + 10));
    EXPECT_EQ(cell.spots[0], glm::ivec2(16, 16));
    EXPECT_EQ(cell.spots[2 * 6 + 1], glm::ivec2(16 + 32 + 1, 16 + 64 + 0));
    EXPECT_EQ(cell.spots[1 * 6 + 1], glm::ivec2(16 + 32 + 5, 16 + 32 + 0));
}

// Each kind of spot by its rule, the first that qualifies counting.
TEST(VehicleTraffic, TheSurveyKeepsTheFirstSpotOfEachKind) {
    struct Case {
        const char* what;
        std::function<void(FakeCell&)> set;
        std::optional<size_t> coast, flat, mountain, desert;
        uint8_t flat_class = 0;
        bool snow = false;
    };
    const auto sea = [](FakeCell& c) {
        for (world::Column& col : c.columns)
            col = column_of(1, 0, Block::Sand);
    };
    const auto hills = [](FakeCell& c) {
        // No spot is flat: the ground 6 east and 6 south of each is 2 higher.
        c.ground = [](size_t, int32_t dx, int32_t dz) { return dx == 6 && dz == 6 ? 12 : 10; };
    };
    const Case cases[] = {
        {"sea with land 12 west of spot 3",
         [&](FakeCell& c) {
             sea(c);
             c.ground = [](size_t k, int32_t dx, int32_t dz) {
                 return k == 3 && dx == -12 && dz == 0 ? 4 : 3;
             };
         },
         3,
         {},
         {},
         {}},
        {"sea with land 12 north of spot 4 and 12 east of spot 9",
         [&](FakeCell& c) {
             sea(c);
             c.ground = [](size_t k, int32_t dx, int32_t dz) {
                 return (k == 4 && dx == 0 && dz == -12) || (k == 9 && dx == 12 && dz == 0) ? 7 : 0;
             };
         },
         4,
         {},
         {},
         {}},
        {"sea with land 13 off and 12 off at only 3",
         [&](FakeCell& c) {
             sea(c);
             c.ground = [](size_t k, int32_t dx, int32_t dz) {
                 return (k == 1 && dx == 13 && dz == 0) || (k == 2 && dx == 0 && dz == 12)
                            ? 3 + int32_t(k == 1)
                            : 3;
             };
         },
         {},
         {},
         {},
         {}},
        {"sea with land 12 south of spot 6",
         [&](FakeCell& c) {
             sea(c);
             c.ground = [](size_t k, int32_t dx, int32_t dz) {
                 return k == 6 && dx == 0 && dz == 12 ? 5 : 1;
             };
         },
         6,
         {},
         {},
         {}},
        {"sea at 2 is not low enough",
         [&](FakeCell& c) {
             for (world::Column& col : c.columns)
                 col = column_of(2, 0, Block::Sand);
             c.ground = [](size_t, int32_t, int32_t) { return 9; };
         },
         {},
         {},
         {},
         {}},
        {"flat farmland", [](FakeCell& c) { c.columns.assign(36, column_of(10, 3)); }, {}, 0, {}, {}, 3},
        {"ground one higher at a corner is still flat",
         [](FakeCell& c) {
             c.columns.assign(36, column_of(10, 4));
             c.ground = [](size_t, int32_t dx, int32_t dz) { return dx == 6 && dz == 6 ? 11 : 10; };
         },
         {},
         0,
         {},
         {},
         4},
        {"two higher at a corner of the first spots",
         [](FakeCell& c) {
             c.columns.assign(36, column_of(10, 4));
             c.ground = [](size_t k, int32_t dx, int32_t dz) {
                 if (k == 0) return dx == -6 && dz == -6 ? 8 : 10;
                 if (k == 1) return dx == 6 && dz == 0 ? 12 : 10;
                 if (k == 2) return dx == 0 && dz == 6 ? 12 : 10;
                 return 10;
             };
         },
         {},
         3,
         {},
         {},
         4},
        {"class 1 is never flat nor desert",
         [](FakeCell& c) {
             c.columns.assign(36, column_of(10, 1, Block::Sand));
             c.columns[7] = column_of(10, 5, Block::RedSand);
         },
         {},
         7,
         {},
         7,
         5},
        {"heights 2 to 4 are passed over",
         [](FakeCell& c) {
             c.columns.assign(36, column_of(4, 3, Block::Sand));
             c.columns[20] = column_of(5, 3, Block::Sand);
         },
         {},
         20,
         {},
         20,
         3},
        {"a peak of 64 among hills of 63",
         [&](FakeCell& c) {
             hills(c);
             c.columns.assign(36, column_of(63, 5, Block::Stone));
             c.columns[11] = column_of(64, 5, Block::Stone);
         },
         {},
         {},
         11,
         {}},
        {"class 6 at any height",
         [&](FakeCell& c) {
             hills(c);
             c.columns.assign(36, column_of(30, 5));
             c.columns[5] = column_of(12, 6);
             c.columns[6] = column_of(80, 6, Block::Snow);
         },
         {},
         {},
         5,
         {}},
        {"snow at any height",
         [&](FakeCell& c) {
             hills(c);
             c.columns.assign(36, column_of(30, 5));
             c.columns[2] = column_of(8, 4, Block::Snow);
         },
         {},
         {},
         2,
         {},
         0,
         true},
        {"sand on a mountain is a desert too",
         [&](FakeCell& c) {
             hills(c);
             c.columns.assign(36, column_of(30, 5));
             c.columns[9] = column_of(70, 5, Block::Sand);
         },
         {},
         {},
         9,
         9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeCell cell;
        c.set(cell);
        const TrafficSurvey s = cell.survey(spawn_mix(77), 3, 4);
        ASSERT_EQ(cell.spots.size(), 36u);
        const auto spot = [&](std::optional<size_t> k) {
            return k ? std::optional<glm::ivec2>(cell.spots[*k]) : std::nullopt;
        };
        EXPECT_EQ(s.coast, spot(c.coast));
        EXPECT_EQ(s.flat, spot(c.flat));
        EXPECT_EQ(s.mountain, spot(c.mountain));
        EXPECT_EQ(s.desert, spot(c.desert));
        if (c.flat) {
            EXPECT_EQ(s.flat_class, c.flat_class);
        }
        if (c.mountain) {
            EXPECT_EQ(s.mountain_snow, c.snow);
        }
    }
}

// The rolls at each side of their thresholds: the coast's 0.35 and port's 0.6, the flat spot's
// 0.06 (0.7 between 150 and 420 from the town), 0.1, 0.4 and 0.5, the mountain's 0.3 and the
// desert's 0.2.
TEST(VehicleTraffic, ACellAsksForVehiclesByItsRolls) {
    struct Want {
        uint64_t salt;
        std::string tag;
        float x, z;
    };
    struct Case {
        const char* what;
        uint64_t h;
        bool coast, flat, mountain, desert;
        uint8_t flat_class;
        bool snow;
        std::optional<glm::vec2> town;
        std::vector<Want> want;
    };
    // The cell (1, 0) has its centre at (288, 96); its spots here are fixed.
    const glm::ivec2 C{200, 20}, F{230, 40}, M{260, 60}, D{290, 80};
    const std::optional<glm::vec2> none;
    const Case cases[] = {
        {"a port",
         rolls(600, 0, 512, 0, 358, 613),
         true,
         false,
         false,
         false,
         0,
         false,
         none,
         {{0xb, "port", 200.5f, 20.5f}}},
        {"a beach",
         rolls(600, 0, 0, 0, 358, 614),
         true,
         false,
         false,
         false,
         0,
         false,
         none,
         {{0xb, "beach", 200.5f, 20.5f}}},
        {"no boat", rolls(600, 0, 0, 0, 359, 0), true, false, false, false, 0, false, none, {}},
        {"an airfield",
         rolls(61, 0, 0, 0, 0, 0),
         false,
         true,
         false,
         false,
         0,
         false,
         none,
         {{0x15, "airfield", 230.0f, 40.0f}, {0x16, "airfield", 248.0f, 40.0f}}},
        {"military past 0.06",
         rolls(62, 0, 0, 0, 0, 0),
         false,
         true,
         false,
         false,
         3,
         false,
         none,
         {{0x1f, "military", 230.0f, 40.0f}, {0x20, "military", 239.0f, 40.0f}}},
        {"military below 0.1",
         rolls(102, 0, 0, 0, 0, 0),
         false,
         true,
         false,
         false,
         3,
         false,
         none,
         {{0x1f, "military", 230.0f, 40.0f}, {0x20, "military", 239.0f, 40.0f}}},
        {"a farm past 0.1",
         rolls(103, 0, 1023, 0, 0, 0),
         false,
         true,
         false,
         false,
         3,
         false,
         none,
         {{0x29, "farm", 230.0f, 40.0f}}},
        {"a farm below 0.4",
         rolls(409, 0, 0, 0, 0, 0),
         false,
         true,
         false,
         false,
         3,
         false,
         none,
         {{0x29, "farm", 230.0f, 40.0f}}},
        {"a road past 0.4",
         rolls(410, 0, 0, 0, 0, 0),
         false,
         true,
         false,
         false,
         3,
         false,
         none,
         {{0x2a, "road", 230.0f, 40.0f}}},
        {"a road off farmland",
         rolls(103, 0, 0, 0, 0, 0),
         false,
         true,
         false,
         false,
         4,
         false,
         none,
         {{0x2a, "road", 230.0f, 40.0f}}},
        {"a road below 0.5",
         rolls(511, 0, 0, 0, 0, 0),
         false,
         true,
         false,
         false,
         3,
         false,
         none,
         {{0x2a, "road", 230.0f, 40.0f}}},
        {"nothing past 0.5", rolls(512, 0, 0, 0, 0, 0), false, true, false, false, 3, false, none, {}},
        {"aircraft 151 from the town",
         rolls(716, 0, 0, 0, 0, 0),
         false,
         true,
         false,
         false,
         3,
         false,
         glm::vec2(288.0f + 151.0f, 96.0f),
         {{0x15, "airfield", 230.0f, 40.0f}, {0x16, "airfield", 248.0f, 40.0f}}},
        {"nothing at 0.7 from the town",
         rolls(717, 0, 0, 0, 0, 0),
         false,
         true,
         false,
         false,
         3,
         false,
         glm::vec2(288.0f, 96.0f - 151.0f),
         {}},
        {"military 150 from the town",
         rolls(62, 0, 0, 0, 0, 0),
         false,
         true,
         false,
         false,
         3,
         false,
         glm::vec2(288.0f - 150.0f, 96.0f),
         {{0x1f, "military", 230.0f, 40.0f}, {0x20, "military", 239.0f, 40.0f}}},
        {"aircraft 419 from the town",
         rolls(62, 0, 0, 0, 0, 0),
         false,
         true,
         false,
         false,
         3,
         false,
         glm::vec2(288.0f, 96.0f + 419.0f),
         {{0x15, "airfield", 230.0f, 40.0f}, {0x16, "airfield", 248.0f, 40.0f}}},
        {"military 420 from the town",
         rolls(62, 0, 0, 0, 0, 0),
         false,
         true,
         false,
         false,
         3,
         false,
         glm::vec2(288.0f, 96.0f + 420.0f),
         {{0x1f, "military", 230.0f, 40.0f}, {0x20, "military", 239.0f, 40.0f}}},
        {"a mountain vehicle",
         rolls(0, 306, 0, 0, 0, 0),
         false,
         false,
         true,
         false,
         0,
         false,
         none,
         {{0x33, "mountain", 260.0f, 60.0f}}},
        {"a snow vehicle",
         rolls(0, 306, 0, 0, 0, 0),
         false,
         false,
         true,
         false,
         0,
         true,
         none,
         {{0x33, "snow", 260.0f, 60.0f}}},
        {"no mountain vehicle", rolls(0, 307, 0, 0, 0, 0), false, false, true, false, 0, false, none, {}},
        {"a desert vehicle",
         rolls(0, 0, 0, 204, 0, 0),
         false,
         false,
         false,
         true,
         0,
         false,
         none,
         {{0x3d, "desert", 290.0f, 80.0f}}},
        {"no desert vehicle", rolls(0, 0, 0, 205, 0, 0), false, false, false, true, 0, false, none, {}},
        {"all four in order",
         rolls(200, 10, 0, 10, 10, 10),
         true,
         true,
         true,
         true,
         3,
         true,
         none,
         {{0xb, "port", 200.5f, 20.5f},
          {0x29, "farm", 230.0f, 40.0f},
          {0x33, "snow", 260.0f, 60.0f},
          {0x3d, "desert", 290.0f, 80.0f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TrafficSurvey s;
        if (c.coast) s.coast = C;
        if (c.flat) s.flat = F;
        if (c.mountain) s.mountain = M;
        if (c.desert) s.desert = D;
        s.flat_class = c.flat_class;
        s.mountain_snow = c.snow;
        const std::vector<TrafficRequest> got = traffic_requests(c.h, s, 1, 0, c.town);
        ASSERT_EQ(got.size(), c.want.size());
        const float cell_yaw = float((c.h >> 20) & 0x3FF) / 1023.0f * 6.2831855f;
        for (size_t k = 0; k < got.size(); ++k) {
            EXPECT_EQ(got[k].salt, c.want[k].salt) << k;
            EXPECT_EQ(got[k].tag, c.want[k].tag) << k;
            EXPECT_EQ(got[k].x, c.want[k].x) << k;
            EXPECT_EQ(got[k].z, c.want[k].z) << k;
            EXPECT_FLOAT_EQ(got[k].yaw, c.want[k].tag == "airfield" ? 1.5707964f : cell_yaw) << k;
        }
    }
}

}  // namespace traffic_cases
}  // namespace
}  // namespace mf::game
