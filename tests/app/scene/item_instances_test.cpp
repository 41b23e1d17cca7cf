#include "app/scene/item_instances.h"

#include <gtest/gtest.h>

#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "app/scene/held_items.h"
#include "game/actions/blows/thrown_items.h"
#include "game/actions/hands_state.h"
#include "game/records/items/slot.h"
#include "game/weapons/weapons_state.h"
#include "models/held/arrow.h"
#include "models/posed_part.h"
#include "world/core/block.h"
#include "world/mesh/fixture_instances.h"

namespace mf::app {
namespace {

struct PickupsDrawn {
    std::vector<world::ShapeInstance> instances;
    std::vector<models::PosedPart> parts;
};

PickupsDrawn draw_lying(std::vector<game::LooseBlock> pickups, glm::vec3 eye = {0.0f, 1.0f, 0.0f},
                        float time = 0.0f) {
    PickupsDrawn d;
    draw_pickups(pickups, eye, time, d.instances, d.parts);
    return d;
}

game::LooseBlock lying_block(world::Block kind, uint16_t amount) {
    game::LooseBlock b;
    b.position = {1.0f, 0.2f, 1.0f};
    b.block = uint8_t(kind);
    b.amount = amount;
    return b;
}

game::LooseBlock lying_item(uint16_t kind, uint16_t amount) {
    game::LooseBlock b = lying_block(world::Block::Air, amount);
    b.item = kind;
    return b;
}

TEST(Pickups, ABlockLiesAsAStackOfCubesByItsCount) {
    struct Case {
        uint16_t count;
        size_t cubes;
    };
    for (const Case c : {Case{0, 3}, Case{1, 1}, Case{2, 2}, Case{15, 2}, Case{16, 3}, Case{65535, 3}}) {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(pickup_stack_cubes(c.count), c.cubes);
        const PickupsDrawn d = draw_lying({lying_block(world::Block::Stone, c.count)});
        ASSERT_EQ(d.parts.size(), c.cubes);
        // Each cube a quarter block, the next one higher and a little aside.
        for (size_t k = 0; k < d.parts.size(); ++k) {
            EXPECT_NEAR(glm::length(glm::vec3(d.parts[k].model[0])), 0.25f, 1e-5f);
            if (k > 0) EXPECT_GT(d.parts[k].model[3].y, d.parts[k - 1].model[3].y);
        }
    }
}

// A loose block shows its own tile, that of a side face, marked as a block tile, under a white tint
// (not its map colour, which would darken the page a second time); a shaped block each of its boxes
// so. Grass and logs show their sides (grass side 3, bark 6), not their tops (1 and 7).
TEST(Pickups, ABlockLiesInItsOwnSideTile) {
    struct Case {
        world::Block block;
        uint32_t tile;
    };
    const Case cases[] = {{world::Block::Grass, 3},
                          {world::Block::Log, 6},
                          {world::Block::Brick, world::block_face_tile(world::Block::Brick, 0, 1)},
                          {world::Block::Planks, world::block_face_tile(world::Block::Planks, 0, 1)},
                          {world::Block::Ladder, world::block_face_tile(world::Block::Ladder, 0, 1)}};
    ASSERT_EQ(world::block_face_tile(world::Block::Grass, 1, 1), 1u);
    ASSERT_EQ(world::block_face_tile(world::Block::Log, 1, 1), 7u);
    for (const Case& c : cases) {
        const PickupsDrawn d = draw_lying({lying_block(c.block, 1)});
        ASSERT_FALSE(d.parts.empty()) << int(c.block);
        for (const models::PosedPart& p : d.parts) {
            EXPECT_EQ(p.packed_material, c.tile | models::kBlockTileMaterial) << int(c.block);
            EXPECT_EQ(p.tint, glm::vec4(1.0f)) << int(c.block);
        }
    }
    // Glass lies as glass.
    EXPECT_EQ(draw_lying({lying_block(world::Block::Glass, 1)}).parts[0].packed_material,
              world::block_face_tile(world::Block::Glass, 1, 1));
}

TEST(Pickups, AShapedBlockShowsItsThinBoxesCentredOnThePiece) {
    const PickupsDrawn d = draw_lying({lying_block(world::Block::Ladder, 1)});
    ASSERT_GT(d.parts.size(), 1u) << "a ladder's rails and rungs, not one cube";
    glm::vec3 lo(1e9f), hi(-1e9f);
    for (const models::PosedPart& p : d.parts) {
        lo = glm::min(lo, glm::vec3(p.model[3]));
        hi = glm::max(hi, glm::vec3(p.model[3]));
        // No box is a full quarter-block cube.
        const float x = glm::length(glm::vec3(p.model[0])), y = glm::length(glm::vec3(p.model[1])),
                    z = glm::length(glm::vec3(p.model[2]));
        EXPECT_LT(std::min({x, y, z}), 0.2f);
    }
    const glm::vec3 mid = 0.5f * (lo + hi);
    EXPECT_NEAR(mid.x, 1.0f, 0.13f);
    EXPECT_NEAR(mid.z, 1.0f, 0.13f);
}

TEST(Pickups, AnItemStandsAsItsModelTwiceForAStackAndARestingPieceBobs) {
    const size_t one = draw_lying({lying_item(game::item::Sword, 1)}).parts.size();
    ASSERT_GT(one, 0u);
    EXPECT_EQ(draw_lying({lying_item(game::item::Sword, 2)}).parts.size(), 2 * one);
    // A lantern lying there lights the frame.
    EXPECT_EQ(draw_lying({lying_item(game::item::Lantern, 1)}).instances.size(), 1u);
    // At rest it rides up and down with the game time; in flight it does not.
    game::LooseBlock resting = lying_block(world::Block::Stone, 1);
    resting.settled = 1;
    const float a = draw_lying({resting}, {0.0f, 1.0f, 0.0f}, 0.0f).parts[0].model[3].y;
    const float b = draw_lying({resting}, {0.0f, 1.0f, 0.0f}, 0.6f).parts[0].model[3].y;
    EXPECT_GT(a, 0.2f + 0.06875f - 0.045f - 1e-4f);
    EXPECT_NE(a, b);
    EXPECT_EQ(draw_lying({lying_block(world::Block::Stone, 1)}).parts[0].model[3].y, 0.2f);
    // Beyond 40 of the eye nothing is drawn.
    game::LooseBlock far = lying_block(world::Block::Stone, 1);
    far.position.x = 41.5f;
    EXPECT_TRUE(draw_lying({far, lying_item(game::item::Sword, 1)}, {1.0f, 0.2f, 1.0f}).parts.size() == one);
}

// A thrown item is drawn as its own model, placed along its turned long axis by the way it flies
// and lies; a block item as a small cube of its block; the furnace as its held model.
TEST(ThrownItems, EachIsDrawnAsItsModelAlongItsLongAxis) {
    // Turned a quarter about x: the long axis points along +z.
    const glm::quat q = glm::angleAxis(1.5707964f, glm::vec3(1.0f, 0.0f, 0.0f));
    const glm::vec3 up = q * glm::vec3(0.0f, 1.0f, 0.0f);
    const glm::vec3 at{3.0f, 2.0f, -1.0f};
    const auto thrown = [&](uint16_t item, uint8_t state, uint8_t point_first) {
        game::ThrownItem t;
        t.rotation = {q.x, q.y, q.z, q.w};
        t.position = at;
        t.item = item;
        t.state = state;
        t.point_first = point_first;
        return t;
    };
    const auto held_at = [&](uint16_t item, float along) {
        PickupsDrawn d;
        draw_held_item(glm::translate(glm::mat4(1.0f), at + along * up) * glm::mat4_cast(q), item, {},
                       d.instances, d.parts);
        return d.parts;
    };
    struct Case {
        const char* what;
        game::ThrownItem item;
        float along;  // where the held model's grip goes along the axis
    };
    const Case cases[] = {
        {"a spear in flight, point first", thrown(game::item::Spear, 0, 1), -1.3f},
        {"a spear stuck in a block", thrown(game::item::Spear, 1, 0), -1.3f},
        {"a spear lying by its grip", thrown(game::item::Spear, 2, 1), -0.4f},
        {"a sword by its grip", thrown(game::item::Sword, 0, 0), -0.15f},
        {"a furnace as its held model", thrown(game::item::Furnace, 0, 0), 0.0f},
        {"berries as their held model", thrown(game::item::Berries, 0, 0), 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PickupsDrawn d;
        const game::ThrownItem one[] = {c.item};
        draw_thrown_items(one, {0.0f, 0.0f, 0.0f}, d.instances, d.parts);
        const std::vector<models::PosedPart> want = held_at(c.item.item, c.along);
        ASSERT_FALSE(want.empty() && d.instances.empty());
        ASSERT_EQ(d.parts.size(), want.size());
        for (size_t k = 0; k < want.size(); ++k) {
            EXPECT_EQ(d.parts[k].shape, want[k].shape);
            for (int col = 0; col < 4; ++col)
                EXPECT_LT(glm::length(d.parts[k].model[col] - want[k].model[col]), 1e-4f) << k << " " << col;
        }
    }
    // A stone as one cube of stone at 0.24, on its position.
    PickupsDrawn stone;
    const game::ThrownItem stones[] = {thrown(game::item::Stone, 0, 0)};
    draw_thrown_items(stones, {0.0f, 0.0f, 0.0f}, stone.instances, stone.parts);
    ASSERT_EQ(stone.parts.size(), 1u);
    EXPECT_NEAR(glm::length(glm::vec3(stone.parts[0].model[0])), 0.24f, 1e-5f);
    EXPECT_LT(glm::length(glm::vec3(stone.parts[0].model[3]) - at), 1e-5f);
    EXPECT_EQ(stone.parts[0].packed_material,
              draw_lying({lying_block(world::Block::Stone, 1)}).parts[0].packed_material);
    EXPECT_NE(stone.parts[0].packed_material & models::kBlockTileMaterial, 0u);
    // A thrown log shows its bark, as a lying one does.
    PickupsDrawn log;
    const game::ThrownItem logs[] = {thrown(game::item::Log, 0, 0)};
    draw_thrown_items(logs, {0.0f, 0.0f, 0.0f}, log.instances, log.parts);
    ASSERT_EQ(log.parts.size(), 1u);
    EXPECT_EQ(log.parts[0].packed_material, 6u | models::kBlockTileMaterial);
    EXPECT_EQ(log.parts[0].tint, glm::vec4(1.0f));
    // 80 from the player nothing is drawn.
    PickupsDrawn far;
    draw_thrown_items(stones, at + glm::vec3(80.0f, 0.0f, 0.0f), far.instances, far.parts);
    EXPECT_TRUE(far.parts.empty());
}

// Every arrow the player loosed is drawn, near or far, flying or stuck: the arrow model with its
// head at the tip, along the arrow's velocity; an arrow without a usable velocity points along −z.
TEST(LoosedArrows, EachIsTheArrowModelAlongItsFlight) {
    const auto arrow = [](glm::vec3 at, glm::vec3 velocity, uint8_t stuck) {
        game::ShotArrow a;
        a.position = at;
        a.velocity = velocity;
        a.stuck = stuck;
        return a;
    };
    const float nan = std::nanf("");
    const struct {
        game::ShotArrow arrow;
        glm::vec3 direction;
    } cases[] = {
        {arrow({1.0f, 2.0f, 3.0f}, {0.0f, 0.0f, 40.0f}, 0), {0.0f, 0.0f, 1.0f}},
        {arrow({-5.0f, 70.0f, 2.0f}, {30.0f, -40.0f, 0.0f}, 1), {0.6f, -0.8f, 0.0f}},
        {arrow({900.0f, 64.0f, -900.0f}, {0.0f, 0.0f, 0.0f}, 1), {0.0f, 0.0f, -1.0f}},
        {arrow({0.0f, 64.0f, 0.0f}, {nan, 0.0f, 1.0f}, 0), {0.0f, 0.0f, -1.0f}},
    };
    std::vector<game::ShotArrow> all;
    std::vector<models::PosedPart> want;
    for (const auto& c : cases) {
        all.push_back(c.arrow);
        models::push_arrow_instances(c.arrow.position, c.direction, want);
    }
    ASSERT_FALSE(want.empty());
    std::vector<models::PosedPart> drawn;
    draw_loosed_arrows(all, drawn);
    ASSERT_EQ(drawn.size(), want.size());
    for (size_t k = 0; k < want.size(); ++k) {
        EXPECT_EQ(drawn[k].shape, want[k].shape) << k;
        EXPECT_EQ(drawn[k].packed_material, want[k].packed_material) << k;
        for (int col = 0; col < 4; ++col)
            EXPECT_LT(glm::length(drawn[k].model[col] - want[k].model[col]), 1e-4f) << k << " " << col;
    }
}

}  // namespace
}  // namespace mf::app
