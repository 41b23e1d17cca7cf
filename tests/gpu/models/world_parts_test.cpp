#include "gpu/models/world_parts.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "models/shapes.h"
#include "world/mesh/fixture_instances.h"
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

// Hell's rising flames are drawn as flames (tongues of light), not as lit boxes: the pieces of
// the fire a few blocks from the viewer.
TEST(WorldParts, HellsRisingFlamesBurnAsFlames) {
    world::World w =
        world::World::create(7543317652493879210ull, world::ForestGenerator::Models, world::WorldKind::Hell, 1, 1);
    const glm::vec3 site{-103.5f, 13.0f, 91.5f};  // a fire of this seed's floor
    std::vector<models::PosedPart> parts;
    gather_world_parts(world::scene_view_of(w), site + glm::vec3(4.0f, 2.0f, 2.0f), 0.5f, parts);
    int flames = 0;
    for (const models::PosedPart& p : parts) {
        if (glm::length(glm::vec3(p.model[3]) - site) > 1.6f) continue;
        EXPECT_EQ(p.packed_material, world::kFlameSurface);
        ++flames;
    }
    EXPECT_EQ(flames, 9);
}

}  // namespace
}  // namespace mf::gpu
