// The headless module checks: the destruction check's wall search and truck speeds, and the guns
// check's timing, smoke fan and catalogue run.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "game/game.h"
#include "game/records/catalogues/weapon_catalogue.h"
#include "probe/gameplay/destruction_probe.h"
#include "probe/gameplay/guns_probe.h"
#include "world/stream/world.h"

namespace mf::probe {
namespace {

using Cell = std::array<int32_t, 3>;

// A solid test over a set of cells.
auto solid_cells(const std::set<Cell>& cells) {
    return [&cells](int32_t x, int32_t y, int32_t z) { return cells.count({x, y, z}) != 0; };
}

// A wall across direction d (unit along x or z) from distance `from` to `to`, two cells high at
// heights 1 and 2 above the base at the origin.
void add_wall(std::set<Cell>& cells, Cell d, int32_t from, int32_t to) {
    for (int32_t i = from; i <= to; ++i)
        for (int32_t y = 1; y <= 2; ++y)
            cells.insert({d[0] * i, y, d[2] * i});
}

TEST(RamWall, TheThinnestWallWinsAndTiesGoToTheEarlierDirection) {
    // +x and −z both two thick: +x, searched first, stays.
    std::set<Cell> tie;
    add_wall(tie, {1, 0, 0}, 3, 4);
    add_wall(tie, {0, 0, -1}, 2, 3);
    auto a = find_ram_wall(solid_cells(tie), {0, 0, 0});
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(a->direction, (Cell{1, 0, 0}));
    EXPECT_EQ(a->thickness, 2);
    EXPECT_EQ(a->open, (Cell{5, 1, 0}));

    // A thinner wall met later replaces it.
    std::set<Cell> thinner = tie;
    add_wall(thinner, {0, 0, 1}, 6, 6);
    auto b = find_ram_wall(solid_cells(thinner), {0, 0, 0});
    ASSERT_TRUE(b.has_value());
    EXPECT_EQ(b->direction, (Cell{0, 0, 1}));
    EXPECT_EQ(b->thickness, 1);

    // A far side blocked for five cells gives no candidate, though ground opens further out.
    std::set<Cell> thick;
    add_wall(thick, {1, 0, 0}, 2, 7);
    EXPECT_FALSE(find_ram_wall(solid_cells(thick), {0, 0, 0}).has_value());
    // Open at height 1 but not 2 is not open.
    std::set<Cell> low;
    add_wall(low, {-1, 0, 0}, 2, 2);
    for (int32_t i = 3; i <= 7; ++i)
        low.insert({-i, 2, 0});
    EXPECT_FALSE(find_ram_wall(solid_cells(low), {0, 0, 0}).has_value());
    // Nothing solid within 11 in any direction.
    std::set<Cell> far;
    add_wall(far, {1, 0, 0}, 12, 12);
    EXPECT_FALSE(find_ram_wall(solid_cells(far), {0, 0, 0}).has_value());
    // A wall 11 out is still met, searched around the base cell.
    std::set<Cell> edge_at_base;
    for (int32_t y = 6; y <= 7; ++y)
        edge_at_base.insert({10, y, -1});
    auto f = find_ram_wall(solid_cells(edge_at_base), {10, 5, 10});
    ASSERT_TRUE(f.has_value());
    EXPECT_EQ(f->open, (Cell{10, 6, -2}));
}

TEST(RamSpeeds, BlockedHalfStopsTheTruckAndTheSecondRamKeepsOnlyAUsefulSpeed) {
    const float e = 6000.0f * 18.0f * 18.0f;
    struct Case {
        float absorbed, blocked, expect;
    };
    const Case cases[] = {
        {0.0f, 0.5f, 0.0f},                                         // exactly half held
        {0.0f, 0.0f, 18.0f},                                        // nothing spent: capped at the speed
        {e * 0.75f, 0.0f, std::sqrt(2.0f * e * 0.25f / 12000.0f)},  // 9 m/s left
        {e, 0.2f, 0.0f},                                            // all spent
        {2.0f * e, 0.0f, 0.0f},                                     // more than given: no negative root
    };
    for (const Case& c : cases)
        EXPECT_NEAR(speed_after_ram(18.0f, e, c.absorbed, c.blocked), c.expect, 1e-4f)
            << c.absorbed << " " << c.blocked;
    EXPECT_EQ(speed_after_ram(18.0f, std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f), 18.0f);
    EXPECT_EQ(second_ram_speed(2.0f), 18.0f);
    EXPECT_EQ(second_ram_speed(0.0f), 18.0f);
    EXPECT_EQ(second_ram_speed(5.0f), 5.0f);
}

TEST(GunsProbe, HoldTicksFollowTheSpinUp) {
    EXPECT_EQ(gun_hold_ticks(0.0f), 2u);
    EXPECT_EQ(gun_hold_ticks(0.5f), 32u);
    EXPECT_EQ(gun_hold_ticks(-1.0f), 2u);
    EXPECT_EQ(gun_hold_ticks(std::numeric_limits<float>::quiet_NaN()), 2u);
}

TEST(GunsProbe, TheSmokeFanLiesAheadOfTheEyeWithTheMiddlePuffNearest) {
    const auto puffs = smoke_fan({0.0f, 10.0f, 0.0f}, {0.0f, 10.0f, -5.0f});
    ASSERT_EQ(puffs.size(), 5u);
    const float ahead[] = {4.0f, 3.6f, 3.2f, 3.6f, 4.0f};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_NEAR(-puffs[i][2], ahead[i], 1e-5f) << i;
        EXPECT_NEAR(puffs[i][0], 0.45f * (float(i) - 2.0f), 1e-5f) << i;
        EXPECT_FLOAT_EQ(puffs[i][1], 10.0f);
    }
}

TEST(GunsProbe, ForgettingAFireModeDropsOnlyThatGunsEntry) {
    std::unordered_map<uint16_t, game::GunRounds> rounds{{150, {3, 2}}, {151, {5, 1}}};
    EXPECT_TRUE(forget_gun_fire_mode(rounds, 150));
    EXPECT_FALSE(forget_gun_fire_mode(rounds, 150));
    EXPECT_EQ(rounds.count(150), 0u);
    EXPECT_EQ(rounds.at(151).mode_index, 1);
}

TEST(GunsProbe, EveryCatalogueGunFiresAndTheRocketBreaksTheGround) {
    world::World w =
        world::World::create(12345, world::ForestGenerator::Models, world::WorldKind::Biomes, 1, 1);
    const GunsProbe probe = run_guns_probe(w, nullptr);
    const base::json::Value& s = probe.summary;
    ASSERT_NE(s.find("per_gun"), nullptr);
    const auto& per_gun = *s.find("per_gun")->as_array();
    ASSERT_EQ(per_gun.size(), game::gun_catalog().guns.size());
    EXPECT_EQ(per_gun.front().find("id")->as_string() ? *per_gun.front().find("id")->as_string() : "",
              game::gun_catalog().guns.front().id);
    EXPECT_TRUE(s.find("silent_guns")->as_array()->empty()) << base::json::to_compact(*s.find("silent_guns"));
    EXPECT_FALSE(s.find("rocket_blast_tick")->is_null());
    EXPECT_NE(base::json::to_compact(*s.find("rocket_blocks_broken")), "0");
    const char* names[] = {"guns-hip-pistol",   "guns-smoke", "guns-aimed-rifle",      "guns-scope",
                           "guns-flash-before", "guns-flash", "guns-third-person-lmg", "guns-rocket-blast"};
    ASSERT_EQ(probe.shots.size(), std::size(names));
    for (size_t i = 0; i < probe.shots.size(); ++i)
        EXPECT_EQ(probe.shots[i].name, names[i]);
    // The smoke view carries its five puffs among the drawn parts; the hip view drew none.
    EXPECT_GE(probe.shots[1].actors.parts.size(), probe.shots[0].actors.parts.size() + 5);
}

}  // namespace
}  // namespace mf::probe
