// The body's footing and condition: the footstep sound of every block, the escape spot around
// quicksand, the rock domes and the sky Moon's sphere, the gait's stride, a beast's head for its
// voice, the cold of icy water and the pose layers' weights.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/num.h"
#include "game/avatar/avatar.h"
#include "game/avatar/avatar_state.h"
#include "game/avatar/condition/condition.h"
#include "game/avatar/motion/gait.h"
#include "game/core/sight/world_probes.h"
#include "game/creatures/beasts/hostile.h"
#include "game/creatures/beasts/hunt.h"
#include "game_test_world.h"
#include "sky/orbit_band.h"
#include "sky/sky_moon.h"
#include "world/climate/island_climate.h"
#include "world/core/terrain_hash.h"
#include "world/seeds/world_kind.h"

namespace mf::game {
namespace {

using testing::fill;
using testing::kAreaX;
using testing::kAreaY;
using testing::kAreaZ;
using testing::make_test_world;

TEST(FootingSounds, EveryBlockKindHasItsOwnFootstep) {
    using B = world::Block;
    struct Row {
        const char* sound;
        std::vector<B> blocks;
    };
    const std::vector<Row> table{
        {"step_earth", {B::Air, B::Dirt, B::Farmland}},
        {"step_grass", {B::Grass, B::WheatSprout, B::WheatGreen, B::WheatRipe}},
        {"step_stone",
         {B::Stone,     B::Andesite,      B::Tuff,      B::MossyStone,  B::Dripstone, B::Furnace,
          B::Lava,      B::Hellstone,     B::Magma,     B::Anorthosite, B::MoonRock,  B::Verdstone,
          B::Shalerock, B::Frostrock,     B::RustRock,  B::OchreClay,   B::Sulphur,   B::Pumice,
          B::EmberOre,  B::HellBrimstone, B::MagmaBrick}},
        {"step_sand",
         {B::Sand, B::RedSand, B::Ash, B::Regolith, B::Frost, B::RustSand, B::Cinder, B::SoulSand}},
        {"step_log", {B::Log, B::Branch, B::BirchBranch, B::Root}},
        {"step_leaves", {B::Leaves, B::Twig}},
        {"step_brick", {B::Brick}},
        {"step_wood",
         {B::Planks, B::Workbench, B::Torch, B::FungusStem, B::Mushstem, B::CharredLog, B::CharredPlanks}},
        {"step_plaster", {B::Plaster}},
        {"step_tiles", {B::Tiles}},
        {"step_darkstone",
         {B::DarkStone, B::Deepslate, B::Rimstone, B::Obsidian, B::Blackstone, B::HellBedrock,
          B::WeepingObsidian}},
        {"step_glass",
         {B::Glass, B::GlowCrystal, B::MoonIce, B::Glowbulb, B::Glacite, B::RimeCrystal, B::DryIce,
          B::StarCrystal, B::CometIce}},
        {"step_moss", {B::Moss, B::FungusCap, B::VerdantTurf, B::Frond, B::Mycelium, B::Glowcap, B::Nylium}},
        {"step_goldleaves", {B::GoldLeaves, B::GoldTwig}},
        {"step_timber", {B::Timber}},
        {"step_birch", {B::Birch}},
        {"step_gravel",
         {B::Gravel, B::CoarseDirt, B::VerdantLoam, B::Sporeloam, B::Permafrost, B::ScorchedEarth}},
        {"step_water", {B::Water}},
        {"step_lantern", {B::Lantern}},
        {"step_ore", {B::Ore}},
        {"step_slate", {B::Slate}},
        {"step_metal", {B::Copper}},
        {"step_crimson", {B::Crimson}},
        {"step_limestone", {B::Limestone}},
        {"step_ladder", {B::Ladder}},
        {"step_shutter", {B::Shutter}},
        {"step_iron", {B::HangingIron}},
        {"step_rug", {B::Rug}},
        {"step_snow", {B::Snow}},
        {"step_basalt", {B::Basalt, B::BasaltColumn, B::MareBasalt, B::Scoria, B::Chondrite}},
        {"step_granite", {B::Granite}},
        {"step_sandstone", {B::Sandstone, B::RedSandstone}},
        {"step_clay", {B::Clay}},
        {"step_coalore", {B::CoalOre, B::DeepslateCoalOre}},
        {"step_ironore",
         {B::IronOre, B::DeepslateOre, B::DeepslateIronOre, B::DiamondOre, B::DeepslateDiamondOre,
          B::Hematite, B::Brimstone, B::NickelIron, B::Olivine}},
        {"step_salt", {B::Salt}},
        {"step_driftwood", {B::Driftwood}},
        {"step_coralstone", {B::CoralStone}},
        {"step_marble", {B::Marble, B::Calcite, B::Bone, B::AscensionCore}},
        {"step_wicker", {B::Wicker}},
        {"step_terracotta", {B::Terracotta, B::OrangeTerracotta, B::PaleTerracotta, B::YellowTerracotta}},
        {"step_mud", {B::Mud, B::Quicksand}},
        {"step_ice", {B::PackedIce}},
        {"step_podzol", {B::Podzol}},
    };
    std::map<int, std::string> named;
    for (const Row& row : table)
        for (const B b : row.blocks) {
            EXPECT_EQ(std::string(step_sound_name(b)), row.sound) << static_cast<int>(b);
            EXPECT_TRUE(named.emplace(static_cast<int>(b), row.sound).second) << static_cast<int>(b);
        }
    // The table covers all 133 kinds, each once.
    EXPECT_EQ(named.size(), world::kBlockCount);
}

// A quicksand floor under the cells around the point, its top at kAreaY (so the feet stand at
// kAreaY + 1), with a few firm or wet cells placed by each case.
class EscapeSpot : public ::testing::Test {
protected:
    void SetUp() override {
        world_ = std::make_unique<world::World>(make_test_world(7431));
        fill(*world_, kAreaX - 10, kAreaX + 10, kAreaY, kAreaY, kAreaZ - 10, kAreaZ + 10,
             world::Block::Quicksand);
    }
    void firm(int dx, int dz, int top = kAreaY) {
        world::put_block(*world_, {kAreaX + dx, top, kAreaZ + dz}, world::Block::Stone, 0);
    }
    std::optional<glm::vec3> escape(float y0 = kAreaY + 1.0f) {
        return find_escape_spot(*world_, point(), y0);
    }
    static glm::vec3 point() { return {kAreaX + 0.5f, kAreaY + 1.0f, kAreaZ + 0.5f}; }
    static glm::vec3 spot(int dx, int y, int dz) {
        return {kAreaX + dx + 0.5f, static_cast<float>(y), kAreaZ + dz + 0.5f};
    }
    std::unique_ptr<world::World> world_;
};

TEST_F(EscapeSpot, QuicksandNeverSupportsAndSevenRingsIsTheReach) {
    EXPECT_FALSE(escape().has_value());
    firm(8, 0);
    EXPECT_FALSE(escape().has_value());
    firm(7, -7);
    EXPECT_EQ(escape(), spot(7, kAreaY + 1, -7));
    firm(-6, 0);
    EXPECT_EQ(escape(), spot(-6, kAreaY + 1, 0));
}

TEST_F(EscapeSpot, TheNearestCellOfTheFirstRingWithOneWins) {
    // Ring 2: the corner is visited first but the side cell lies nearer.
    firm(-2, -2);
    firm(2, 0);
    firm(3, 0);
    EXPECT_EQ(escape(), spot(2, kAreaY + 1, 0));
    // Equal distances: the first visited (dz from -h, then dx from -h) wins.
    firm(0, -2);
    firm(0, 2);
    firm(-2, 0);
    EXPECT_EQ(escape(), spot(0, kAreaY + 1, -2));
}

TEST_F(EscapeSpot, AWaterCellIsRefusedEvenOnFirmGround) {
    firm(1, 0);
    world::put_block(*world_, {kAreaX + 1, kAreaY + 1, kAreaZ}, world::Block::Water, 0);
    firm(2, 0);
    EXPECT_EQ(escape(), spot(2, kAreaY + 1, 0));
}

TEST_F(EscapeSpot, HeightsAreTriedLevelThenUpThenDownThenTwoUp) {
    struct Case {
        const char* what;
        int ground;  // the firm cell's y
        int stand;   // the spot's height
    };
    const int g = kAreaY + 1;
    for (const Case& c : {Case{"level", g - 1, g}, Case{"one up", g, g + 1}, Case{"one down", g - 2, g - 1},
                          Case{"two up", g + 1, g + 2}}) {
        SetUp();
        world::put_block(*world_, {kAreaX + 1, kAreaY, kAreaZ}, world::Block::Air, 0);
        if (c.ground == g)
            world::put_block(*world_, {kAreaX + 1, kAreaY, kAreaZ}, world::Block::Quicksand, 0);
        if (c.ground == g + 1)
            world::put_block(*world_, {kAreaX + 1, kAreaY, kAreaZ}, world::Block::Quicksand, 0);
        firm(1, 0, c.ground);
        EXPECT_EQ(escape(), spot(1, c.stand, 0)) << c.what;
    }
    // The reference height is truncated: 1.9 above the floor's top still means level g.
    SetUp();
    firm(1, 0);
    EXPECT_EQ(escape(kAreaY + 1.9f), spot(1, g, 0));
}

TEST(RockDomes, ARockCountsUnderTheFeetWithinItsDome) {
    sky::OrbitRock rock;
    rock.center = {0.0f, 100.0f, 0.0f};
    rock.radius = 10.0f;
    const std::vector<sky::OrbitRock> rocks{rock};
    // m = 9.2: the top above the centre is 109.2; across, l ≤ 0.8 m = 7.36.
    struct Case {
        const char* what;
        glm::vec3 foot;
        bool found;
    };
    const float top_at_7 = 100.0f + std::sqrt(9.2f * 9.2f - 49.0f);
    for (const Case& c :
         {Case{"on the top", {0.0f, 109.2f, 0.0f}, true},
          Case{"0.6 into the top", {0.0f, 108.6f, 0.0f}, true},
          Case{"deeper in", {0.0f, 108.5f, 0.0f}, false}, Case{"at the reach", {0.0f, 111.2f, 0.0f}, true},
          Case{"past the reach", {0.0f, 111.3f, 0.0f}, false},
          Case{"seven across", {7.0f, top_at_7, 0.0f}, true},
          Case{"7.4 across", {7.4f, 107.0f, 0.0f}, false}}) {
        const auto d = dome_surface_under(rocks, c.foot, 2.0f);
        ASSERT_EQ(d.has_value(), c.found) << c.what;
        if (d) EXPECT_NEAR(d->top, 100.0f + std::sqrt(9.2f * 9.2f - c.foot.x * c.foot.x), 1e-4f) << c.what;
    }
    // Below the centre the rock is no floor; the first counting rock of the list answers.
    EXPECT_FALSE(dome_surface_under(rocks, {0.0f, 99.9f, 0.0f}, 200.0f));
    sky::OrbitRock higher = rock;
    higher.radius = 11.0f;
    const auto first = dome_surface_under({higher, rock}, {0.0f, 109.6f, 0.0f}, 2.0f);
    ASSERT_TRUE(first);
    EXPECT_FLOAT_EQ(first->radius, 11.0f);
}

TEST(SkySphere, PointsInsideArePushedToTheSurfaceOrLiftedOntoTheSite) {
    const glm::vec3 c{2600.0f, 6000.0f, -3400.0f};
    // The exact centre goes straight up.
    const auto up = sky_sphere_contact(c);
    ASSERT_TRUE(up);
    EXPECT_NEAR(up->y, 6000.0f + 1040.8f, 1e-2f);
    EXPECT_FLOAT_EQ(up->x, 2600.0f);
    // Below the centre: radially out.
    const auto under = sky_sphere_contact(c - glm::vec3(0.0f, 500.0f, 0.0f));
    ASSERT_TRUE(under);
    EXPECT_NEAR(under->y, 6000.0f - 1040.8f, 1e-2f);
    const auto side = sky_sphere_contact(c + glm::vec3(600.0f, -10.0f, 0.0f));
    ASSERT_TRUE(side);
    EXPECT_NEAR(glm::length(*side - c), 1040.8f, 1e-2f);
    // Outside the radius nothing happens, near the sphere or far from it.
    EXPECT_FALSE(sky_sphere_contact(c + glm::vec3(1041.0f, 0.0f, 0.0f)));
    EXPECT_FALSE(sky_sphere_contact(c + glm::vec3(0.0f, -1060.0f, 0.0f)));
    EXPECT_FALSE(sky_sphere_contact(glm::vec3(0.0f)));
    // Above the centre a built column lifts a point below the site to it and lets one above be.
    const auto site = sky::site_cell_feature(2600, -3400);
    ASSERT_TRUE(site);
    const glm::vec3 high{2600.5f, 6500.0f, -3399.5f};
    ASSERT_LT(high.y, static_cast<float>(*site));
    const auto lifted = sky_sphere_contact(high);
    ASSERT_TRUE(lifted);
    EXPECT_EQ(*lifted, glm::vec3(high.x, static_cast<float>(*site), high.z));
    EXPECT_FALSE(sky_sphere_contact({high.x, static_cast<float>(*site) + 0.5f, high.z}));
}

TEST(GaitStride, TheGaitsBlendBySpeedAndPlayAtTheRootOfTheirNaturalSpeed) {
    // Natural speeds (T / L): walk 1, jog 2, run 3, crouched 0.5 blocks a second.
    const std::array<GaitEntry, 4> gaits{GaitEntry{1.0f, 1.0f}, GaitEntry{2.0f, 1.0f}, GaitEntry{3.0f, 1.0f},
                                         GaitEntry{0.5f, 1.0f}};
    struct Case {
        const char* what;
        float speed;
        float stride;
    };
    for (const Case& c : {Case{"standing: the rate floor 0.72 on the walk", 0.0f, 0.72f},
                          Case{"a walk at its natural speed", 1.0f, 1.0f},
                          Case{"2.5: still the pure walk, at the rate cap", 2.5f, 1.45f},
                          Case{"3.8: the pure jog", 3.8f, 2.0f * std::sqrt(3.8f / 2.0f)},
                          Case{"4.9: still the pure jog", 4.9f, 2.0f * 1.45f},
                          Case{"6.0: only the run", 6.0f, 3.0f * std::sqrt(2.0f)},
                          Case{"10: the run at the rate cap", 10.0f, 3.0f * 1.45f}}) {
        EXPECT_NEAR(gait_stride(gaits, c.speed, false).stride, c.stride, 1e-5f) << c.what;
    }
    // Between the gaits the stride lies between theirs.
    const float mid = gait_stride(gaits, 3.15f, false).stride;
    EXPECT_GT(mid, 1.45f);
    EXPECT_LT(mid, 2.0f * std::sqrt(3.15f / 2.0f));
    // The crouched gait alone, with its rate beside it.
    const GaitStride crouched = gait_stride(gaits, 1.0f, true);
    EXPECT_NEAR(crouched.stride, 0.5f * std::sqrt(2.0f), 1e-5f);
    EXPECT_NEAR(crouched.rate, std::sqrt(2.0f), 1e-5f);
    EXPECT_NEAR(gait_stride(gaits, 0.0f, true).rate, std::sqrt(0.8f), 1e-5f);  // s = 0.4
    // A stride never falls below 0.2.
    const std::array<GaitEntry, 4> tiny{GaitEntry{0.1f, 1.0f}, GaitEntry{0.1f, 1.0f}, GaitEntry{0.1f, 1.0f},
                                        GaitEntry{0.1f, 1.0f}};
    EXPECT_FLOAT_EQ(gait_stride(tiny, 0.0f, false).stride, 0.2f);
    // The player's own clips give a real walk cycle.
    EXPECT_GT(gait_stride(4.3f, false).stride, 0.2f);
}

TEST(BeastHead, TheVoiceComesFromTheHeadOfThePose) {
    // At rest the hound's head lies ahead of its chest: (0, 0.594 + 0.152 − 0.04, 0.013 − 0.52 − 0.39).
    const glm::vec3 feet{10.0f, 20.0f, 30.0f};
    const glm::vec3 rest = creature_head_pose(true, 0.0f, feet, 0.0f);
    EXPECT_NEAR(rest.x - feet.x, 0.0f, 1e-5f);
    EXPECT_NEAR(rest.y - feet.y, 0.706f, 1e-5f);
    EXPECT_NEAR(rest.z - feet.z, -0.897f, 1e-5f);
    // Turned by the yaw about the vertical.
    const glm::vec3 turned = creature_head_pose(true, 0.0f, feet, base::kHalfPi);
    EXPECT_NEAR(turned.x - feet.x, 0.897f, 1e-4f);
    EXPECT_NEAR(turned.z - feet.z, 0.0f, 1e-4f);
    // Mid-strike the head follows the chest's bend and the neck's swing.
    const float phase = 0.55f;
    const BeastPose p = creature_body_pose(BeastClip{phase}, CreatureKind::Thornhound);
    ASSERT_GT(p.hit, 0.1f);
    const float theta = 0.16f * p.hit - 0.19f * p.wind;
    const float neck = theta + 0.19f * p.wind - 0.24f * p.hit;
    const float fore = -0.165f * p.hit - 0.52f, chest_up = 0.152f - 0.025f * p.hit;
    // A turn about the across axis: (y, z) → (y cos a − z sin a, y sin a + z cos a).
    const auto turn = [](float y, float z, float a) {
        return glm::vec2(y * std::cos(a) - z * std::sin(a), y * std::sin(a) + z * std::cos(a));
    };
    const glm::vec2 head =
        glm::vec2(p.rise + 0.594f, 0.013f) + turn(chest_up, fore, theta) + turn(-0.04f, -0.39f, neck);
    const glm::vec3 expected{0.0f, head.x, head.y};
    const glm::vec3 striking = creature_head_pose(true, phase, glm::vec3(0.0f), 0.0f);
    EXPECT_NEAR(striking.y, expected.y, 1e-4f);
    EXPECT_NEAR(striking.z, expected.z, 1e-4f);
    // The other body carries its head straight above its feet.
    const glm::vec3 upright = creature_head_pose(false, 0.0f, feet, 1.0f);
    EXPECT_NEAR(upright.x, feet.x, 1e-6f);
    EXPECT_NEAR(upright.z, feet.z, 1e-6f);
    EXPECT_GT(upright.y - feet.y, 1.0f);
}

// A Biomes world and columns of it, the coldest and the warmest of a coarse search.
class ColdWater : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        world_ = new world::World(make_test_world(7001));
        float coldest = 2.0f, warmest = -1.0f;
        for (int i = -40; i <= 40; ++i)
            for (int j = -40; j <= 40; ++j) {
                const glm::vec3 p{i * 300.0f + 0.5f, 3.0f, j * 300.0f + 0.5f};
                const float t =
                    world::climate_at(world_->seed(), std::floor(p.x), std::floor(p.z)).temperature;
                if (t < coldest) coldest = t, cold_ = p;
                if (t > warmest) warmest = t, warm_ = p;
            }
        cold_temperature_ = coldest;
        warm_temperature_ = warmest;
    }
    static void TearDownTestSuite() {
        delete world_;
        world_ = nullptr;
    }
    static world::World* world_;
    static glm::vec3 cold_, warm_;
    static float cold_temperature_, warm_temperature_;
};
world::World* ColdWater::world_ = nullptr;
glm::vec3 ColdWater::cold_{0.0f};
glm::vec3 ColdWater::warm_{0.0f};
float ColdWater::cold_temperature_ = 0.0f;
float ColdWater::warm_temperature_ = 0.0f;

