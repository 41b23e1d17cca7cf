// Where a summoned bird, fish or walker is placed.
#include "game/creatures/summon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <glm/vec2.hpp>
#include <optional>

#include "game/core/player.h"
#include "test_world.h"
#include "world/core/sections.h"

namespace mf::game {
namespace {

using testing::kAreaX, testing::kAreaY, testing::kAreaZ;

std::optional<glm::ivec2> summon_free_cell_asked;
std::optional<glm::vec3> summon_free_cell(const world::World&, float half_width, float height, int32_t x,
                                          int32_t z) {
    summon_free_cell_asked = glm::ivec2(x, z);
    EXPECT_EQ(half_width, 0.3f);
    EXPECT_EQ(height, 1.2f);
    return glm::vec3(float(x), 7.0f, float(z));
}

// A summoned creature comes 5 ahead of the player's view. A bird takes the first open top in that
// column from 14 over the ground's height down to 1 under it, never water; a fish swims halfway
// between the sea floor and height 3, in the first water of rings of up to 12 round the point,
// eight points a ring from straight ahead; any other asks for a free cell there.
TEST(Summon, BirdsFishAndWalkersFindTheirPlaces) {
    world::World w = testing::make_test_world();
    Player p;
    // Near the cell's edge, so that a point a little further than 5 ahead lies in the next column.
    p.position = {kAreaX + 0.5f, float(kAreaY), kAreaZ + 0.05f};
    p.yaw = 0.0f;  // looking along −z: the column (x, z − 5)
    const int32_t x = kAreaX, z = kAreaZ - 5;
    const int32_t h = world::world_height_at(w, x, z);
    ASSERT_LE(h, 1) << "the test area lies under the sea";
    struct BirdCase {
        const char* what;
        int32_t top;  // the one block's height over the ground
        world::Block block;
        std::optional<float> y;
    };
    for (const BirdCase& k : {BirdCase{"a perch 14 up", 14, world::Block::Stone, float(h + 15)},
                              BirdCase{"15 up, out of reach", 15, world::Block::Stone, std::nullopt},
                              BirdCase{"1 under the ground's height", -1, world::Block::Stone, float(h)},
                              BirdCase{"2 under it", -2, world::Block::Stone, std::nullopt},
                              BirdCase{"water", 3, world::Block::Water, std::nullopt}}) {
        SCOPED_TRACE(k.what);
        world::put_block(w, {x, h + k.top, z}, k.block, 0);
        const auto spot = summon_spot(p, w, 5, 0.3f, 1.2f, summon_free_cell);
        world::put_block(w, {x, h + k.top, z}, world::Block::Air, 0);
        ASSERT_EQ(spot.has_value(), k.y.has_value());
        if (spot) EXPECT_EQ(*spot, glm::vec3(float(x) + 0.5f, *k.y, float(z) + 0.5f));
    }
    struct FishCase {
        const char* what;
        glm::ivec2 water;  // the one water column
        bool found;
    };
    for (const FishCase& k :
         {FishCase{"straight ahead", {x, z}, true}, FishCase{"2 to the right", {x + 2, z}, true},
          FishCase{"2 to the left", {x - 2, z}, true},
          FishCase{"between the ring's points", {x + 1, z + 2}, false}}) {
        SCOPED_TRACE(k.what);
        const int32_t floor = world::world_height_at(w, k.water.x, k.water.y);
        const float y = 3.0f - float(3 - floor) * 0.5f;
        const world::BlockPos cell{k.water.x, int32_t(std::floor(y)), k.water.y};
        world::put_block(w, cell, world::Block::Water, 0);
        const auto spot = summon_spot(p, w, 6, 0.3f, 1.2f, summon_free_cell);
        world::put_block(w, cell, world::Block::Air, 0);
        ASSERT_EQ(spot.has_value(), k.found);
        if (spot) EXPECT_EQ(*spot, glm::vec3(float(k.water.x) + 0.5f, y, float(k.water.y) + 0.5f));
    }
    // A fish needs a sea floor no higher than 1: the ground's height as the column's chunk holds it.
    world::Chunk& chunk = state_of(w).loaded.at(world::chunk_key_of(x, z));
    int16_t& ground = chunk.heights[size_t(z - chunk.z0) * world::kChunkSide + size_t(x - chunk.x0)];
    const int16_t generated = ground;
    for (const int16_t floor : {int16_t(0), int16_t(1), int16_t(2)}) {
        SCOPED_TRACE(floor);
        ground = floor;
        ASSERT_EQ(world::world_height_at(w, x, z), floor);
        const float y = 3.0f - float(3 - floor) * 0.5f;
        const world::BlockPos cell{x, int32_t(std::floor(y)), z};
        world::put_block(w, cell, world::Block::Water, 0);
        const auto spot = summon_spot(p, w, 6, 0.3f, 1.2f, summon_free_cell);
        world::put_block(w, cell, world::Block::Air, 0);
        ASSERT_EQ(spot.has_value(), floor <= 1);
        if (spot) EXPECT_EQ(*spot, glm::vec3(float(x) + 0.5f, y, float(z) + 0.5f));
    }
    ground = generated;
    summon_free_cell_asked.reset();
    const auto walker = summon_spot(p, w, 1, 0.3f, 1.2f, summon_free_cell);
    ASSERT_TRUE(summon_free_cell_asked);
    EXPECT_EQ(*summon_free_cell_asked, glm::ivec2(x, z));
    EXPECT_EQ(walker, glm::vec3(float(x), 7.0f, float(z)));
}

}  // namespace
}  // namespace mf::game
