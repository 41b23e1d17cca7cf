// The figure views' checks: the rig's segments, the gliding pose, the face cameras, the gear and
// sword thresholds and the library lineup.
#include "probe/figures/figure_views.h"

#include <gtest/gtest.h>

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "base/num.h"
#include "base/panic.h"
#include "game/actions/actions_state.h"
#include "game/core/player.h"
#include "game/creatures/beasts/beast_parts.h"
#include "game/game_states.h"
#include "game/records/items/slot.h"
#include "game/records/melee_strikes.h"
#include "models/animated.h"
#include "models/creatures/beasts.h"
#include "models/posing.h"
#include "probe/figures/figure_library.h"
#include "probe/figures/figures.h"
#include "world/stream/world.h"

namespace mf::probe {
namespace {

using base::json::Value;

std::vector<models::PosedPart> rest_parts(std::string_view name) {
    const models::Model& m = models::animated_model(name);
    const auto bones = models::pose_world_matrices(m, models::rest_pose(m), glm::mat4(1.0f));
    std::vector<models::PosedPart> parts;
    models::emit_model_instances(m, bones, glm::vec4(1.0f), parts);
    return parts;
}

TEST(FigureViews, TheRigReportCountsTheRangerPartsDrawn) {
    std::vector<models::PosedPart> parts = rest_parts("ranger");
    const Value whole = avatar_rig_report(parts);
    EXPECT_EQ(base::json::to_compact(*whole.find("visible_segments")),
              base::json::to_compact(*whole.find("segments")));
    EXPECT_TRUE(check_rig_segments(whole).has_value());
    // Every part drawn with the player's material counts, a repeated one again; another
    // figure's parts not at all.
    parts.push_back(parts.front());
    std::vector<models::PosedPart> other = rest_parts("rirarod");
    parts.insert(parts.end(), other.begin(), other.end());
    const uint64_t shaped = std::get<uint64_t>(whole.find("segments")->data);
    EXPECT_EQ(std::get<uint64_t>(avatar_rig_report(parts).find("visible_segments")->data), shaped + 1);

    const std::pair<Value, bool> cases[] = {
        {Value(Value::Object{{"visible_segments", Value(uint64_t{11})}}), true},
        {Value(Value::Object{{"visible_segments", Value(uint64_t{10})}}), false},
        {Value(Value::Object{{"visible_segments", Value(-12)}}), false},
        {Value(Value::Object{{"visible_segments", Value(12.5)}}), false},
        {Value(Value::Object{}), false},
    };
    for (const auto& [rig, ok] : cases) {
        const auto r = check_rig_segments(rig);
        EXPECT_EQ(r.has_value(), ok) << base::json::to_compact(rig);
        if (!r) {
            EXPECT_EQ(r.error().message(), "Missing ranger segments");
        }
    }
}

TEST(FigureViews, TheGlidingPoseMustLieForwardWithTheArmAlongTheSpine) {
    const auto at = [](double degrees) {
        const double r = degrees / 57.29578;
        return std::array<float, 3>{float(std::cos(r)), float(std::sin(r)), 0.0f};
    };
    struct Case {
        double spine_degrees;
        std::array<float, 3> arm;  // forearm − upper arm
        bool passes;
    };
    const Case cases[] = {
        {33.0, at(33.0), true},
        {-33.0, at(-33.0), true},
        {35.0, at(35.0), false},  // too steep even with the arm along the spine
        {0.0, at(50.0), false},   // dot cos 50° = 0.64
        {0.0, at(44.0), true},    // dot cos 44° = 0.72
        {0.0, {-1.0f, 0.0f, 0.0f}, false},
    };
    for (const Case& c : cases) {
        const auto spine = at(c.spine_degrees);
        const FlightPose p =
            flight_pose({1.0f + spine[0], 2.0f + spine[1], 3.0f}, {1.0f, 2.0f, 3.0f},
                        {2.0f * c.arm[0], 2.0f * c.arm[1], 2.0f * c.arm[2]}, {0.0f, 0.0f, 0.0f});
        EXPECT_EQ(p.passes, c.passes) << c.spine_degrees;
        EXPECT_NEAR(p.elevation_degrees, c.spine_degrees, 1e-3);
        EXPECT_NEAR(p.reach, 2.0, 1e-5);
    }
}

TEST(FigureViews, TheFaceCameraLooksAtTheHeadAndTheProfileTurnsAroundIt) {
    ProbeCamera figure;
    figure.eye = {0.0f, 11.25f, 2.8f};
    figure.target = {0.0f, 11.1f, 0.0f};
    const ProbeCamera face = face_camera(figure);
    EXPECT_FLOAT_EQ(face.target[1], 11.59f);
    EXPECT_FLOAT_EQ(face.eye[1], 11.63f);
    EXPECT_NEAR(face.eye[2], 1.55f, 1e-6f);
    EXPECT_NEAR(face.eye[0], 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(face.fov, 0.6457718f);
    const auto side = face_profile_camera({0.0f, 1.0f}, base::kHalfPi);
    EXPECT_NEAR(side[0], -1.0f, 1e-6f);
    EXPECT_NEAR(side[1], 0.0f, 1e-6f);
}

TEST(FigureViews, GearSwordAndLineupThresholds) {
    // 320 × 200 × 4 bytes: more than 10 pixels must change.
    EXPECT_FALSE(gear_visible(10, 256000));
    EXPECT_TRUE(gear_visible(11, 256000));

    EXPECT_EQ(*sword_camera_key("sword-swing-front"), "front");
    EXPECT_EQ(*sword_camera_key("sword-ready-"), "");
    EXPECT_EQ(sword_camera_key("sword").error().message(), "Sword camera name");

    std::vector<models::PosedPart> parts(8);
    for (auto& p : parts)
        p.packed_material = 170;
    EXPECT_TRUE(check_lineup(parts, 170, "rirarod").has_value());
    parts[3].packed_material = 171;
    EXPECT_EQ(check_lineup(parts, 170, "rirarod").error().message(),
              "Missing library character rig for rirarod");
    parts.erase(parts.begin() + 3);
    EXPECT_FALSE(check_lineup(parts, 170, "rirarod").has_value());

    // An expression must change more than 256000 / 1600 = 160 pixels of the face.
    EXPECT_EQ(check_expression("worry", 160, 256000).error().message(), "Face pose is frozen: worry");
    EXPECT_TRUE(check_expression("worry", 161, 256000).has_value());
}

TEST(FigureLibrary, TheLineupModelsAreWholeRigsOfTheirOwnFigureId) {
    world::World w =
        world::World::create(12345, world::ForestGenerator::Models, world::WorldKind::Biomes, 1, 1);
    const std::vector<Figure> lineup = library_lineup(w);
    ASSERT_EQ(lineup.size(), 2u);
    for (const Figure& f : lineup) {
        const uint32_t id = models::animated_model(f.name).material;
        EXPECT_TRUE(check_lineup(f.actors.parts, id, f.name).has_value()) << f.name;
        EXPECT_TRUE(check_figure_complete(f.actors.parts, id, 200).has_value()) << f.name;
    }
}

// Declared before its first use below, defined with the sword stances.
PlayerActors state_drawing(const game::Game& game, const world::World&);

TEST(FigureLibrary, EachHeldToolIsShotFromItsViewWithTheFigureIdOfItsModel) {
    world::World w =
        world::World::create(12345, world::ForestGenerator::Models, world::WorldKind::Biomes, 1, 1);
    // The fish has no tool model: it is the sea creature of its kind, the mackerel.
    struct Row {
        const char* name;
        const char* model;
        float view;
    };
    constexpr Row rows[] = {{"hatchet", "hatchet", 0},
                            {"hammer", "warhammer", 0},
                            {"spear", "spear", 0},
                            {"fish", "sea-mackerel", 0},
                            {"hammer-front", "warhammer", 2}};
    const std::vector<Figure> tools = held_tool_figures(w, state_drawing);
    ASSERT_EQ(tools.size(), std::size(rows));
    for (size_t i = 0; i < tools.size(); ++i) {
        EXPECT_EQ(tools[i].name, rows[i].name);
        EXPECT_EQ(tools[i].surface, models::animated_model(rows[i].model).material) << rows[i].name;
        EXPECT_EQ(tools[i].camera.eye[0], rows[i].view) << rows[i].name;
    }
    // Every tool the bar can hold draws its own model; the other items a sea creature of 0..7.
    EXPECT_EQ(held_model_material(game::item::DiamondPickaxe, 40),
              models::animated_model("diamond-pickaxe").material);
    EXPECT_EQ(held_model_material(game::item::Fish, 7), models::animated_model("sea-crab").material);
    try {
        (void)held_model_material(game::item::Fish, 8);
        ADD_FAILURE() << "a kind past the sea creatures was drawn";
    } catch (const Panic& p) {
        EXPECT_STREQ(p.what(), "a held sea creature");
    }
}

// A drawing that reports the state it was asked to draw: the view mode, the guard, the swing's
// item and kind in the eye; its time, the swing's facing and the body's in the target; contact in
// the field of view.
PlayerActors state_drawing(const game::Game& game, const world::World&) {
    const game::MeleeSwing& s = hands_of(game).melee_swing;
    PlayerActors a;
    a.camera.eye = {float(player_of(game).camera_mode), hands_of(game).guard_weight, float(s.item)};
    a.camera.target = {s.time, s.yaw - player_of(game).body_yaw,
                       player_of(game).yaw - player_of(game).body_yaw};
    a.camera.fov = float(s.hit) + 10.0f * float(s.kind) + 100.0f * float(hands_of(game).guarding);
    return a;
}

TEST(FigureLibrary, TheSwordStancesAreShotFromTheirViewsWithTheirOwnGuardAndSwing) {
    world::World w =
        world::World::create(12345, world::ForestGenerator::Models, world::WorldKind::Biomes, 1, 1);
    const std::vector<Figure> shots = sword_stance_figures(w, state_drawing);
    ASSERT_EQ(shots.size(), 9u);
    // Ready and guard hold no swing (their facing is the set-up's look, 0.18 to the left of the
    // body); the crosscut cuts along the look, which is turned to the body.
    struct Row {
        const char* name;
        float mode, guard, item, yaw_from_body, fov;
    };
    const float sword = float(game::item::Sword);
    const Row rows[] = {
        {"sword-ready-first", 0, 0, -1, 0.18f, 1},   {"sword-ready-rear", 1, 0, -1, 0.18f, 1},
        {"sword-ready-front", 2, 0, -1, 0.18f, 1},   {"sword-guard-first", 0, 1, -1, 0.18f, 101},
        {"sword-guard-rear", 1, 1, -1, 0.18f, 101},  {"sword-guard-front", 2, 1, -1, 0.18f, 101},
        {"sword-crosscut-first", 0, 0, sword, 0, 1}, {"sword-crosscut-rear", 1, 0, sword, 0, 1},
        {"sword-crosscut-front", 2, 0, sword, 0, 1}};
    for (size_t i = 0; i < shots.size(); ++i) {
        const Figure& f = shots[i];
        const Row& r = rows[i];
        EXPECT_EQ(f.name, r.name);
        EXPECT_EQ(f.camera.eye, (std::array<float, 3>{r.mode, r.guard, r.item})) << r.name;
        EXPECT_FLOAT_EQ(f.camera.target[0], 0.18f) << r.name;
        EXPECT_NEAR(f.camera.target[1], r.yaw_from_body, 1e-5f) << r.name;
        EXPECT_EQ(f.camera.target[2], 0.0f) << r.name;
        EXPECT_EQ(f.camera.fov, r.fov) << r.name;
        // The shot keeps the camera its view drew.
        EXPECT_EQ(f.actors.camera.eye, f.camera.eye) << r.name;
        // Every camera key has its ready reference before the poses compared with it.
        const auto key = sword_camera_key(f.name);
        ASSERT_TRUE(key.has_value());
        EXPECT_EQ(shots[i % 3].name, "sword-ready-" + *key);
    }
}

TEST(FigureLibrary, ThePortraitIsTakenFromTheStageCameraAtTheChest) {
    world::World w =
        world::World::create(12345, world::ForestGenerator::Models, world::WorldKind::Biomes, 1, 1);
    const FigureStage stage = find_figure_stage(w, 0.91f, 3.65f);
    const Figure portrait = ranger_figure(w, state_drawing);
    EXPECT_EQ(portrait.name, "ranger");
    EXPECT_EQ(portrait.camera.eye, (std::array<float, 3>{stage.camera.x, stage.camera.y, stage.camera.z}));
    EXPECT_EQ(portrait.camera.target,
              (std::array<float, 3>{stage.feet.x, stage.feet.y + 0.91f, stage.feet.z}));
    EXPECT_FLOAT_EQ(portrait.camera.fov, 0.6283f);
    // The drawing's own camera is replaced by the portrait's.
    EXPECT_EQ(portrait.actors.camera.eye, portrait.camera.eye);
}

TEST(FigureLibrary, EachBeastIsShotOnItsStageWithItsOwnFraming) {
    world::World w =
        world::World::create(12345, world::ForestGenerator::Models, world::WorldKind::Biomes, 1, 1);
    const std::array<FigureShot, 2> pair = figure_shot_pair(w);
    struct Row {
        const char* name;
        float aim_height, distance, turn, fov;
    };
    const Row rows[2] = {{"rirarod", 1.02f, 3.6f, 0.32f, 0.6806784f},
                         {"thornhound", 0.57f, 3.62f, 0.72f, 0.6457718f}};
    for (size_t k = 0; k < 2; ++k) {
        const Row& r = rows[k];
        const FigureShot& shot = pair[k];
        EXPECT_EQ(shot.name, r.name);
        const FigureStage stage = find_figure_stage(w, r.aim_height, r.distance);
        EXPECT_EQ(shot.target,
                  (std::array<float, 3>{stage.feet.x, stage.feet.y + r.aim_height, stage.feet.z}))
            << r.name;
        EXPECT_EQ(shot.eye, (std::array<float, 3>{stage.camera.x, stage.camera.y, stage.camera.z})) << r.name;
        EXPECT_EQ(shot.fov, r.fov) << r.name;
        // The pose is the beast turned from the stage's facing, at 1.2 s, in two passes.
        const game::HostileCreature beast = figure_beast(uint8_t(k), stage.feet, stage.yaw + r.turn);
        std::vector<models::PosedPart> parts;
        const size_t second = models::draw_animated_actor(game::beast_of(beast), 1.2f, std::nullopt, parts);
        ASSERT_EQ(shot.pose.size(), parts.size()) << r.name;
        EXPECT_EQ(shot.pose_value, second) << r.name;
        for (size_t i = 0; i < parts.size(); ++i)
            EXPECT_EQ(shot.pose[i].model, parts[i].model) << r.name << " part " << i;
    }
}

TEST(FigureLibrary, TheLineupBeastsAreTheSameOnEveryWorld) {
    // Both beasts carry id 61 and home cell (0, 0), with their variations fixed, whatever the seed.
    for (uint8_t kind : {uint8_t(0), uint8_t(1)}) {
        const game::HostileCreature b = figure_beast(kind, {3.0f, 4.0f, 5.0f}, 1.5f);
        EXPECT_EQ(b.id, 61u);
        EXPECT_EQ(b.region, (std::array<int32_t, 2>{0, 0}));
        EXPECT_EQ(b.kind, kind == 0 ? game::CreatureKind::Rirarod : game::CreatureKind::Thornhound);
        EXPECT_EQ(b.health, kind == 0 ? 54 : 36);
        EXPECT_EQ(b.water.air, kind == 0 ? 12.0f : 20.0f);
        EXPECT_EQ(b.home, glm::vec3(3.0f, 4.0f, 5.0f));
        EXPECT_EQ(b.yaw, 1.5f);
        EXPECT_EQ(b.swing_side, -1.0f);
        EXPECT_EQ(b.attack.state, 2);
        EXPECT_EQ(b.fall.state, 2);
        EXPECT_EQ(b.cooldown, 0.7f);
        EXPECT_EQ((std::array<float, 4>{b.stride_phase, b.gait, b.distance_walked, b.age}),
                  (std::array<float, 4>{0.13f, 0.29f, 22.57f, 6.0f}));
    }
}

}  // namespace
}  // namespace mf::probe