TEST_F(ColdWater, GlacialWaterChillsAndShiversAfterAPause) {
    ASSERT_EQ(world::world_kind_of_seed(world_->seed()), world::WorldKind::Biomes);
    ASSERT_LE(cold_temperature_, 0.08f) << "no glacial column found";
    float level = 0.0f, timer = 0.0f;
    // A warm step first: the shiver clock starts from 0.6 s.
    const ColdStep warm = update_cold_exposure({level, timer}, *world_, cold_, false, 1.0f / 60.0f);
    EXPECT_FALSE(warm.shiver);
    EXPECT_EQ(warm.health_loss, 0.0f);
    EXPECT_FLOAT_EQ(timer, 0.6f);
    // Fully glacial: c = 0.012 + 0.006; the level rises by (14 c + 0.22) a second.
    const ColdStep first = update_cold_exposure({level, timer}, *world_, cold_, true, 1.0f / 60.0f);
    EXPECT_FALSE(first.shiver);
    EXPECT_NEAR(first.health_loss, 0.018f / 60.0f, 1e-7f);
    EXPECT_NEAR(level, (14.0f * 0.018f + 0.22f) / 60.0f, 1e-6f);
    int steps = 1;
    bool shivered = false;
    while (!shivered && steps < 100) {
        shivered = update_cold_exposure({level, timer}, *world_, cold_, true, 1.0f / 60.0f).shiver;
        ++steps;
    }
    ASSERT_TRUE(shivered);
    EXPECT_GE(steps, 36);
    EXPECT_LE(steps, 37);
    EXPECT_NEAR(timer, 3.2f - 1.4f * level, 1e-6f);
    // The level never passes 1.
    for (int i = 0; i < 300; ++i)
        update_cold_exposure({level, timer}, *world_, cold_, true, 1.0f / 60.0f);
    EXPECT_EQ(level, 1.0f);
}

