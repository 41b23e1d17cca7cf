// The energy scene's frame comparison and its game runs.
#include "probe/gameplay/energy_probe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/game.h"
#include "game/items/pack.h"
#include "game/records/catalogues/energy_catalogue.h"
#include "world/stream/world.h"

namespace mf::probe {
namespace {

using Px = std::array<uint8_t, 4>;

// A report number of any stored form; NaN for null or anything else.
double num(const base::json::Value* v) {
    if (!v) return std::nan("");
    if (const auto* d = std::get_if<double>(&v->data)) return *d;
    if (const auto* u = std::get_if<uint64_t>(&v->data)) return double(*u);
    if (const auto* i = std::get_if<int64_t>(&v->data)) return double(*i);
    return std::nan("");
}

std::vector<uint8_t> frame(std::initializer_list<Px> pixels) {
    std::vector<uint8_t> out;
    for (const Px& p : pixels)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST(EnergyFrames, ChangesBrighteningAndColourMatchesHaveTheirThresholds) {
    struct Case {
        const char* what;
        Px before, after;
        std::array<uint8_t, 3> colour;
        double changed, brightened, matched;
    };
    const Case cases[] = {
        {"red up by 24 is no change", {100, 100, 100, 255}, {124, 100, 100, 255}, {255, 0, 0}, 0, 0, 0},
        {"red up by 25 is", {100, 100, 100, 255}, {125, 100, 100, 255}, {255, 0, 0}, 1, 0, 0},
        {"a sum up by 60 is not brighter", {100, 100, 100, 255}, {120, 120, 120, 255}, {0, 0, 0}, 0, 0, 0},
        {"up by 61 is", {100, 100, 100, 255}, {121, 120, 120, 255}, {0, 0, 0}, 0, 1, 0},
        {"a darker frame brightens nothing", {200, 200, 200, 255}, {20, 20, 20, 255}, {0, 0, 0}, 1, 0, 0},
        {"the weapon's hue at 150 does not match", {0, 0, 0, 255}, {150, 75, 0, 255}, {200, 100, 0}, 1, 1, 0},
        {"at 151 it does", {0, 0, 0, 255}, {151, 75, 0, 255}, {200, 100, 0}, 1, 1, 1},
        {"black matches nothing", {0, 0, 0, 255}, {0, 0, 0, 255}, {0, 0, 0}, 0, 0, 0},
        {"nor does any colour match black", {0, 0, 0, 255}, {250, 250, 250, 255}, {0, 0, 0}, 1, 1, 0},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> a = frame({c.before, {0, 0, 0, 255}}),
                                   b = frame({c.after, {0, 0, 0, 255}});
        const EffectComparison r = compare_effect_frames(a, b, c.colour);
        ASSERT_TRUE(r.measured) << c.what;
        EXPECT_DOUBLE_EQ(r.changed, c.changed / 2) << c.what;
        EXPECT_DOUBLE_EQ(r.brightened, c.brightened / 2) << c.what;
        EXPECT_DOUBLE_EQ(r.colour_share, c.matched / 2) << c.what;
    }
    const std::vector<uint8_t> lum = frame({{255, 255, 255, 0}, {0, 0, 0, 0}});
    EXPECT_NEAR(compare_effect_frames(lum, lum, {1, 1, 1}).luminance, 127.5, 1e-9);
    // Less than one pixel: nothing is measured (the report writes null).
    EXPECT_FALSE(
        compare_effect_frames(std::vector<uint8_t>{1, 2, 3}, std::vector<uint8_t>{1, 2, 3}, {}).measured);
}

TEST(EnergyProbe, AReadiedGameHoldsTheWeaponInTheViewAskedFor) {
    world::World w =
        world::World::create(12345, world::ForestGenerator::Models, world::WorldKind::Biomes, 1, 1);
    for (const bool rear : {false, true}) {
        const game::GameHandle g = step_energy_probe(w, game::kFirstEnergy + 30, rear);
        EXPECT_EQ(game::held_item(items_of(*g), player_of(*g).mode), game::kFirstEnergy + 30);
        EXPECT_EQ(player_of(*g).camera_mode, rear ? 1 : 0);
        EXPECT_FLOAT_EQ(player_of(*g).pitch, -0.18f);
    }
}

TEST(EnergyProbe, TenWeaponsRunToTheirOverheatAndFourViewsAreStaged) {
    world::World w =
        world::World::create(12345, world::ForestGenerator::Models, world::WorldKind::Biomes, 1, 1);
    const EnergyProbe probe = energy_game_probe(w, nullptr);
    const base::json::Value& r = probe.report;
    const auto* weapons = r.find("weapons")->as_object();
    ASSERT_NE(weapons, nullptr);
    ASSERT_EQ(weapons->size(), 10u);
    const auto* halcyon = r.find("weapons")->find("ew-003-halcyon-beam");
    ASSERT_NE(halcyon, nullptr);
    EXPECT_EQ(*halcyon->find("family")->as_string(), "Beam");
    // A beam of heat 0.34 a second overheats after about three seconds of fire.
    EXPECT_NEAR(num(halcyon->find("overheats_after_s")), 2.95, 0.1);
    EXPECT_NEAR(num(halcyon->find("heat_after_1s")), 0.34, 0.01);
    for (const auto& [id, entry] : *weapons) {
        const std::string family = *entry.find("family")->as_string();
        const bool flies = family == "Pulse" || family == "Plasma" || family == "Charge" ||
                           family == "Graviton" || family == "Scatter";
        EXPECT_EQ(num(entry.find("bolts_launched")) > 0, flies) << id;
    }
    ASSERT_EQ(probe.views.size(), 4u);
    EXPECT_EQ(probe.views[0].name, "energy-beam-first");
    EXPECT_EQ(probe.views[3].name, "energy-grapple-rear");
    EXPECT_EQ(probe.views[3].colour, (std::array<uint8_t, 3>{243, 203, 124}));
    EXPECT_GT(probe.views[0].full.parts.size(), probe.views[0].base.parts.size()) << "the beam draws";
    EXPECT_GE(num(r.find("beam_lights")), 1.0);
}

}  // namespace
}  // namespace mf::probe
