// The encounter shots: where the stage goes, which attack phases are active, and what each shot
// measures.
#include "probe/figures/encounters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "base/num.h"
#include "game/core/sight/body_box.h"
#include "probe/figures/figure_library.h"
#include "world/core/block.h"
#include "world/stream/world.h"

namespace mf::probe {
namespace {

using base::json::Value;

TEST(EncounterStage, CandidatesByGroundCostAndDistanceThenXHeightZ) {
    struct Ground {
        world::Block block;
        std::optional<int32_t> cost;
    };
    const Ground grounds[] = {{world::Block::Sand, 0},
                              {world::Block::Gravel, 5000},
                              {world::Block::Stone, 10000},
                              {world::Block::Grass, 15000},
                              {world::Block::Dirt, std::nullopt},
                              {world::Block::Water, std::nullopt}};
    for (const Ground& g : grounds)
        EXPECT_EQ(stage_ground_cost(g.block), g.cost) << int(g.block);

    // Sand at (3, 3) (18) comes before Grass at (1, 1) (15002); equal scores go by x, height, z.
    std::vector<StageCandidate> c = {{1, 9, 1, 15002}, {3, 9, 3, 18},  {5, 7, -3, 34},
                                     {-5, 9, 3, 34},   {-5, 8, 3, 34}, {-5, 8, -3, 34}};
    sort_stage_candidates(c);
    const std::vector<std::array<int32_t, 3>> order = {{3, 9, 3},  {-5, 8, -3}, {-5, 8, 3},
                                                       {-5, 9, 3}, {5, 7, -3},  {1, 9, 1}};
    ASSERT_EQ(c.size(), order.size());
    for (size_t i = 0; i < c.size(); ++i)
        EXPECT_EQ((std::array<int32_t, 3>{c[i].x, c[i].h, c[i].z}), order[i]) << i;
}

TEST(EncounterStage, AttackPhasesAreActiveInsideTheirStrikeWindow) {
    struct Case {
        uint8_t kind;
        float phase;
        bool active;
    };
    const Case cases[] = {{0, 0.51f, true}, {0, 0.73f, false}, {0, 0.5f, false}, {0, 0.63f, true},
                          {1, 0.36f, true}, {1, 0.59f, false}, {1, 0.47f, true}, {1, 0.28f, false}};
    for (const Case& c : cases)
        EXPECT_EQ(encounter_phase_active(c.kind, c.phase), c.active) << int(c.kind) << " " << c.phase;
}

// Twelve shots in order, all seen from the stage: the beasts' measures name their phase and step
// forward as they strike; the fall keeps its room and sinks toward the ground.
TEST(EncounterStage, TwelveShotsWithTheirMeasures) {
    world::World w =
        world::World::create(12345, world::ForestGenerator::Models, world::WorldKind::Biomes, 1, 1);
    const std::vector<EncounterShot> shots = encounter_clips_probe(w, nullptr);
    const std::vector<std::string> names = {"rirarod-plant",   "rirarod-draw",     "rirarod-strike",
                                            "rirarod-recover", "thornhound-plant", "thornhound-coil",
                                            "thornhound-bite", "thornhound-land",  "fallen-brace",
                                            "fallen-buckle",   "fallen-impact",    "fallen-settled"};
    ASSERT_EQ(shots.size(), names.size());
    const EncounterStage stage = find_encounter_stage(w);
    for (size_t i = 0; i < shots.size(); ++i) {
        EXPECT_EQ(shots[i].name, names[i]);
        const auto& cam = shots[i].camera;
        EXPECT_NEAR(glm::length(glm::vec3(cam.eye[0], cam.eye[1], cam.eye[2]) - stage.camera), 0.0f, 3.5f)
            << names[i];
    }
    auto field = [&](size_t i, const char* key) { return shots[i].measure.find(key); };
    EXPECT_EQ(*field(2, "active"), Value(true));
    EXPECT_EQ(*field(3, "active"), Value(false));
    EXPECT_EQ(*field(6, "active"), Value(true));
    EXPECT_EQ(*field(0, "t"), Value(double(0.03f)));
    ASSERT_TRUE(field(0, "tip") && field(0, "tip")->as_array() && field(0, "tip")->as_array()->size() == 3);
    const Value* room = field(8, "room");
    ASSERT_TRUE(room && std::get_if<double>(&room->data));
    EXPECT_GE(std::get<double>(room->data), 0.0);
    EXPECT_LE(std::get<double>(room->data), 1.0);
    EXPECT_EQ(*field(11, "phase"), Value(1.0));
}

}  // namespace
}  // namespace mf::probe

namespace mf::probe {
namespace {

// The figure stage for each caller's lift and distance: feet on dry solid ground with room for the
// body, the camera on the stage yaw's line from the focus and no farther than the aim.
TEST(FigureStageSearch, StagesStandOnFirmGroundFacingTheirYaw) {
    const world::World w =
        world::World::create(12345, world::ForestGenerator::Models, world::WorldKind::Biomes, 1, 1);
    const std::vector<float> yaws = {-2.1f, -1.52f, -2.78f, 0.78f, 0.0f};
    for (const auto& [lift, distance] : {std::pair{0.91f, 3.65f}, {0.86f, 3.7f}, {1.02f, 3.6f}}) {
        SCOPED_TRACE(std::to_string(lift));
        const FigureStage s = find_figure_stage(w, lift, distance);
        const auto under =
            world::block_at(w, {base::floor_to<int32_t>(s.feet.x), base::floor_to<int32_t>(s.feet.y - 0.07f),
                                base::floor_to<int32_t>(s.feet.z)});
        EXPECT_TRUE(world::is_solid(under));
        EXPECT_FALSE(game::box_hits_solid(0.28f, 1.78f, w, s.feet));
        EXPECT_NE(std::find(yaws.begin(), yaws.end(), s.yaw), yaws.end()) << s.yaw;
        const glm::vec3 focus = s.feet + glm::vec3(0.0f, lift, 0.0f);
        const glm::vec3 to = s.camera - focus;
        const float along = to.x * std::sin(s.yaw) - to.z * std::cos(s.yaw);
        const float across = to.x * std::cos(s.yaw) + to.z * std::sin(s.yaw);
        EXPECT_GT(along, 0.0f);
        EXPECT_NEAR(across, 0.0f, 1e-3f);
        EXPECT_LE(glm::length(to), std::hypot(distance, 0.37f) + 1e-3f);
        // The height rises 0.37 over the whole distance: the camera keeps that slope.
        EXPECT_NEAR(to.y / along, 0.37f / distance, 1e-3f);
    }
}

}  // namespace
}  // namespace mf::probe