TEST_F(ColdWater, WarmWaterAndOtherWorldsOnlyLetTheColdWearOff) {
    ASSERT_GE(warm_temperature_, 0.34f) << "no warm column found";
    float level = 0.5f, timer = 0.0f;
    for (int i = 0; i < 60; ++i) {
        const ColdStep s = update_cold_exposure({level, timer}, *world_, warm_, true, 1.0f / 60.0f);
        EXPECT_FALSE(s.shiver);
        EXPECT_EQ(s.health_loss, 0.0f);
    }
    EXPECT_NEAR(level, 0.5f - 0.11f, 1e-5f);
    EXPECT_FLOAT_EQ(timer, 0.6f);
    // An Islands world has no chilling climate, even at the glacial column.
    const world::World islands =
        world::World::create(7002, world::ForestGenerator::Models, world::WorldKind::Islands, 1, 1);
    level = 0.05f;
    for (int i = 0; i < 60; ++i)
        EXPECT_FALSE(update_cold_exposure({level, timer}, islands, cold_, true, 1.0f / 60.0f).shiver);
    EXPECT_EQ(level, 0.0f);
}

PoseInputs calm_pose() {
    PoseInputs in;
    in.grounded = true;
    return in;
}

TEST(PoseWeights, EachLayerRisesTowardItsTargetAtItsOwnRate) {
    struct Case {
        const char* what;
        size_t layer;
        float target;
        float rate;
    };
    for (const Case& c :
         {Case{"a hard fall", 0, 1.0f, 0.15351826f}, Case{"riding", 1, 1.0f, 0.22119921f},
          Case{"a camera turn", 2, 1.0f, 0.28346872f}, Case{"hurt below 0.3", 3, 0.57f, 0.35165566f},
          Case{"a fresh hurt", 3, 1.0f, 0.35165566f}}) {
        AvatarState a;
        PoseInputs in = calm_pose();
        if (c.layer == 0) {
            in.grounded = false;
            in.vertical_speed = -5.1f;
        }
        if (c.layer == 1) in.on_foot = false;
        if (c.layer == 2) a.body_layer_timers[0] = 1.75f;
        if (c.layer == 3 && c.target < 1.0f) in.health = 0.29f;
        if (c.layer == 3 && c.target == 1.0f) a.body_layer_timers[1] = 1.0f;
        update_pose_weights(a, in);
        for (size_t i = 0; i < 4; ++i)
            EXPECT_NEAR(a.body_layer_weights[i], i == c.layer ? c.target * c.rate : 0.0f, 1e-6f)
                << c.what << " layer " << i;
    }
    // A fall at 5 m/s, a softened fall and a fall into water give no landing pose.
    for (const auto& [speed, softened, water] :
         {std::tuple{-5.0f, false, false}, std::tuple{-9.0f, true, false}}) {
        AvatarState a;
        PoseInputs in = calm_pose();
        in.grounded = false;
        in.vertical_speed = speed;
        in.softened = softened;
        in.in_water = water;
        update_pose_weights(a, in);
        EXPECT_EQ(a.body_layer_weights[0], 0.0f) << speed;
    }
    // Dropping into water from a fall of more than 0.8 m/s sets the landing pose.
    AvatarState a;
    PoseInputs in = calm_pose();
    in.in_water = true;
    in.vertical_speed = -0.9f;
    update_pose_weights(a, in);
    EXPECT_NEAR(a.pose_land_timer, 0.66f - 1.0f / 60.0f, 1e-6f);
    in.vertical_speed = -0.9f;
    AvatarState b;
    b.pose_was_in_water = 1;
    update_pose_weights(b, in);
    EXPECT_EQ(b.pose_land_timer, 0.0f);
}

