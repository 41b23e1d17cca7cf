// The machines bench_frame's player scenes put ahead of the player at spawn: each stands whole in
// the player's view, drawn through the frame's own scene gathering, and the next case takes it
// away again. On the CPU: the scene is gathered, not drawn.
#include "../bench/machine_scene.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "app/scene/scene.h"
#include "app/worlds/saves.h"
#include "cosmetics/worn.h"

namespace mf::bench {
namespace {

TEST(MachineScene, EachMachineStandsWholeInThePlayersViewAndTheNextCaseTakesItAway) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("mf-machine-scene-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    {
        // The bench's own game: its seed, a fresh settings folder, the spawn point.
        app::App a;
        a.args.seed = 20261216;
        a.settings_dir = folder;
        app::load_settings_at_start(a);
        app::open_free_camera_world(a);
        ASSERT_TRUE(a.world && a.world->game);
        const game::SpacecraftState& sc = game::spacecraft_of(*a.world->game);
        const size_t crafts = sc.crafts.size(), rockets = sc.rockets.size();
        PlacedMachine placed;
        for (const Machine m : {Machine::Craft, Machine::Rocket}) {
            SCOPED_TRACE(m == Machine::Craft ? "craft" : "rocket");
            ASSERT_EQ(place_machine(a, m, placed, 5), "");
            const gpu::SceneInput input = app::build_scene(*a.world, cosmetics::Equipped{});
            const MachineParts parts = machine_parts(a, placed, input, 1280, 720);
            // A whole craft or rocket, not a few fittings: the rocket's boxes, the craft's model
            // (its shaped bones) with its layout's fittings and lights.
            EXPECT_GT(parts.parts.size(), m == Machine::Craft ? 50u : 100u);
            EXPECT_EQ(parts.in_scene, parts.parts.size());
            EXPECT_EQ(parts.in_view, parts.parts.size());
            EXPECT_GT(parts.distance, 10.0f);
        }
        // The rocket's case took the craft away; a plain case takes the rocket away.
        EXPECT_EQ(sc.crafts.size(), crafts);
        EXPECT_EQ(sc.rockets.size(), rockets + 1);
        ASSERT_EQ(place_machine(a, Machine::None, placed, 5), "");
        EXPECT_EQ(sc.rockets.size(), rockets);
        EXPECT_EQ(placed.machine, Machine::None);
    }
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace mf::bench
