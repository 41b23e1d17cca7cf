// The world's flying debris as drawn boxes: size over the piece's life, its turn and place, and
// its colour.
#include <gtest/gtest.h>

#include <cmath>
#include <glm/geometric.hpp>
#include <vector>

#include "game/destruction/effect_boxes.h"
#include "game/records/effects_state.h"
#include "game/ships/draw/ships_draw.h"

namespace mf::game {
namespace {

TEST(FlyingDebrisDraw, KeepsItsSizeUntilTheLast35PercentThenShrinksToNothing) {
    struct Case {
        float life_left, scale;
    };
    for (const Case& c : {Case{2.0f, 1.0f}, Case{0.7f, 1.0f}, Case{0.35f, 0.5f}, Case{0.0f, 0.0f}}) {
        DebrisPiece p;
        p.size = {0.2f, 0.4f, 0.6f};
        p.position = {10.0f, 20.0f, 30.0f};
        p.initial_life = 2.0f;
        p.life = c.life_left;
        std::vector<models::PosedPart> parts;
        draw_flying_debris(p, parts);
        ASSERT_EQ(parts.size(), 1u);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(glm::length(glm::vec3(parts[0].model[i])), p.size[i] * c.scale, 1e-5f) << c.life_left;
        EXPECT_EQ(glm::vec3(parts[0].model[3]), p.position);
    }
}

TEST(FlyingDebrisDraw, TurnsByItsOrientationInItsColour) {
    DebrisPiece p;
    const float h = std::sqrt(0.5f);
    p.orientation = {0.0f, h, 0.0f, h};  // a quarter turn about the vertical
    p.size = {0.5f, 1.0f, 2.0f};
    p.color = {0.2f, 0.3f, 0.4f, 1.0f};
    p.life = p.initial_life = 1.0f;
    std::vector<models::PosedPart> parts;
    draw_flying_debris(p, parts);
    ASSERT_EQ(parts.size(), 1u);
    // The piece's x edge now runs along −z, its z edge along +x.
    EXPECT_NEAR(parts[0].model[0].z, -0.5f, 1e-5f);
    EXPECT_NEAR(parts[0].model[2].x, 2.0f, 1e-5f);
    EXPECT_EQ(parts[0].tint, glm::vec4(0.2f, 0.3f, 0.4f, 1.0f));
    EXPECT_EQ(parts[0].packed_material, kPlainSurface);
    EXPECT_EQ(parts[0].shape, 0u);
}

TEST(FlyingDebrisDraw, AGlassShardShowsTheGlassTileAndABrokenPaneThrowsShards) {
    DebrisPiece p;
    p.life = p.initial_life = 1.0f;
    std::vector<models::PosedPart> parts;
    for (const uint8_t glass : {uint8_t{0}, uint8_t{1}}) {
        p.glass = glass;
        draw_flying_debris(p, parts);
    }
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].packed_material, kPlainSurface);
    EXPECT_EQ(parts[1].packed_material, 14u);
}

}  // namespace
}  // namespace mf::game