TEST(PoseWeights, WeightsFallSlowlyAndAreScaledOnlyAboveOne) {
    AvatarState a;
    a.body_layer_weights = {0.1f, 0.2f, 0.1f, 0.1f};
    update_pose_weights(a, calm_pose());
    EXPECT_NEAR(a.body_layer_weights[0], 0.1f * (1.0f - 0.056664526f), 1e-7f);
    EXPECT_NEAR(a.body_layer_weights[1], 0.2f * (1.0f - 0.087590754f), 1e-7f);
    EXPECT_NEAR(a.body_layer_weights[2], 0.1f * (1.0f - 0.076883674f), 1e-7f);
    EXPECT_NEAR(a.body_layer_weights[3], 0.1f * (1.0f - 0.067606151f), 1e-7f);
    AvatarState full;
    full.body_layer_weights = {0.5f, 0.5f, 0.5f, 0.5f};
    update_pose_weights(full, calm_pose());
    const auto& w = full.body_layer_weights;
    EXPECT_NEAR(w[0] + w[1] + w[2] + w[3], 1.0f, 1e-6f);
    EXPECT_NEAR(w[0] / w[1], (1.0f - 0.056664526f) / (1.0f - 0.087590754f), 1e-5f);
    // Hurt and riding at once share the whole weight: 0.43 riding, 0.57 hurt.
    AvatarState hurt;
    PoseInputs in = calm_pose();
    in.health = 0.1f;
    in.on_foot = false;
    for (int i = 0; i < 400; ++i)
        update_pose_weights(hurt, in);
    EXPECT_NEAR(hurt.body_layer_weights[3], 0.57f, 1e-3f);
    EXPECT_NEAR(hurt.body_layer_weights[1], 0.43f, 1e-3f);
    // The timers run down by a step, not below 0.
    AvatarState timed;
    timed.body_layer_timers = {0.01f, 0.5f};
    timed.pose_land_timer = 0.3f;
    update_pose_weights(timed, calm_pose());
    EXPECT_EQ(timed.body_layer_timers[0], 0.0f);
    EXPECT_NEAR(timed.body_layer_timers[1], 0.5f - 1.0f / 60.0f, 1e-6f);
    EXPECT_NEAR(timed.pose_land_timer, 0.3f - 1.0f / 60.0f, 1e-6f);
}

}  // namespace
}  // namespace mf::game
