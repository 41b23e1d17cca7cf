#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <glm/geometric.hpp>
#include <map>
#include <optional>
#include <string>

#include "base/num.h"
#include "game/core/sight/world_probes.h"
#include "game/creatures/living/behaviour.h"
#include "game/creatures/living/creature.h"
#include "game/creatures/living/creature_tick.h"
#include "game/creatures/living/herds.h"
#include "game/creatures/living/rig.h"
#include "game/creatures/living/spawn_table.h"
#include "game/creatures/living/spawning.h"
#include "game/creatures/living/steering.h"
#include "game/creatures/species.h"
#include "game/creatures/species_traits.h"
#include "game/game.h"
#include "game/new_game.h"
#include "game/tick.h"
#include "game_test_world.h"
#include "stage_run.h"
#include "world/gen/column/column_cache.h"
#include "world/seeds/world_kind.h"

namespace mf::game {
namespace {

using testing::fill;
using testing::kAreaX;
using testing::kAreaY;
using testing::kAreaZ;
using testing::make_test_world;

uint16_t kind_of(std::string_view key) {
    return *builtin_kind_of_key(key);
}

struct Creatures : ::testing::Test {
    world::World w = make_test_world();
    Game g;

    void SetUp() override {
        // A stone floor over the whole loaded area, its top at kAreaY.
        fill(w, kAreaX - 48, kAreaX + 95, kAreaY - 1, kAreaY - 1, kAreaZ - 48, kAreaZ + 47,
             world::Block::Stone);
        g = new_game(w, true);
        g.player.position = g.player.prev_position = player();
        g.creatures.creatures.clear();
        g.creatures.hostiles.clear();
    }
    glm::vec3 player() const { return {kAreaX + 24.5f, float(kAreaY), kAreaZ + 0.5f}; }
    Creature make(std::string_view key, glm::vec3 at, uint64_t id = (1ull << 62) + 1) {
        return new_creature(id, kind_of(key), at, 0.0f);
    }
    StepInputs far_player() const {
        StepInputs in;
        in.player = player() + glm::vec3(0.0f, 0.0f, 40.0f);
        in.target = false;
        return in;
    }
};

// ---- Spawn lists ----

TEST(SpawnTable, ListsByBiomeGroupAndTime) {
    struct Case {
        std::string_view biome;
        uint8_t group;
        bool night;
        bool present;
        std::vector<std::pair<std::string_view, uint32_t>> entries;  // the whole list, in order
    };
    const std::vector<Case> cases = {
        {"Snowy_Peaks",
         0,
         true,
         true,
         {{"yeti", 2}, {"ice_golem", 2}, {"skeleton", 3}, {"ice_wolf", 3}, {"ghost", 2}}},
        {"  plains ",
         1,
         false,
         true,
         {{"deer", 3}, {"rabbit", 4}, {"sheep", 4}, {"fox", 2}, {"boar", 1}, {"horse", 3}, {"tovalin", 4}}},
        {"plains",
         1,
         true,
         true,
         {{"deer", 3}, {"rabbit", 4}, {"sheep", 4}, {"fox", 2}, {"boar", 1}, {"horse", 3}, {"tovalin", 4}}},
        {"plains", 2, true, false, {}},  // birds by day only
        {"desert", 2, true, true, {}},   // exists and is empty
        {"tropical-island", 0, false, true, {}},
        {"hell", 2, false, true, {{"vulture", 0}}},
        {"tundra", 2, true, true, {{"snowy_owl", 4}}},
        {"river", 3, false, true, {{"trout", 4}, {"salmon", 3}}},
        // Extended biomes take their lists from their wildlife table, each creature in its kind's
        // group; a static biome of the same name loses its land lists to them.
        {"crystal-forest", 0, true, true, {{"ice_golem", 2}, {"skeleton", 3}, {"ghost", 2}, {"slime", 2}}},
        {"crystal-forest", 1, true, true, {}},  // animals by day only
        {"crystal-forest", 1, false, true, {{"rabbit", 1}, {"lizard", 1}}},
        {"crystal-forest", 0, false, true, {{"goat", 2}}},  // not passive: filed with the hostile
        {"lava-fields",
         0,
         true,
         true,
         {{"magma_cube", 4}, {"lava_hound", 3}, {"fire_spirit", 3}, {"lava_golem", 1}}},
        {"lava-fields", 0, false, true, {{"lava_hound", 1}}},
        {"flower-meadow", 2, false, true, {{"sparrow", 4}, {"robin", 3}}},
        {"Rainforest_Falls", 3, false, true, {{"trout", 3}, {"salmon", 2}}},
        {"rainforest-falls", 3, true, false, {}},
        {"canyonlands", 2, false, true, {{"eagle", 2}, {"crow", 2}, {"vulture", 1}}},
        {"no-such-land", 0, true, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.biome));
        const SpawnList* list = spawn_list(c.biome, c.group, c.night);
        ASSERT_EQ(list != nullptr, c.present);
        if (!list) continue;
        ASSERT_EQ(list->size(), c.entries.size());
        for (size_t i = 0; i < c.entries.size(); ++i) {
            EXPECT_EQ((*list)[i].kind, kind_of(c.entries[i].first));
            EXPECT_EQ((*list)[i].weight, c.entries[i].second);
        }
    }
}

TEST(SpawnTable, FallbacksBySpawnClassZoneAndDepth) {
    struct Case {
        FallbackCase spot;
        std::string_view keys;
    };
    const std::vector<Case> cases = {
        {{0, false, true, 3, 0},
         "cave_spider 5 spider 2 skeleton 3 zombie 3 ghoul 2 slime 2 skeleton_archer 1"},
        {{0, true, false, 6, 0}, "skeleton 3 ghost 3 wolf 3"},
        {{0, false, false, 3, 0}, ""},
        {{1, false, false, 6, 0}, "goat 5"},
        {{2, true, false, 4, 0}, "crow 1"},
        {{2, false, false, 0, 0}, "seagull 6"},
        {{3, false, false, 3, 1}, ""},
        {{3, false, false, 3, 4}, "herring 3 cod 2"},
        {{3, false, false, 3, 5}, "herring 4 cod 3 octopus 1"},
        {{3, false, false, 2, 9}, "trout 4 salmon 3"},
        // Every other row of the table, and the cases next to them that have none.
        {{0, true, false, 1, 0}, "husk 4 drowned 4 zombie 2 spider 1"},
        {{0, true, false, 2, 0}, "drowned 4 zombie 2 slime 3"},
        {{0, true, false, 3, 0}, "zombie 5 skeleton_archer 3 spider 3 slime 2 ghost 1 wolf 1"},
        {{0, true, false, 4, 0},
         "zombie 4 ghoul 3 spider 4 wolf 3 skeleton 2 skeleton_archer 2 ghost 2 moss_slime 2 goblin 2"},
        {{0, true, false, 5, 0}, "skeleton 4 skeleton_archer 4 wolf 3 spider 2 ghost 2"},
        {{0, true, false, 7, 0}, ""},
        {{0, false, false, 2, 0}, "slime 1"},
        {{0, false, false, 4, 0}, "goblin 3 spider 1 moss_slime 1 wolf 1"},
        {{0, false, false, 5, 0}, "wolf 1 goblin 1"},
        {{0, false, false, 6, 0}, ""},
        {{1, false, false, 0, 0}, ""},
        {{1, false, false, 1, 0}, "rabbit 1 frog 1"},
        {{1, true, false, 2, 0}, "deer 3 rabbit 2 frog 2 fox 1 boar 1 tovalin 2"},
        {{1, false, false, 3, 0}, "deer 3 rabbit 5 sheep 4 fox 2 boar 1 tovalin 4"},
        {{1, false, false, 4, 0}, "deer 4 boar 3 bear 1 fox 3 rabbit 2 tovalin 5"},
        {{1, false, false, 5, 0}, "goat 4 sheep 2 bear 1 deer 1"},
        {{1, false, false, 7, 0}, ""},
        {{2, false, false, 1, 0}, "seagull 6"},
        {{2, false, false, 2, 0}, "sparrow 2 crow 1 seagull 1"},
        {{2, false, false, 3, 0}, "sparrow 4 robin 3 crow 2"},
        {{2, false, false, 4, 0}, "robin 3 crow 3 sparrow 2"},
        {{2, false, false, 5, 0}, "eagle 3 crow 2"},
        {{2, false, false, 6, 0}, "eagle 3 crow 2"},
        {{2, false, false, 7, 0}, ""},
        {{2, true, false, 3, 0}, "crow 1"},
        {{2, true, false, 5, 0}, ""},
        {{3, false, false, 2, 2}, "trout 4 salmon 3"},
        {{3, false, false, 3, 2}, "herring 3 cod 2"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fallback_keys(c.spot), c.keys) << int(c.spot.spawn_class) << " " << c.spot.night << " "
                                                 << int(c.spot.zone) << " " << c.spot.depth;
    EXPECT_EQ(surface_biome_name(3, 0), "river");
    EXPECT_EQ(surface_biome_name(27, 0), "dune-sea");
    EXPECT_EQ(surface_biome_name(29, 0), "");
}

TEST(SpawnTable, HabitatKeysByWorldCoverClassAndBiome) {
    struct Case {
        HabitatSpot spot;
        std::string_view key;
    };
    const std::vector<Case> cases = {
        // A classic column keeps its name in the key, though it has no built-in list.
        {{"", false, 0, "classic", 0, 20.0f}, "zone:classic"},
        {{"", false, 1, "classic", 0, 20.0f}, "zone:classic"},
        {{"", false, 3, "classic", 4, 20.0f}, "sea:ocean"},
        {{"", true, 0, "classic", -1, 20.0f}, "cave:plain"},
        {{"", false, 0, "forest", 0, 20.0f}, "zone:forest"},
        {{"", false, 0, "hell", -1, 20.0f}, "zone:hell"},
        {{"", true, 0, "taiga", -1, 20.0f}, "cave:frozen"},
        {{"", true, 0, "taiga", -1, -16.0f}, "cave:deep-dark"},
        {{"", true, 0, "badlands", -1, 0.0f}, "cave:dripstone"},
        {{"", false, 3, "river-valley", 2, 20.0f}, "sea:river"},
        {{"", false, 3, "jungle", 4, 20.0f}, "sea:lagoon"},
        {{"", false, 3, "jungle", 5, 20.0f}, "sea:warm-ocean"},
        {{"", false, 3, "tundra", 6, 20.0f}, "sea:cold-ocean"},
        {{"", false, 3, "tundra", 12, 20.0f}, "sea:deep-ocean"},
        // A named world wins over cover and class.
        {{"moon", true, 3, "classic", 2, 20.0f}, "world:moon"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(spawn_habitat_key(c.spot), c.key) << c.key;
    EXPECT_EQ(surface_biome_name(0, 0), "classic");
}

TEST(SpawnTable, CandidatesLoseDeepWaterKindsAndFavourRareOnes) {
    std::vector<Creature> list;
    for (uint64_t i = 0; i < 3; ++i)
        list.push_back(new_creature((1ull << 62) + i, kind_of("herring"), {0, 0, 0}, 0.0f));
    SpawnList c = {
        {kind_of("dolphin"), 3}, {kind_of("herring"), 5}, {kind_of("cod"), 3}, {kind_of("walrus"), 0}};
    weigh_spawn_candidates(c, 4, list);
    ASSERT_EQ(c.size(), 3u);  // the dolphin needs 5 blocks of water
    EXPECT_EQ(c[0].kind, kind_of("herring"));
    EXPECT_EQ(c[0].weight, 2u);  // three living: ⌈5 / 4⌉
    EXPECT_EQ(c[1].weight, 6u);
    EXPECT_EQ(c[2].weight, 0u);
}

// ---- The record ----

TEST(CreatureRecord, BirthValuesAndIds) {
    const SpawnDraws a = spawn_draws(99, 1), b = spawn_draws(99, 2);
    EXPECT_NE(a.id, b.id);
    for (uint64_t id : {a.id, b.id}) {
        EXPECT_EQ(id >> 62, 1u);  // bit 62 set, bit 63 clear
    }
    struct Case {
        std::string_view key;
        uint8_t state;
    };
    for (const Case& c :
         {Case{"crow", kPerched}, Case{"cod", kSwim}, Case{"zombie", kIdle}, Case{"ghost", kIdle}}) {
        const uint16_t k = kind_of(c.key);
        const Creature cr = new_creature(a.id, k, {1, 2, 3}, 0.5f);
        EXPECT_EQ(cr.state, c.state) << c.key;
        EXPECT_EQ(cr.health, species_of(k).health);
        EXPECT_EQ(cr.death_cause, 0xFF);
        EXPECT_EQ(cr.death_motion.tag, 2u);
        EXPECT_GE(cr.size, 0.92f);
        EXPECT_LT(cr.size, 1.08f);
        EXPECT_EQ(cr.clip, rig_of_kind(k).idle);
        EXPECT_LT(cr.clip_time, rig_of_kind(k).length(cr.clip));
    }
}

TEST(CreatureRecord, EveryBuiltInKindHasARigWithItsRoles) {
    for (uint16_t k = 0; k < kBuiltinSpecies; ++k) {
        const CreatureRig& r = rig_of_kind(k);
        ASSERT_NE(r.model, nullptr);
        EXPECT_LT(r.idle, r.model->clips.size());
        EXPECT_LT(r.walk, r.model->clips.size());
        EXPECT_LT(r.hurt, r.model->clips.size());
        EXPECT_GT(r.walk_stride, 0.0f);
        for (const RigAttack& a : r.attacks)
            EXPECT_FALSE(a.hit_times.empty());
    }
    const CreatureRig& gull = rig_of_kind(kind_of("seagull"));
    EXPECT_EQ(gull.model->id, "seagull");
    EXPECT_TRUE(gull.fly && gull.glide);
}

// Every built-in kind is drawn with a model of its own, named by its key and of its height, that
// plays each attack its species names; the body plans differ by the parts they carry.
TEST(CreatureRecord, EveryBuiltInKindHasItsOwnModelOfItsBodyPlan) {
    struct Plan {
        uint8_t family;
        std::vector<std::string_view> bones;  // shaped bones every model of the plan carries
    };
    const std::vector<Plan> plans = {
        {0, {"torso", "head", "left_arm", "right_forearm", "left_leg", "right_shin"}},
        {1, {"body", "neck", "head", "front_left_leg", "back_right_shin"}},
        {2, {"body", "head", "left_leg_0", "right_leg_2_tip"}},
        {3, {"body", "head", "left_eye", "pod_0"}},
        {4, {"body", "head", "left_arm", "wisp_0"}},
        {5, {"body", "head", "left_wing", "right_wing_tip", "tail"}},
        {6, {"body", "tail", "left_fin"}},
        {7, {"body", "head", "segment_0"}},
    };
    auto has_shaped_bone = [](const models::Model& m, std::string_view name) {
        return std::any_of(m.bones.begin(), m.bones.end(),
                           [&](const models::Bone& b) { return b.name == name && b.shape; });
    };
    for (uint16_t k = 0; k < kBuiltinSpecies; ++k) {
        const SpeciesRecord& s = species_of(k);
        SCOPED_TRACE(s.key);
        const CreatureRig& r = rig_of_kind(k);
        EXPECT_EQ(r.model->id, s.key);
        if (s.key == "seagull") continue;  // the gull's model keeps its own proportions
        EXPECT_NEAR(r.model->height, s.height, 1e-3f);
        EXPECT_EQ(r.attacks.size(), s.attacks.size());
        const auto plan =
            std::find_if(plans.begin(), plans.end(), [&](const Plan& p) { return p.family == s.family; });
        ASSERT_NE(plan, plans.end());
        for (std::string_view bone : plan->bones)
            EXPECT_TRUE(has_shaped_bone(*r.model, bone)) << bone;
        for (const Plan& other : plans)
            if (other.family != s.family)
                EXPECT_FALSE(std::all_of(other.bones.begin(), other.bones.end(),
                                         [&](std::string_view b) { return has_shaped_bone(*r.model, b); }))
                    << "looks like family " << int(other.family);
        if (s.family == 5) EXPECT_TRUE(r.fly && r.glide);
    }
}

TEST(CreatureRecord, DeathStylesForWalkersBirdsAndFalls) {
    Creature bird = new_creature(5, kind_of("crow"), {0, 0, 0}, 0.0f);
    glm::vec3 push{1, 0, 0};
    creature_death_pose(bird, 0, push);
    EXPECT_EQ(bird.state, kDying);
    EXPECT_EQ(bird.death_motion.tag, 2u);  // birds get no fall
    Creature z = new_creature(6, kind_of("zombie"), {0, 0, 0}, 0.3f);
    glm::vec3 zero{0.0f};
    creature_death_pose(z, 3, zero);
    EXPECT_EQ(z.health, 0);
    EXPECT_EQ(z.death_motion.fall_sign, 0.0f);
    EXPECT_EQ(z.death_motion.turn, 0.0f);
    EXPECT_GE(z.death_motion.speed, 1.0f);
    EXPECT_EQ(z.push, glm::vec3(0.0f));
}

// ---- Swimming and breath ----

TEST(WaterState, NonswimmerTiresThenDrowns) {
    WaterState s = new_water_state(4);
    EXPECT_EQ(s.air, 12.0f);
    s.in_water = 1;
    s.swimming = 1;
    uint32_t damage = 0;
    for (int i = 0; i < 60 * 60 + 2; ++i)
        damage += breath_step(s, 36);
    EXPECT_TRUE(s.exhausted);
    EXPECT_EQ(damage, 0u);  // air was refilled while the head stayed up
    int first = -1;
    for (int i = 0; i < 200 && damage == 0; ++i) {
        damage += breath_step(s, 36);
        if (damage) first = i;
    }
    EXPECT_EQ(damage, 12u);      // a third of the spawn health
    EXPECT_NEAR(first, 118, 3);  // 12 s of air at 6 per second, then the first blow
    WaterState fish = new_water_state(0);
    fish.in_water = fish.swimming = fish.head_under = 1;
    for (int i = 0; i < 60 * 100; ++i)
        EXPECT_EQ(breath_step(fish, 5), 0);
}

// ---- Walkers ----

TEST_F(Creatures, WalkerClimbsAStepAndReachesItsGoal) {
    // A one-block step across the path, 3 blocks ahead.
    fill(w, kAreaX + 3, kAreaX + 12, kAreaY, kAreaY, kAreaZ - 3, kAreaZ + 3, world::Block::Stone);
    Creature c = make("sheep", {kAreaX + 0.5f, float(kAreaY), kAreaZ + 0.5f});
    c.state = kWalk;
    c.goal = {kAreaX + 7.5f, float(kAreaY + 1), kAreaZ + 0.5f};
    c.yaw = base::kHalfPi;  // facing +x
    c.home = c.goal;
    const StepInputs in = far_player();
    CreatureEvents ev;
    bool arrived = false;
    for (int i = 0; i < 60 * 20 && !arrived; ++i) {
        StepInputs step = in;
        step.now = float(i) / 60.0f;
        walker_step(c, g.creatures, w, step, ev);
        arrived = c.state == kIdle;
    }
    EXPECT_TRUE(arrived);
    EXPECT_NEAR(c.position.y, float(kAreaY + 1), 0.01f);
    EXPECT_LT(std::hypot(c.position.x - c.goal.x, c.position.z - c.goal.z), 0.7f);
}

TEST_F(Creatures, WanderersStopAtDeepWaterButHuntersWadeIn) {
    // A pool 2 deep beyond x + 3.
    fill(w, kAreaX + 3, kAreaX + 12, kAreaY - 2, kAreaY - 1, kAreaZ - 3, kAreaZ + 3, world::Block::Water);
    fill(w, kAreaX + 3, kAreaX + 12, kAreaY - 3, kAreaY - 3, kAreaZ - 3, kAreaZ + 3, world::Block::Stone);
    for (const bool hunting : {false, true}) {
        SCOPED_TRACE(hunting);
        Creature c = make("wolf", {kAreaX + 0.5f, float(kAreaY), kAreaZ + 0.5f});
        c.yaw = base::kHalfPi;
        StepInputs in = far_player();
        if (hunting) {
            in.player = {kAreaX + 9.5f, float(kAreaY - 2), kAreaZ + 0.5f};
            in.target = true;
        } else {
            c.state = kWalk;
            c.goal = {kAreaX + 9.5f, float(kAreaY), kAreaZ + 0.5f};
        }
        CreatureEvents ev;
        float furthest = 0.0f;
        for (int i = 0; i < 60 * 6; ++i) {
            in.now = float(i) / 60.0f;
            walker_step(c, g.creatures, w, in, ev);
            furthest = std::max(furthest, c.position.x - float(kAreaX));
        }
        if (hunting)
            EXPECT_GT(furthest, 4.0f);
        else
            EXPECT_LT(furthest, 3.0f);
    }
}

// A nonswimmer afloat in a pool swims for its bank cell and, held back by the pool's edge where it
// floats, hops out onto the bank.
TEST_F(Creatures, NonswimmerHopsOntoTheBank) {
    // Water 3 deep over [x − 4, x + 4] × [z − 4, z + 4], its surface level with the ground round it.
    fill(w, kAreaX - 4, kAreaX + 4, kAreaY - 4, kAreaY - 4, kAreaZ - 4, kAreaZ + 4, world::Block::Stone);
    fill(w, kAreaX - 4, kAreaX + 4, kAreaY - 3, kAreaY - 1, kAreaZ - 4, kAreaZ + 4, world::Block::Water);
    Creature c = make("zombie", {kAreaX + 2.5f, float(kAreaY - 2), kAreaZ + 0.5f});
    c.yaw = base::kHalfPi;  // facing +x, the nearest bank
    // The bank cell it makes for, a cell beyond the edge (the shore search reads the generated ground, which
    // this test world does not have).
    c.water.shore_found = 1;
    c.water.shore_target = {kAreaX + 6.5f, float(kAreaY), kAreaZ + 0.5f};  // 1.8 from the pool edge
    c.water.next_shore_search = 1e9f;
    StepInputs in = far_player();
    CreatureEvents ev;
    bool sought = false, hopped = false;
    for (int i = 0; i < 60 * 30; ++i) {
        in.now = float(i) / 60.0f;
        walker_step(c, g.creatures, w, in, ev);
        sought = sought || c.water.seeking_shore;
        hopped = hopped || c.velocity.y >= 4.0f;
    }
    EXPECT_TRUE(sought);
    EXPECT_TRUE(hopped);
    EXPECT_GT(c.health, 0);
    EXPECT_NEAR(c.position.y, float(kAreaY), 0.05f) << "on the bank";
    EXPECT_TRUE(std::abs(c.position.x - kAreaX - 0.5f) > 4.4f ||
                std::abs(c.position.z - kAreaZ - 0.5f) > 4.4f);
}

// ---- Birds and fish ----

TEST_F(Creatures, CruisingBirdsHoldTheirAltitudeBand) {
    struct Case {
        std::string_view key;
        float low, high;  // the band above the ground
    };
    for (const Case& k :
         {Case{"crow", 4.5f, 9.5f}, Case{"seagull", 7.0f, 12.0f}, Case{"eagle", 16.0f, 26.0f}}) {
        SCOPED_TRACE(std::string(k.key));
        // A flock: each bird holds its own height within the kind's band, and the flock spans it.
        float lowest = 1e9f, highest = -1e9f;
        for (uint64_t b = 0; b < 12; ++b) {
            // Over open sea (the test floor hides nothing from the column heights): the band
            // counts from the sea level.
            Creature c =
                make(k.key, glm::vec3(player().x, 8.0f + float(b), player().z), (1ull << 62) + 77 + b * 131);
            c.home = c.position;
            c.state = kCruise;
            c.state_time = 1e9f;  // no landing
            CreatureEvents ev;
            const glm::vec3 far = player() + glm::vec3(0.0f, 0.0f, 200.0f);
            for (int i = 0; i < 60 * 40; ++i) {
                bird_step(c, w, float(i) / 60.0f, far, ev);
                if (i < 60 * 20) continue;  // the climb
                const float ground = std::max(
                    float(world::world_height_at(w, cell_of(c.position.x), cell_of(c.position.z))), 3.0f);
                lowest = std::min(lowest, c.position.y - ground);
                highest = std::max(highest, c.position.y - ground);
            }
        }
        EXPECT_GE(lowest, k.low - 0.3f);
        EXPECT_LE(highest, k.high + 0.3f);
        EXPECT_LT(lowest, k.low + 0.25f * (k.high - k.low));
        EXPECT_GT(highest, k.high - 0.25f * (k.high - k.low));
    }
}

TEST_F(Creatures, PerchedBirdTakesOffWhenThePlayerComesNear) {
    Creature c = make("crow", player() + glm::vec3(3.0f, 0.0f, 0.0f));
    CreatureEvents ev;
    bird_step(c, w, 0.0f, player(), ev);
    EXPECT_EQ(c.state, kTakeOff);
    ASSERT_EQ(ev.voices.size(), 1u);
    for (int i = 0; i < 60; ++i)
        bird_step(c, w, float(i) / 60.0f, player(), ev);
    EXPECT_GT(c.position.y, float(kAreaY) + 2.0f);
}

TEST_F(Creatures, FishStayInTheirWater) {
    // A pool 3 deep, 8 × 8, whose shore the fish keeps meeting.
    const int32_t x0 = kAreaX + 30, z0 = kAreaZ - 4;
    fill(w, x0, x0 + 7, kAreaY - 3, kAreaY - 1, z0, z0 + 7, world::Block::Water);
    fill(w, x0, x0 + 7, kAreaY - 4, kAreaY - 4, z0, z0 + 7, world::Block::Stone);
    Creature f = make("trout", {x0 + 4.0f, float(kAreaY) - 2.0f, z0 + 4.0f});
    CreatureEvents ev;
    for (int i = 0; i < 60 * 90; ++i) {
        const glm::vec3 p = f.position;
        // Startle it now and then so it dashes toward the shore too.
        const glm::vec3 who = i % 1200 < 120 ? p + glm::vec3(1.0f, -0.8f, 0.0f) : player();
        fish_step(f, w, float(i) / 60.0f, who, ev);
        ASSERT_EQ(world::block_at(w, {cell_of(f.position.x), cell_of(f.position.y), cell_of(f.position.z)}),
                  world::Block::Water)
            << "step " << i;
    }
}

// ---- The tick ----

TEST_F(Creatures, DespawnByDistanceFacingDeathAndDaylight) {
    g.player.yaw = 0.0f;  // facing −z
    g.clock_minutes = 720;
    const glm::vec3 p = player();
    struct Case {
        std::string_view key;
        glm::vec3 offset;
        uint8_t state;
        uint16_t health;
        bool stays;
    };
    const std::vector<Case> cases = {
        {"deer", {0, 0, 60}, kIdle, 30, false},     // behind, past 54
        {"deer", {52, 0, 30}, kIdle, 30, false},    // behind and to the side (facing · direction −0.5)
        {"deer", {58, 0, 10}, kIdle, 30, true},     // beside (facing · direction −0.17)
        {"deer", {0, 0, -60}, kIdle, 30, true},     // in front
        {"deer", {0, 0, -77}, kIdle, 30, false},    // past 76
        {"deer", {10, 0, 0}, kIdle, 0, false},      // dead outside the dying state
        {"zombie", {0, 0, -30}, kIdle, 40, false},  // daylight under the open sky
        {"zombie", {0, 0, -20}, kIdle, 40, true},   // close enough
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        Creature c = make(cases[i].key, p + cases[i].offset, (1ull << 62) + 100 + i);
        c.state = cases[i].state;
        c.health = cases[i].health;
        g.creatures.creatures.push_back(c);
    }
    g.creatures.next_spawn_time = 1e9f;
    testing::run_tick_stage(g, w, "advance_bestiary");
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(find_creature(g.creatures.creatures, (1ull << 62) + 100 + i).has_value(), cases[i].stays)
            << i;

    g.creatures.bestiary = 0;
    Creature gone = make("deer", p + glm::vec3(0, 0, 90), 5);
    g.creatures.creatures = {gone};
    testing::run_tick_stage(g, w, "advance_bestiary");
    EXPECT_EQ(g.creatures.creatures.size(), 1u);
}

TEST_F(Creatures, FarCreaturesOnlyCycleTheirClips) {
    g.creatures.next_spawn_time = 1e9f;
    for (const float distance : {48.5f, 47.0f}) {
        Creature c = make("sheep", player() + glm::vec3(0, 0, -distance));
        c.state = kWalk;
        c.goal = c.position + glm::vec3(5, 0, 0);
        g.creatures.creatures = {c};
        for (int i = 0; i < 30; ++i)
            testing::run_tick_stage(g, w, "advance_bestiary");
        const Creature& after = g.creatures.creatures.at(0);
        EXPECT_NE(after.clip_time, c.clip_time);
        EXPECT_EQ(after.position.x != c.position.x, distance < 48.0f) << distance;
    }
}

// ---- Blows and arrows on the player ----

// Ticks until the player falls (at most 20 s); whether they did.
bool tick_until_fallen(Game& g, world::World& w, int steps = 1200) {
    for (int i = 0; i < steps && !g.avatar.fallen; ++i) {
        g.clock += 1.0f / 60.0f;
        testing::run_tick_stage(g, w, "advance_bestiary");
    }
    return g.avatar.fallen.has_value();
}

// A fall a creature causes is that creature's: a light blow cuts the player down, a heavy one
// (or a big quadruped's) throws them back and up, an arrow's fall is its archer's, or a skeleton
// archer's when the archer is gone.
TEST_F(Creatures, FallsFromBlowsAndArrowsNameTheCreature) {
    struct Case {
        std::string_view key;
        FallStyle style;
    };
    const std::vector<Case> blows = {
        {"zombie", FallStyle::Slash},    // damage 0.16, half 0.30
        {"spider", FallStyle::Slash},    // an arthropod, damage 0.13
        {"bear", FallStyle::Heavy},      // damage 0.24
        {"skeleton", FallStyle::Heavy},  // a biped's heavy blow, damage 0.2
        {"jaguar", FallStyle::Heavy},    // a quadruped of half 0.4, damage 0.18
    };
    auto reset = [&] {
        SetUp();
        g.clock_minutes = 60;  // night: the undead stay
        g.creatures.next_spawn_time = 1e9f;
        g.player.health = 0.01f;
    };
    for (const Case& k : blows) {
        reset();
        g.creatures.creatures = {make(k.key, player() + glm::vec3(0, 0, -1.4f))};
        ASSERT_TRUE(tick_until_fallen(g, w)) << k.key;
        const PlayerFall& fall = *g.avatar.fallen;
        EXPECT_EQ(fall.cause, Cause(FallCause::Beast, kind_of(k.key))) << k.key;
        EXPECT_EQ(fall.style, k.style) << k.key;
        if (k.style == FallStyle::Heavy) EXPECT_EQ(g.player.velocity.y, 3.2f) << k.key;
    }

    // An arrow flying slowly into the player's chest, its goblin archer far behind or gone.
    for (const bool archer_stays : {true, false}) {
        reset();
        const Creature goblin = make("goblin", player() + glm::vec3(0, 0, -30.0f));
        if (archer_stays) g.creatures.creatures = {goblin};
        g.creatures.arrows = {
            {goblin.id, player() + glm::vec3(0.0f, 1.2f, -0.6f), {0.0f, 0.0f, 6.0f}, 0.0f, 0.06f, 0}};
        ASSERT_TRUE(tick_until_fallen(g, w, 30)) << archer_stays;
        EXPECT_EQ(g.avatar.fallen->style, FallStyle::Arrow);
        EXPECT_EQ(g.avatar.fallen->cause,
                  Cause(FallCause::Beast, kind_of(archer_stays ? "goblin" : "skeleton_archer")));
    }
    EXPECT_EQ(kind_of("skeleton_archer"), 4);
}

// Only a player on foot is hunted: seated in a vehicle, at a ship's helm, rowing or at a craft's
// controls, a zombie close in front neither hunts nor strikes.
TEST_F(Creatures, OnlyAPlayerOnFootIsHunted) {
    const std::vector<std::pair<std::string_view, std::function<void(Game&)>>> cases = {
        {"on foot", [](Game&) {}},
        {"in a vehicle seat",
         [](Game& g) {
             g.vehicles.vehicle_seat = std::pair<uint32_t, uint32_t>{0, 0};
         }},
        {"at a ship's helm", [](Game& g) { g.ships.at_helm = 1; }},
        {"rowing", [](Game& g) { g.ships.riding_boat = 0; }},
        {"at a craft's controls", [](Game& g) { g.spacecraft.craft_piloted = 0; }},
    };
    for (const auto& [name, seat] : cases) {
        SetUp();
        g.clock_minutes = 60;
        g.creatures.next_spawn_time = 1e9f;
        seat(g);
        g.creatures.creatures = {make("zombie", player() + glm::vec3(0, 0, -2.0f))};
        for (int i = 0; i < 300; ++i) {
            g.clock += 1.0f / 60.0f;
            testing::run_tick_stage(g, w, "advance_bestiary");
        }
        const bool walking = name == std::string_view("on foot");
        EXPECT_EQ(g.creatures.creatures.at(0).engaged != 0, walking) << name;
        EXPECT_EQ(g.player.health < 1.0f, walking) << name;
    }
}

// The bestiary stage meets the player as the tick sees them: the creatures keep round the
// quicksand that holds the player rather than round their feet, only a player on foot is hunted,
// and the sparks of a parried blow reach the effects once the stage ends.
TEST_F(Creatures, TheBestiaryStageMeetsThePlayerAsTheTickSeesThem) {
    // A deer 60 behind the player goes (past 54), unless quicksand holds the player beside it.
    for (const bool held : {false, true}) {
        SetUp();
        g.creatures.next_spawn_time = 1e9f;
        const glm::vec3 behind = player() + glm::vec3(0.0f, 0.0f, 60.0f);
        g.creatures.creatures = {make("deer", behind)};
        if (held) {
            g.avatar.quicksand.state = 0;
            g.avatar.quicksand.anchor = behind - glm::vec3(0.0f, 0.0f, 2.0f);
        }
        testing::run_tick_stage(g, w, "advance_bestiary");
        EXPECT_EQ(g.creatures.creatures.size(), held ? 1u : 0u) << held;
    }

    // A zombie close in front at night, the guard up just in time for every blow unless seated.
    const std::array<float, 4> spark{0.92f, 0.68f, 0.29f, 1.0f};
    for (const bool seated : {false, true}) {
        SetUp();
        g.clock_minutes = 60;
        g.creatures.next_spawn_time = 1e9f;
        g.effects = {};
        if (seated) g.ships.at_helm = 1;
        g.creatures.creatures = {make("zombie", player() + glm::vec3(0.0f, 0.0f, -2.0f))};
        bool parried = false;
        for (int i = 0; i < 600 && !parried; ++i) {
            g.clock += 1.0f / 60.0f;
            g.player.stamina = 1.0f;
            g.hands.guarding = 1;
            g.hands.guard_time = 0.0f;
            testing::run_tick_stage(g, w, "advance_bestiary");
            parried = std::count(g.events.chat.begin(), g.events.chat.end(), std::string("chat.parry")) > 0;
        }
        EXPECT_EQ(g.creatures.creatures.at(0).engaged != 0, !seated) << seated;
        EXPECT_EQ(parried, !seated) << seated;
        EXPECT_EQ(std::count_if(g.effects.debris.begin(), g.effects.debris.end(),
                                [&](const DebrisPiece& p) { return p.color == spark; }),
                  seated ? 0 : 11)
            << seated;
        EXPECT_EQ(g.hands.parry_flash, seated ? 0.0f : 0.72f) << seated;
    }
}

// The first land column above level 8 along +x from the origin, or (0, 0, 0) when none lies
// within 2000 blocks.
glm::vec3 land_column_near_origin(const world::World& w) {
    for (int32_t x = 0; x < 2000; x += 37) {
        const int32_t h = world::world_height_at(w, x, 0);
        if (h > 8) return {x + 0.5f, float(h), 0.5f};
    }
    return glm::vec3{0.0f};
}

// On generated ground: a land column near the origin of a fresh world.
TEST(Spawning, PassesKeepTheCapsByTimeOfDay) {
    world::World w =
        world::World::create(424242, world::ForestGenerator::Models, world::WorldKind::Biomes, 1, 1);
    const glm::vec3 at = land_column_near_origin(w);
    ASSERT_GT(at.y, 0.0f);
    struct Case {
        uint16_t minutes;
        int hostile_cap, bird_cap;
    };
    for (const Case& k : {Case{720, 4, 12}, Case{60, 10, 4}}) {
        SCOPED_TRACE(k.minutes);
        Game g;
        g.player.position = g.player.prev_position = at;
        g.player.health = 1.0f;
        g.clock_minutes = k.minutes;
        std::array<int, 4> peak{};
        for (int i = 0; i < 60 * 60; ++i) {
            g.clock += 1.0f / 60.0f;
            testing::run_tick_stage(g, w, "advance_bestiary");
            std::array<int, 4> n{};
            for (const Creature& c : g.creatures.creatures) {
                if (c.health) ++n[spawn_class_of(c.kind)];
                if (c.state == kSwim) {
                    ASSERT_EQ(world::block_at(
                                  w, {cell_of(c.position.x), cell_of(c.position.y), cell_of(c.position.z)}),
                              world::Block::Water);
                }
            }
            for (int j = 0; j < 4; ++j)
                peak[j] = std::max(peak[j], n[j]);
        }
        EXPECT_LE(peak[0], k.hostile_cap);
        EXPECT_LE(peak[1], 14);
        EXPECT_LE(peak[2], k.bird_cap);
        EXPECT_LE(peak[3], 16);
        EXPECT_GT(peak[0] + peak[1] + peak[2] + peak[3], 0) << "something spawned";
        if (k.minutes == 60) EXPECT_GT(peak[0], 4) << "the night cap is higher";
        for (const Creature& c : g.creatures.creatures)
            EXPECT_LT(glm::length(c.position - at), 76.0f);
        std::printf("minutes %d: peak hostile %d animal %d bird %d fish %d\n", k.minutes, peak[0], peak[1],
                    peak[2], peak[3]);
    }
}

// Where herds appear round an idle player on the open surface: never nearer than 0.8 of the
// ring's inner edge, and a leader in front of the player within 36 blocks only where
// the line from the eye is blocked.
TEST(Spawning, HerdsAppearOutOfSightAndNotTooNear) {
    world::World w =
        world::World::create(424242, world::ForestGenerator::Models, world::WorldKind::Biomes, 1, 1);
    const glm::vec3 at = land_column_near_origin(w);
    ASSERT_GT(at.y, 0.0f);
    for (const uint16_t minutes : {uint16_t(720), uint16_t(60)}) {
        SCOPED_TRACE(minutes);
        Game g;
        g.player.position = g.player.prev_position = at;
        g.player.health = 1.0f;
        g.player.yaw = 0.7f;
        g.clock_minutes = minutes;
        const glm::vec2 F{std::sin(0.7f), -std::cos(0.7f)};
        const glm::vec3 eye = at + glm::vec3(0.0f, 1.6f, 0.0f);
        size_t herds = 0;
        for (int i = 0; i < 60 * 60; ++i) {
            g.clock += 1.0f / 60.0f;
            // Every herd is taken away once looked at, so the caps never stop the passes.
            g.creatures.creatures.clear();
            testing::run_tick_stage(g, w, "advance_bestiary");
            if (g.creatures.creatures.empty()) continue;
            ++herds;
            for (const Creature& c : g.creatures.creatures) {
                if (spawn_class_of(c.kind) == 2) continue;  // birds: perches and flights above the ring
                // The ring starts at 8 for water creatures, 14 for the rest; a herd spreads 1.7 about its
                // leader.
                const float inner = spawn_class_of(c.kind) == 3 ? 8.0f : 14.0f;
                EXPECT_GT(glm::length(c.position - at), 0.8f * inner - 1.8f) << species_of(c.kind).key;
            }
            const Creature& leader = g.creatures.creatures.front();
            const glm::vec3 L = leader.position;
            if (spawn_class_of(leader.kind) == 2 || glm::length(L - at) >= 36.0f) continue;
            const glm::vec2 flat = glm::normalize(glm::vec2(L.x - eye.x, L.z - eye.z));
            if (glm::dot(F, flat) <= 0.42f) continue;
            const glm::vec3 seg = L + glm::vec3(0.0f, 0.6f, 0.0f) - eye;
            EXPECT_TRUE(cast_block_ray(w, eye, glm::normalize(seg), glm::length(seg)).hit)
                << species_of(leader.kind).key << " in plain sight";
        }
        EXPECT_GT(herds, 100u);
    }
}

// Each member of a fish herd takes its own draws (the spawn counter's next values): it swims at
// 0.6 × ((u1 − 0.5) × 2.4, u3 − 0.5, (u2 − 0.5) × 2.4) from the leader's spot when that cell is
// water (else at the spot itself), turned by u4 × 2π; a fish herd's spot lies at most 26 blocks
// out, at 0.3..0.7 of water up to 12 deep and 1.5 clear of the floor and surface of deeper water.
TEST(Spawning, FishHerdMembersSpreadByTheirOwnDraws) {
    constexpr uint64_t kSeed = 424242;
    world::World w =
        world::World::create(kSeed, world::ForestGenerator::Models, world::WorldKind::Biomes, 1, 1);
    const glm::vec3 at = land_column_near_origin(w);
    ASSERT_GT(at.y, 0.0f);
    CreaturesState cs;
    int herds = 0, spread = 0;
    for (int i = 0; i < 4 * 60 * 10; ++i) {
        cs.creatures.clear();
        cs.spawn_counter = uint64_t(i) * 4 + 3;  // a fish turn
        const uint64_t before = cs.spawn_counter;
        spawn_pass(cs, float(i) * 0.1f, w, at, {0.0f, -1.0f}, false, false);
        if (cs.creatures.empty()) continue;
        ASSERT_EQ(spawn_class_of(cs.creatures[0].kind), 3);
        ++herds;
        std::vector<glm::vec3> offsets;
        for (size_t m = 0; m < cs.creatures.size(); ++m) {
            const SpawnDraws dr = spawn_draws(kSeed, before + 2 + m);
            const Creature& c = cs.creatures[m];
            ASSERT_EQ(c.id, dr.id);
            EXPECT_FLOAT_EQ(c.yaw, dr.draw(4) * base::kTwoPi);
            offsets.push_back(
                0.6f * glm::vec3((dr.draw(1) - 0.5f) * 2.4f, dr.draw(3) - 0.5f, (dr.draw(2) - 0.5f) * 2.4f));
        }
        // The leader's spot: the first member's place less its offset, or its place itself.
        std::vector<glm::vec3> spots;
        for (const glm::vec3 L : {cs.creatures[0].position - offsets[0], cs.creatures[0].position}) {
            bool all = true;
            for (size_t m = 0; m < cs.creatures.size(); ++m) {
                const glm::vec3 p = cs.creatures[m].position;
                all = all && (glm::length(p - offsets[m] - L) < 1e-3f || glm::length(p - L) < 1e-3f);
            }
            if (!all) continue;
            spots.push_back(L);
            EXPECT_LE(std::hypot(L.x - at.x, L.z - at.z), 26.0f + 0.71f);
        }
        EXPECT_FALSE(spots.empty()) << "herd " << herds;
        // The spot's height: within 0.3..0.7 of water no more than 12 deep, else near the viewer's
        // height, kept 1.5 from the floor and the surface.
        if (spots.size() == 1) {
            const glm::vec3 L = spots[0];
            const world::Column col = world::sample_column_cached(kSeed, cell_of(L.x), cell_of(L.z));
            const float top = float(col.water_level), floor = float(col.height);
            if (top - floor > 12.0f) {
                EXPECT_GE(L.y, floor + 1.5f - 1e-3f);
                EXPECT_LE(L.y, top - 1.5f + 1e-3f);
            } else {
                EXPECT_GE(L.y, floor + 0.3f * (top - floor) - 1e-3f) << top - floor;
                EXPECT_LE(L.y, floor + 0.7f * (top - floor) + 1e-3f) << top - floor;
            }
        }
        spread += cs.creatures.size() > 1 ? 1 : 0;
    }
    EXPECT_GT(herds, 20);
    EXPECT_GT(spread, 5);
}

// The leader's spot of a fish herd of two or more, found from the members' own offsets (see the
// test above); none when the herd is a lone fish or its members fit both readings.
std::optional<glm::vec3> fish_herd_spot(const CreaturesState& cs, uint64_t seed, uint64_t before) {
    if (cs.creatures.size() < 2) return std::nullopt;
    std::vector<glm::vec3> offsets;
    for (size_t m = 0; m < cs.creatures.size(); ++m) {
        const SpawnDraws dr = spawn_draws(seed, before + 2 + m);
        offsets.push_back(
            0.6f * glm::vec3((dr.draw(1) - 0.5f) * 2.4f, dr.draw(3) - 0.5f, (dr.draw(2) - 0.5f) * 2.4f));
    }
    std::vector<glm::vec3> spots;
    for (const glm::vec3 L : {cs.creatures[0].position - offsets[0], cs.creatures[0].position}) {
        bool all = true;
        for (size_t m = 0; m < cs.creatures.size(); ++m) {
            const glm::vec3 p = cs.creatures[m].position;
            all = all && (glm::length(p - offsets[m] - L) < 1e-3f || glm::length(p - L) < 1e-3f);
        }
        if (all) spots.push_back(L);
    }
    if (spots.size() != 1) return std::nullopt;
    return spots[0];
}

// A lake of seed 424242 whose floor lies 12 below its surface over most of the ring round
// (256, -736), with shallower and deeper columns about: water exactly 12 deep still puts a fish
// herd at 0.3..0.7 of its depth; 13 deep puts it at the swimming viewer's height ± 5, kept 1.5
// below the surface.
TEST(Spawning, FishHeightsTurnToTheViewerPastTwelveDeep) {
    constexpr uint64_t kSeed = 424242;
    world::World w =
        world::World::create(kSeed, world::ForestGenerator::Models, world::WorldKind::Biomes, 1, 1);
    const world::Column here = world::sample_column_cached(kSeed, 256, -736);
    ASSERT_EQ(here.water_level - here.height, 12);
    const glm::vec3 at{256.5f, float(here.water_level) + 1.0f, -735.5f};  // swimming at the surface
    CreaturesState cs;
    std::map<int32_t, int> herds_by_depth;
    for (int i = 0; i < 4 * 150; ++i) {
        cs.creatures.clear();
        cs.spawn_counter = uint64_t(i) * 4 + 3;  // a fish turn
        const uint64_t before = cs.spawn_counter;
        spawn_pass(cs, float(i) * 0.1f, w, at, {0.0f, -1.0f}, false, false);
        const std::optional<glm::vec3> spot = fish_herd_spot(cs, kSeed, before);
        if (!spot) continue;
        const world::Column col = world::sample_column_cached(kSeed, cell_of(spot->x), cell_of(spot->z));
        const int32_t depth = col.water_level - col.height;
        const float floor = float(col.height), top = float(col.water_level);
        SCOPED_TRACE(depth);
        ++herds_by_depth[depth];
        if (depth <= 12) {
            EXPECT_GE(spot->y, floor + 0.3f * float(depth) - 1e-3f);
            EXPECT_LE(spot->y, floor + 0.7f * float(depth) + 1e-3f);
        } else {
            EXPECT_GE(spot->y, std::max(at.y - 5.0f, floor + 1.5f) - 1e-3f);
            EXPECT_LE(spot->y, std::min(at.y + 5.0f, top - 1.5f) + 1e-3f);
        }
    }
    for (const auto& [depth, n] : herds_by_depth)
        std::printf("fish herds over water %d deep: %d\n", depth, n);
    EXPECT_GT(herds_by_depth[12], 20);
    EXPECT_GT(herds_by_depth[13], 2);
}

// A herd of one of a kind that bears young becomes a mother and her young in about 45 % of the
// herds (when two more fit under the cap); a herd drawn bigger keeps its size, and so does any
// herd of a kind that bears no young.
TEST(Spawning, LoneMothersBringTheirYoung) {
    constexpr uint64_t kSeed = 424242;
    world::World w =
        world::World::create(kSeed, world::ForestGenerator::Models, world::WorldKind::Biomes, 1, 1);
    const glm::vec3 at = land_column_near_origin(w);
    ASSERT_GT(at.y, 0.0f);
    CreaturesState cs;
    std::map<uint16_t, std::map<size_t, int>> sizes;  // kind -> herd size -> herds
    for (int i = 0; i < 4 * 600; ++i) {
        cs.creatures.clear();
        cs.spawn_counter = uint64_t(i) * 4 + 1;  // an animal turn
        spawn_pass(cs, float(i) * 0.1f, w, at, {0.0f, -1.0f}, false, false);
        if (cs.creatures.empty()) continue;
        const uint16_t kind = cs.creatures[0].kind;
        ++sizes[kind][cs.creatures.size()];
        if (breeds_young(kind) && herd_size(kind, 0.9999f) == 1 && cs.creatures.size() == 2) {
            const Creature& young = cs.creatures[1];
            EXPECT_EQ(young.parent, cs.creatures[0].id) << species_of(kind).key;
            EXPECT_LT(young.growth, 1.0f);
            EXPECT_LT(young.size, young.adult_size);
        }
    }
    int lone = 0, pairs = 0, big = 0;
    for (const auto& [kind, by_size] : sizes) {
        const uint32_t least = herd_size(kind, 0.0f), most = herd_size(kind, 0.9999f);
        for (const auto& [n, herds] : by_size) {
            const bool pair = breeds_young(kind) && least == 1 && n == 2;
            EXPECT_TRUE((n >= least && n <= most) || pair) << species_of(kind).key << " herd of " << n;
            if (!breeds_young(kind) || most != 1) {
                if (n > 2) big += herds;
                continue;
            }
            (n == 1 ? lone : pairs) += herds;
        }
    }
    std::printf("kinds that bear young, drawn alone: %d stay alone, %d bring a young one\n", lone, pairs);
    EXPECT_GT(big, 0);
    ASSERT_GT(lone + pairs, 40);
    const double share = double(pairs) / double(lone + pairs);
    EXPECT_GT(share, 0.3);
    EXPECT_LT(share, 0.65);
}

// A grown hostile creature is born small (v < 0.18: 0.8 of 0.96 + 0.08 u) or big (v > 0.88:
// 1.28 of it), v and u its own draws of its id XOR 0xB1D and XOR 0xB1E, its health the kind's
// times size^1.6; any other keeps the size it was born with.
TEST(Spawning, HostileHerdsHoldSmallAndBigOnes) {
    constexpr uint64_t kSeed = 424242;
    world::World w =
        world::World::create(kSeed, world::ForestGenerator::Models, world::WorldKind::Biomes, 1, 1);
    const glm::vec3 at = land_column_near_origin(w);
    ASSERT_GT(at.y, 0.0f);
    CreaturesState cs;
    std::array<int, 3> seen{};
    for (int i = 0; i < 4 * 60 * 10; ++i) {
        cs.creatures.clear();
        cs.spawn_counter = uint64_t(i) * 4;  // a hostile turn
        spawn_pass(cs, float(i) * 0.1f, w, at, {0.0f, -1.0f}, true, false);
        for (const Creature& c : cs.creatures) {
            ASSERT_EQ(spawn_class_of(c.kind), 0);
            const float v = hash_unit(c.id ^ 0xB1D);
            const float factor = v < 0.18f ? 0.8f : v > 0.88f ? 1.28f : 1.0f;
            ++seen[factor < 1.0f ? 0 : factor > 1.0f ? 2 : 1];
            const Creature born = new_creature(c.id, c.kind, c.position, c.yaw);
            if (factor == 1.0f) {
                EXPECT_EQ(c.adult_size, born.adult_size);
                EXPECT_EQ(c.health, born.health);
                continue;
            }
            const float size = (0.96f + 0.08f * hash_unit(c.id ^ 0xB1E)) * factor;
            EXPECT_FLOAT_EQ(c.adult_size, size);
            EXPECT_EQ(c.size, c.adult_size);
            EXPECT_EQ(c.health,
                      uint16_t(std::max(std::round(float(species_of(c.kind).health) * std::pow(size, 1.6f)),
                                        2.0f)));
        }
    }
    EXPECT_GT(seen[0], 0);
    EXPECT_GT(seen[1], 0);
    EXPECT_GT(seen[2], 0);
}

// Night is the hours before 06:15 and from 19:45: a zombie 30 blocks off under the open sky is
// dropped by day and kept at night, on both sides of each edge.
TEST(Spawning, NightRunsFromQuarterToEightToQuarterPastSix) {
    world::World w =
        world::World::create(424242, world::ForestGenerator::Models, world::WorldKind::Biomes, 1, 1);
    const glm::vec3 at = land_column_near_origin(w);
    ASSERT_GT(at.y, 0.0f);
    const int32_t zx = int32_t(std::floor(at.x)) + 30, zz = int32_t(std::floor(at.z));
    const glm::vec3 zombie_at{zx + 0.5f, float(world::world_height_at(w, zx, zz) + 1), zz + 0.5f};
    ASSERT_FALSE(under_cover(w, zombie_at));
    struct Case {
        uint16_t minutes;
        bool kept;
    };
    for (const Case& k :
         {Case{374, true}, Case{375, false}, Case{1184, false}, Case{1185, true}, Case{0, true}}) {
        Game g;
        g.player.position = g.player.prev_position = at;
        g.player.health = 1.0f;
        g.clock_minutes = k.minutes;
        g.creatures.next_spawn_time = 1e9f;  // no spawn pass in this tick
        g.creatures.creatures = {new_creature(77, kind_of("zombie"), zombie_at, 0.0f)};
        g.clock += 1.0f / 60.0f;
        testing::run_tick_stage(g, w, "advance_bestiary");
        const bool kept = std::any_of(g.creatures.creatures.begin(), g.creatures.creatures.end(),
                                      [](const Creature& c) { return c.id == 77; });
        EXPECT_EQ(kept, k.kept) << k.minutes;
    }
}

// By day in the open only about a third of the hostile turns may spawn (the daylight gate), at
// night every turn may; with hostile creatures turned off in the world's options none comes.
TEST(Spawning, DaylightGateAndTheHostileOptionHoldBackHostileHerds) {
    constexpr uint64_t kSeed = 424243;
    world::World w =
        world::World::create(kSeed, world::ForestGenerator::Models, world::WorldKind::Biomes, 1, 1);
    const glm::vec3 at = land_column_near_origin(w);
    ASSERT_GT(at.y, 0.0f);
    // Hostile herds per hostile turn over three minutes, the caps never reached.
    const auto hostile_share = [&](uint16_t minutes) {
        Game g;
        g.player.position = g.player.prev_position = at;
        g.player.health = 1.0f;
        g.clock_minutes = minutes;
        uint64_t turns = 0, herds = 0;
        for (int i = 0; i < 3 * 60 * 60; ++i) {
            g.clock += 1.0f / 60.0f;
            g.creatures.creatures.clear();
            const bool pass = g.clock >= g.creatures.next_spawn_time;
            const bool hostile_turn = pass && g.creatures.spawn_counter % 4 == 0;
            testing::run_tick_stage(g, w, "advance_bestiary");
            g.clock_minutes = minutes;  // hold the hour
            if (!hostile_turn) continue;
            ++turns;
            if (!g.creatures.creatures.empty() && spawn_class_of(g.creatures.creatures.front().kind) == 0)
                ++herds;
        }
        return turns ? double(herds) / double(turns) : -1.0;
    };
    world::register_world_settings(kSeed, world::GeneratorOptions{});
    const double day = hostile_share(720), night = hostile_share(60);
    std::printf("hostile herds per hostile turn: day %.3f night %.3f\n", day, night);
    EXPECT_GT(day, 0.0);
    EXPECT_LE(day, 0.42);
    EXPECT_GT(night, 1.6 * day);
    world::GeneratorOptions peaceful;
    peaceful.hostile_creatures = false;
    world::register_world_settings(kSeed, peaceful);
    EXPECT_EQ(hostile_share(60), 0.0);
    world::register_world_settings(kSeed, world::GeneratorOptions{});
}

TEST(Herds, YoungFollowGrowAndLoseLostParents) {
    Creature mother = new_creature(1, kind_of("deer"), {0, 100, 0}, 0.0f);
    Creature young = new_creature(2, kind_of("deer"), {4.6f, 100, 0}, 0.0f);
    young.parent = 1;
    young.growth = 0.2f;
    young.health = 8;  // round(30 × 0.52²)
    young.state = kIdle;
    std::vector<Creature> herd = {mother, young};
    herd_step(herd, 0.0f);
    EXPECT_EQ(herd[1].state, kWalk);
    EXPECT_EQ(herd[1].goal, mother.position);
    herd_step(herd, 3.0f);  // three days
    EXPECT_EQ(herd[1].growth, 1.0f);
    EXPECT_FALSE(herd[1].parent);
    EXPECT_EQ(herd[1].health, species_of(kind_of("deer")).health);
    Creature orphan = young;
    orphan.parent = 42;
    herd = {orphan};
    herd_step(herd, 0.0f);
    EXPECT_FALSE(herd[0].parent);
}

}  // namespace
}  // namespace mf::game
