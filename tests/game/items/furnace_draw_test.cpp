// A placed furnace's fire: what shows as it burns, cools and stands far off.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "game/items/items_draw.h"
#include "game/items/items_state.h"
#include "world/mesh/fixture_instances.h"

namespace mf::game {
namespace {

struct Counts {
    size_t bed = 0, glow = 0, smoke = 0, other = 0;
};

Counts fire_of(const Furnace& f, bool near, float t = 3.0f) {
    std::vector<models::PosedPart> parts;
    draw_furnace_fire(f, t, near, parts);
    Counts c;
    for (const models::PosedPart& p : parts) {
        if (p.packed_material == 26)
            ++c.bed;
        else if (p.packed_material == world::kFlameSurface)
            ++c.glow;
        else if (p.packed_material == 0)
            ++c.smoke;
        else
            ++c.other;
    }
    return c;
}

Furnace cooling(float heat) {
    Furnace f;
    f.cell = {4, 10, -7};
    f.heat = heat;
    f.since_lit = 99.0f;
    return f;
}

// Gone out, the furnace shows nothing of a fire while it is cool, smoke from just above 130 (the
// amount capped from 295, three puffs up to five), the three slits of its shut door from above 195
// and its coals from above 250; an open door shows no slits.
TEST(FurnaceFire, ACoolingFurnaceSmokesThenShowsItsCoals) {
    struct Case {
        float heat;
        size_t glow, smoke;
    } cases[] = {{20.0f, 0, 0},  {130.0f, 0, 0},  {131.0f, 0, 3},  {195.0f, 0, 4},  {196.0f, 3, 4},
                 {250.0f, 3, 5}, {251.0f, 12, 5}, {295.0f, 12, 5}, {1100.0f, 12, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.heat));
        const Counts n = fire_of(cooling(c.heat), true);
        EXPECT_EQ(n.bed, 0u);
        EXPECT_EQ(n.glow, c.glow);
        EXPECT_EQ(n.smoke, c.smoke);
    }
    Furnace open = cooling(1100.0f);
    open.door = 0.5f;
    EXPECT_EQ(fire_of(open, true).glow, 9u);
}

// Burning: the fire bed, nine coals, the flame (with its side tongues once the fire is stronger
// than 0.35), the door's slits, the two logs of a fuel that places a block, the cube cooking, the sparks of a
// piece just caught and full smoke; from afar the fire bed alone; at burn 0 exactly nothing burns.
TEST(FurnaceFire, ABurningFurnaceShowsItsFireNearAndItsBedFromAfar) {
    Furnace f;
    f.cell = {4, 10, -7};
    f.heat = 900.0f;
    f.burn = 30.0f;
    f.burn_total = 60.0f;
    f.burning = item::Planks;
    f.fuel = {item::Planks, 16};
    f.input = {item::Planks, 1};
    f.since_lit = 0.5f;
    const float strong = furnace_fire_strength(f);
    EXPECT_FLOAT_EQ(strong, 1.0f);
    const Counts near = fire_of(f, true);
    EXPECT_EQ(near.bed, 1u);
    EXPECT_EQ(near.glow, 9u + 3u + 9u + 3u);
    EXPECT_EQ(near.other, 3u);
    EXPECT_EQ(near.smoke, 9u);
    const Counts far = fire_of(f, false);
    EXPECT_EQ(far.bed, 1u);
    EXPECT_EQ(far.glow + far.smoke + far.other, 0u);

    // The last piece with an empty fuel stack: the weakest fire, no side tongues, no sparks.
    Furnace last = f;
    last.fuel = {};
    last.burn = 0.001f;
    last.since_lit = 5.0f;
    last.input = {};
    EXPECT_NEAR(furnace_fire_strength(last), 0.3f, 1e-4f);
    const Counts weak = fire_of(last, true);
    EXPECT_EQ(weak.glow, 9u + 1u + 3u);
    EXPECT_EQ(weak.other, 2u);
    EXPECT_EQ(weak.smoke, size_t(std::round(6.0f * (0.45f + 0.55f * 0.3f))) + 3u);

    Furnace out = f;
    out.burn = 0.0f;
    EXPECT_EQ(fire_of(out, true).bed, 0u);
}

// Furnaces side by side flicker out of step; the same furnace at the same time draws the same.
TEST(FurnaceFire, ThePhaseComesFromTheCell) {
    EXPECT_NE(furnace_phase({0, 0, 0}), furnace_phase({1, 0, 0}));
    EXPECT_EQ(furnace_phase({5, 3, 9}), furnace_phase({5, 80, 9}));
    for (const auto& cell :
         {std::array<int32_t, 3>{0, 0, 0}, {-7, 2, 123456}, {2147483647, 0, -2147483647}}) {
        const float e = furnace_phase(cell);
        EXPECT_GE(e, 0.0f);
        EXPECT_LE(e, 0.999f);
    }
    Furnace f = cooling(400.0f);
    std::vector<models::PosedPart> a, b;
    draw_furnace_fire(f, 7.25f, true, a);
    draw_furnace_fire(f, 7.25f, true, b);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
        EXPECT_EQ(a[i].model, b[i].model);
}

// Stations: a furnace beyond 72 blocks is not drawn, one within is drawn with its body.
TEST(FurnaceFire, StationsDrawFurnacesWithin72Blocks) {
    ItemsState items;
    items.furnaces.push_back(cooling(20.0f));
    std::vector<models::PosedPart> close, far;
    draw_stations(items, 1.0f, {4.5f, 10.0f, -7.5f + 71.0f}, close);
    draw_stations(items, 1.0f, {4.5f, 10.0f, -7.5f + 75.0f}, far);
    EXPECT_GT(close.size(), 0u);
    EXPECT_EQ(far.size(), 0u);
}

}  // namespace
}  // namespace mf::game
