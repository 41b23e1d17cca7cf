// The frame hands the light field the foliage of the trees around the eye.
#include <gtest/gtest.h>

#include "app/scene/tree_parts.h"
#include "game/game.h"
#include "gpu/lights/lights.h"
#include "world/core/block.h"
#include "world/gen/trees/tree_layout.h"
#include "world/stream/world.h"
#include "world/stream/world_state.h"

namespace mf::app {
namespace {

world::PlacedTree crown_test_tree(uint8_t species, float x, float z) {
    world::PlacedTree t;
    t.cell_x = int32_t(x);
    t.cell_z = int32_t(z);
    t.x = x;
    t.y = 70.0f;
    t.z = z;
    t.species = species;
    t.size_class = 6;
    t.scale = 1.0f;
    return t;
}

TEST(TreeLightField, TheCrownsWithin36MetresKeyTheLightFieldNearestFirst) {
    world::World w =
        world::World::create(5150, world::ForestGenerator::Models, world::WorldKind::Biomes, 1, 1);
    auto& standing = world::state_of(w).trees.standing;
    standing = {crown_test_tree(1, 130.0f, 100.0f), crown_test_tree(1, 110.0f, 100.0f),
                crown_test_tree(1, 137.0f, 100.0f)};
    const glm::vec3 eye{100.0f, 72.0f, 100.0f};
    gpu::LightFieldRequest field;
    hand_tree_crowns(w, eye, field);

    const auto crowns = world::trees_within_radius(w, {eye.x, eye.y, eye.z}, 36.0f);
    ASSERT_EQ(crowns.size(), 2u);  // the one 37 m away is left out
    ASSERT_EQ(field.lights.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const std::array<float, 5> want{crowns[i].x, crowns[i].bottom, crowns[i].z, crowns[i].top,
                                        crowns[i].radius};
        EXPECT_EQ(field.lights[i], want) << i;
    }
    EXPECT_FLOAT_EQ(field.lights[0][0], 110.0f);
    EXPECT_EQ(field.key, gpu::light_list_key(field.lights));

    // The same trees keep the key; a tree moved by a metre asks for a new bake.
    const uint64_t key = field.key;
    hand_tree_crowns(w, eye, field);
    EXPECT_EQ(field.key, key);
    standing[1].x += 1.0f;
    hand_tree_crowns(w, eye, field);
    EXPECT_NE(field.key, key);
    // Without trees the list empties.
    standing.clear();
    hand_tree_crowns(w, eye, field);
    EXPECT_TRUE(field.lights.empty());
    EXPECT_EQ(field.key, gpu::empty_light_key);
}

// A leaf under each emitter falls 2.4 m at the emitter's pitch (metres a second) and starts again;
// its phase staggers it.
TEST(TreeLightField, FallingLeavesDriftDownUnderTheirEmitters) {
    game::Game g;
    g.hands.leaf_emitters = {{10.0f, 80.0f, 5.0f, 1.2f, 1.0f, 0.0f}, {0.0f, 70.0f, 0.0f, 0.8f, 0.2f, 0.5f}};
    const auto heights = [&](float t) {
        std::vector<models::PosedPart> parts;
        gather_falling_leaf_parts(g.hands, t, parts);
        EXPECT_EQ(parts.size(), 2u);
        for (const auto& p : parts)
            EXPECT_EQ(p.packed_material, world::block_face_tile(world::Block::Leaves, 1, 1));
        return std::array<float, 2>{parts[0].model[3].y, parts[1].model[3].y};
    };
    // At 1.2 m/s the first leaf falls 2.4 m in 2 s: 1.2 m down after one second.
    EXPECT_NEAR(heights(0.0f)[0], 80.0f, 1e-4f);
    EXPECT_NEAR(heights(1.0f)[0], 78.8f, 1e-4f);
    EXPECT_NEAR(heights(2.5f)[0], 79.4f, 1e-4f);  // starting again
    // The second, half a fall ahead, starts 1.2 m down and falls at 0.8 m/s.
    EXPECT_NEAR(heights(0.0f)[1], 68.8f, 1e-4f);
    EXPECT_NEAR(heights(1.0f)[1], 68.0f, 1e-4f);
    // Each stays within a metre of its emitter sideways.
    for (float t = 0.0f; t < 6.0f; t += 0.37f) {
        std::vector<models::PosedPart> parts;
        gather_falling_leaf_parts(g.hands, t, parts);
        EXPECT_LE(std::abs(parts[0].model[3].x - 10.0f), 0.5f) << t;
        EXPECT_LE(std::abs(parts[0].model[3].z - 5.0f), 0.5f) << t;
    }
}

}  // namespace
}  // namespace mf::app
