// The wreckage of a craft that came apart: its pieces fall, bounce and settle upright, young pieces
// smoke, and the smoke columns rise, fade and are capped.
#include "game/spacecraft/flight/craft_wreckage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <glm/geometric.hpp>
#include <set>

#include "game/effects/effect_draw.h"
#include "game_test_world.h"

namespace mf::game {
namespace {
namespace wreck_cases {

using testing::fill;
using testing::kAreaX;
using testing::kAreaY;
using testing::kAreaZ;
using world::Block;

struct Wreckage : ::testing::Test {
    world::World w = testing::make_test_world();
    const glm::vec3 player{kAreaX + 0.5f, kAreaY + 1.0f, kAreaZ + 0.5f};
    void SetUp() override {
        fill(w, kAreaX - 8, kAreaX + 8, kAreaY, kAreaY, kAreaZ - 8, kAreaZ + 8, Block::Stone);
    }
    WreckPiece piece_at(float height) const {
        WreckPiece p;
        p.position = player + glm::vec3(2.0f, height, 0.0f);
        p.gravity = 9.8f;
        p.extents = {2.0f, 0.5f, 1.0f};
        return p;
    }
};

// A falling piece loses a third of a percent of its speed a tick to drag; a floating piece (no
// gravity) a sixtieth of that.
TEST_F(Wreckage, PiecesFallWithDrag) {
    CraftWreckage wreck;
    wreck.pieces = {piece_at(10.0f), piece_at(10.0f)};
    wreck.pieces[0].velocity = {6.0f, 0.0f, 0.0f};
    wreck.pieces[1].gravity = 0.0f;
    wreck.pieces[1].velocity = {6.0f, 0.0f, 0.0f};
    advance_craft_wreckage(wreck, w, player);
    const WreckPiece& falling = wreck.pieces[0];
    EXPECT_FLOAT_EQ(falling.velocity.y, (0.0f - 9.8f / 60.0f) * 0.99666667f);
    EXPECT_FLOAT_EQ(falling.velocity.x, 6.0f * 0.99666667f);
    EXPECT_FLOAT_EQ(falling.position.x, player.x + 2.0f + falling.velocity.x / 60.0f);
    EXPECT_FLOAT_EQ(wreck.pieces[1].velocity.x, 6.0f * 0.99983335f);
    EXPECT_EQ(wreck.pieces[1].velocity.y, 0.0f);
}

// Meeting a solid block, a piece keeps its place and rebounds at a fifth of its speed; below 1.5 a
// second it settles upright with its heading, and a settled piece moves no more.
TEST_F(Wreckage, PiecesBounceThenSettleUpright) {
    struct Case {
        const char* what;
        float speed;
        bool settles;
    };
    for (const Case& c :
         {Case{"a hard landing bounces", 12.0f, false}, Case{"a soft one settles", 5.0f, true}}) {
        SCOPED_TRACE(c.what);
        CraftWreckage wreck;
        WreckPiece p = piece_at(0.05f);  // just above the floor's top
        p.velocity = {0.0f, -c.speed, 0.0f};
        p.gravity = 0.0f;
        // Tipped on its side and turned 0.7 about the vertical.
        p.orientation = glm::angleAxis(0.7f, glm::vec3(0.0f, 1.0f, 0.0f)) *
                        glm::angleAxis(1.2f, glm::vec3(1.0f, 0.0f, 0.0f));
        p.spin = {0.0f, 3.0f, 0.0f};
        wreck.pieces = {p};
        advance_craft_wreckage(wreck, w, player);
        const WreckPiece& q = wreck.pieces[0];
        EXPECT_EQ(q.position, p.position) << "the piece stays where it was";
        EXPECT_NEAR(q.velocity.y, 0.2f * c.speed * 0.99983335f, 1e-4f);
        EXPECT_EQ(q.settled, c.settles ? 1 : 0);
        if (!c.settles) continue;
        const glm::vec3 up = q.orientation * glm::vec3(0.0f, 1.0f, 0.0f);
        EXPECT_NEAR(up.y, 1.0f, 1e-5f) << "upright";
        const glm::vec3 f = q.orientation * glm::vec3(0.0f, 0.0f, 1.0f);
        EXPECT_NEAR(std::atan2(f.x, f.z), 0.7f, 1e-4f) << "the heading is kept";
        const WreckPiece settled = q;
        advance_craft_wreckage(wreck, w, player);
        EXPECT_EQ(wreck.pieces[0].position, settled.position);
        EXPECT_EQ(wreck.pieces[0].orientation, settled.orientation);
        EXPECT_GT(wreck.pieces[0].age, settled.age) << "a settled piece still ages";
    }
}

// A piece more than 3000 from the player only ages; pieces are gone at 70 s.
TEST_F(Wreckage, FarPiecesWaitAndOldOnesGo) {
    CraftWreckage wreck;
    WreckPiece far = piece_at(10.0f);
    far.position.x = player.x + 3000.5f;
    far.velocity = {1.0f, 0.0f, 0.0f};
    WreckPiece old = piece_at(10.0f);
    old.age = 70.0f - 0.01f;
    wreck.pieces = {far, old};
    advance_craft_wreckage(wreck, w, player);
    ASSERT_EQ(wreck.pieces.size(), 1u);
    EXPECT_EQ(wreck.pieces[0].position, far.position);
    EXPECT_EQ(wreck.pieces[0].velocity, far.velocity);
    EXPECT_FLOAT_EQ(wreck.pieces[0].age, 1.0f / 60.0f);
}

// A young piece smokes at the start of each of its first four seconds, columns of 0.8 its largest
// extent (at least 0.6); a rising column climbs (0.2 size + 2) a second and is gone at 6 s, one
// that does not rise at 1.6 s; at most the newest 300 are kept.
TEST_F(Wreckage, YoungPiecesSmokeAndColumnsRiseAndFade) {
    CraftWreckage wreck;
    WreckPiece p = piece_at(200.0f);
    p.gravity = 0.0f;
    wreck.pieces = {p};
    std::set<int> seconds;
    for (int tick = 0; tick < 6 * 60; ++tick) {
        const size_t before = wreck.smoke.size();
        advance_craft_wreckage(wreck, w, player);
        if (wreck.smoke.size() > before) {
            seconds.insert(static_cast<int>(std::floor(wreck.pieces[0].age)));
            EXPECT_LT(wreck.pieces[0].age - std::floor(wreck.pieces[0].age), 0.025f);
            EXPECT_FLOAT_EQ(wreck.smoke.back().size, 1.6f);
        }
    }
    EXPECT_EQ(seconds, (std::set<int>{0, 1, 2, 3}));

    CraftWreckage smoke;
    smoke.smoke = {{{0.0f, 0.0f, 0.0f}, 5.0f, 0.0f, 1}, {{0.0f, 0.0f, 0.0f}, 5.0f, 0.0f, 0}};
    advance_craft_wreckage(smoke, w, player);
    EXPECT_FLOAT_EQ(smoke.smoke[0].position.y, 3.0f / 60.0f);
    EXPECT_EQ(smoke.smoke[1].position.y, 0.0f);
    for (int i = 0; i < 100; ++i)
        advance_craft_wreckage(smoke, w, player);
    ASSERT_EQ(smoke.smoke.size(), 1u) << "the still column is gone by 1.6 s";
    EXPECT_EQ(smoke.smoke[0].rising, 1);
    for (int i = 0; i < 260; ++i)
        advance_craft_wreckage(smoke, w, player);
    EXPECT_TRUE(smoke.smoke.empty()) << "the rising one by 6 s";

    CraftWreckage many;
    for (int i = 0; i < 310; ++i)
        many.smoke.push_back({{0.0f, 0.0f, 0.0f}, static_cast<float>(i), 0.0f, 1});
    advance_craft_wreckage(many, w, player);
    ASSERT_EQ(many.smoke.size(), 300u);
    EXPECT_EQ(many.smoke.front().size, 10.0f) << "the oldest ten are dropped";
}

// A smoke column is drawn as a soft puff that swells to twice its size and thins out over its life;
// a still column fades in its 1.6 s.
TEST(WreckSmoke, ColumnsSwellAndThinOut) {
    struct Case {
        float age;
        uint8_t rising;
        bool drawn;
        float edge;  // for a column of size 2
    };
    const Case cases[] = {
        {0.0f, 1, false, 0.0f}, {3.0f, 1, true, 3.0f}, {5.0f, 1, true, 2.0f * (1.0f + 5.0f / 6.0f)},
        {6.0f, 1, false, 0.0f}, {0.8f, 0, true, 3.0f}, {1.6f, 0, false, 0.0f}};
    float last_alpha = 2.0f;
    for (const Case& c : cases) {
        std::vector<models::PosedPart> parts;
        smoke_column_parts({{{1.0f, 2.0f, 3.0f}, 2.0f, c.age, c.rising}}, parts);
        ASSERT_EQ(parts.size(), c.drawn ? 1u : 0u) << c.age;
        if (!c.drawn) continue;
        EXPECT_EQ(parts[0].packed_material, kSmokeSurface);
        EXPECT_NEAR(parts[0].model[0][0], c.edge, 1e-4f) << c.age;
        EXPECT_EQ(glm::vec3(parts[0].model[3]), glm::vec3(1.0f, 2.0f, 3.0f));
        if (c.rising) EXPECT_LT(parts[0].tint.a, last_alpha);
        if (c.rising) last_alpha = parts[0].tint.a;
    }
}

}  // namespace wreck_cases
}  // namespace
}  // namespace mf::game
