// The gliding figure as the game draws it: lying forward with the fist out along the body, high
// above the ground, seen from its side.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "app/scene/cosmetics_state.h"
#include "app/scene/scene.h"
#include "base/num.h"
#include "cosmetics/worn.h"
#include "models/avatar/player_pose.h"
#include "probe/figures/figure_library.h"
#include "probe/figures/figure_views.h"
#include "probe/runner/entry.h"
#include "world/seeds/world_kind.h"
#include "world/stream/world.h"

namespace mf::app {
namespace {

TEST(FlightFigure, TheDrawnFigureLiesForwardWithItsFistOutHighAboveTheGround) {
    world::World world = world::World::create(probe::kProbeSeed, world::ForestGenerator::Models,
                                              world::WorldKind::Biomes, 1, 1);
    const cosmetics::Equipped worn;
    CosmeticsState trail_pet;
    const probe::Figure f = probe::flight_figure(world, [&](const game::Game& game, const world::World& w) {
        return probe_player_actors(game, w, worn, trail_pet);
    });
    std::array<std::array<float, 3>, 4> at{};
    const char* bones[] = {"head", "body", "right_forearm", "right_arm"};
    for (size_t i = 0; i < 4; ++i) {
        const auto p = probe::part_position(f.actors.parts, models::named_bone_shape(bones[i]));
        ASSERT_TRUE(p) << bones[i];
        at[i] = *p;
    }
    const probe::FlightPose pose = probe::flight_pose(at[0], at[1], at[2], at[3]);
    EXPECT_TRUE(pose.passes) << pose.elevation_degrees;
    EXPECT_LT(std::abs(pose.elevation_degrees), 25.0);

    // The figure 10 above the highest ground of the nine columns 4 apart around it, the camera
    // 3.5 to its side and 1.46 above it, looking at its chest.
    const std::array<float, 3> p{f.camera.target[0], f.camera.target[1] - 0.92f, f.camera.target[2]};
    const int32_t x = base::floor_to<int32_t>(p[0]), z = base::floor_to<int32_t>(p[2]);
    int32_t highest = 3;
    for (const int32_t dx : {-4, 0, 4})
        for (const int32_t dz : {-4, 0, 4})
            highest = std::max(highest, world::world_height_at(world, x + dx, z + dz));
    EXPECT_GE(p[1], float(highest) + 10.0f - 1e-4f);
    EXPECT_NEAR(f.camera.eye[1] - p[1], 1.46f, 1e-4f);
    EXPECT_NEAR(std::hypot(f.camera.eye[0] - p[0], f.camera.eye[2] - p[2]), std::hypot(3.38f, 0.92f), 1e-4f);
    EXPECT_FLOAT_EQ(f.camera.fov, 0.576f);
}

}  // namespace
}  // namespace mf::app
