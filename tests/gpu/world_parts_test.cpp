#include "gpu/world_parts.h"

#include <gtest/gtest.h>

#include "models/shapes.h"
#include "world/stream/scene_view.h"
#include "world/stream/world.h"

namespace mf::gpu {
namespace {

// Planted wheat near the viewer becomes a fixture part of its stage in any world kind.
TEST(WorldParts, PlantedWheatIsGatheredFromTheEdits) {
    for (const world::WorldKind kind : {world::WorldKind::Islands, world::WorldKind::Biomes}) {
        world::World w = world::World::create(99, world::ForestGenerator::Models, kind, 1, 1);
        w.replace_edits({{{10, 40, -3}, world::Block::WheatRipe},
                         {{12, 40, -3}, world::Block::WheatSprout},
                         {{500, 40, 0}, world::Block::WheatGreen}});
        std::vector<models::PosedPart> parts;
        gather_world_parts(world::scene_view_of(w), glm::vec3(10.0f, 41.0f, -3.0f), 0.0f, parts);
        const uint32_t first = models::first_shape_ids().first_fixture_shape;
        std::vector<uint16_t> wheat;
        for (const models::PosedPart& p : parts) {
            if (p.packed_material != 251 || p.shape > first + 2) continue;
            wheat.push_back(p.shape);
            EXPECT_EQ(glm::vec3(p.model[3]).y, 40.0f);
        }
        std::sort(wheat.begin(), wheat.end());
        EXPECT_EQ(wheat, (std::vector<uint16_t>{uint16_t(first), uint16_t(first + 2)}))
            << "kind " << int(kind);
    }
}

}  // namespace
}  // namespace mf::gpu
