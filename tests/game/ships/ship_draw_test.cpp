// Ships drawn: the hull model posed with its sails, the planks boxes without it, the tints, the
// ship panel's values and the water masks of the hulls.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "game/ships/sailing/hull.h"
#include "game/ships/ships.h"
#include "game/ships/draw/ships_draw.h"
#include "game/ships/ships_state.h"
#include "models/props/named_props.h"
#include "models/posed_part.h"
#include "world/core/block.h"

namespace mf::game {
namespace {

TEST(ShipDraw, WithoutItsModelAShipIsOnePlanksBoxPerCollider) {
    Ship s = new_ship(saved::ShipKind::Cog, {10.0f, 3.0f, 20.0f}, 0.7f);
    std::vector<models::PosedPart> parts;
    draw_ship(s, nullptr, nullptr, parts);
    const HullSpec& h = hull_spec(s);
    ASSERT_EQ(parts.size(), h.colliders.size());
    const HullBox& b = h.colliders[5];
    const glm::vec3 centre{(b[0] + b[3]) / 2, (b[1] + b[4]) / 2, (b[2] + b[5]) / 2};
    EXPECT_NEAR(glm::distance(glm::vec3(parts[5].model[3]), ship_local_to_world(s, centre)), 0.0f, 1e-3f);
    EXPECT_NEAR(glm::length(glm::vec3(parts[5].model[1])), b[4] - b[1], 1e-4f);
    // The planks' own tile, marked as a block tile.
    EXPECT_EQ(parts[5].packed_material, world::block_face_tile(world::Block::Planks, 1, 1) | models::kBlockTileMaterial);
    EXPECT_EQ(parts[5].shape, 0);
    for (const models::PosedPart& p : parts)
        for (const glm::mat4& n : p.neighbours)
            EXPECT_EQ(n, glm::mat4(1.0f));
    // Its hull masks do not need the model.
    ShipsState ships;
    ships.ships.push_back(s);
    EXPECT_EQ(ship_hull_masks(ships, s.position).size(), 1u);
}

TEST(ShipDraw, TheHullModelShowsItsSailsByHowFarTheyAreSet) {
    const models::Model* hull = models::find_archive_model("ship-sloop");
    ASSERT_NE(hull, nullptr) << "the generated sloop";
    ASSERT_NE(models::find_archive_model("ship-wheel"), nullptr);
    size_t sails = 0, masts = 0;
    for (const models::Bone& b : hull->bones) {
        sails += b.name.starts_with("sails") ? 1 : 0;
        masts += b.name.starts_with("kit_mast") ? 1 : 0;
    }
    EXPECT_GE(sails, 1u);
    EXPECT_EQ(masts, 1u);
    // The sails' height follows the set sail: a tenth when furled, whole when full.
    const auto sail_height = [&](float set, bool staved) {
        Ship s = new_ship(saved::ShipKind::Sloop, {0.0f, 3.0f, 0.0f}, 0.0f);
        s.sail = set;
        s.staved = staved;
        std::vector<models::PosedPart> parts;
        draw_ship(s, hull, nullptr, parts);
        // A sail bone's instance is known by its shape; a bone left out draws none.
        float total = 0.0f;
        for (size_t b = 0; b < hull->bones.size(); ++b)
            if (hull->bones[b].shape && hull->bones[b].name.starts_with("sails"))
                for (const models::PosedPart& p : parts)
                    if (p.shape == models::bone_shape_id(*hull, b))
                        total += glm::length(glm::vec3(p.model[1]));
        return total;
    };
    const float full = sail_height(1.0f, false);
    EXPECT_GT(full, 0.0f);
    EXPECT_NEAR(sail_height(0.0f, false), 0.1f * full, 1e-3f * full);
    EXPECT_EQ(sail_height(1.0f, true), 0.0f) << "a staved ship has lost its sails";
}

TEST(ShipDraw, TintsByStateAndTheMasksOfTheNearestHulls) {
    Ship s = new_ship(saved::ShipKind::Sloop, {0.0f, 3.0f, 0.0f}, 0.0f);
    EXPECT_EQ(ship_tint(s), glm::vec4(1.0f, 0.97f, 0.94f, 1.0f));
    s.state = saved::Wreck{};
    EXPECT_NEAR(ship_tint(s).r, 0.32f, 1e-5f);
    s.staved = true;
    EXPECT_EQ(ship_tint(s), glm::vec4(0.62f, 0.58f, 0.54f, 1.0f));

    ShipsState ships;
    for (int i = 0; i < 5; ++i)
        ships.ships.push_back(new_ship(saved::ShipKind::Sloop, {100.0f * float(4 - i), 3.0f, 0.0f}, 0.8f));
    ships.ships[4].state = saved::Wreck{};  // the nearest: a wreck keeps the sea
    std::vector<PlacedHullMask> masks = ship_hull_masks(ships, {0.0f, 3.0f, 0.0f});
    EXPECT_EQ(masks.size(), 3u) << "every hull but the wreck and the one 400 away";
    // The first slot belongs to ship 3 (100 m away), its keel under the waterline.
    const models::HullMaskBlock block = hull_mask_block({0.0f, 3.0f, 0.0f}, masks);
    EXPECT_NEAR(block[0].x, 100.0f, 1e-3f);
    EXPECT_LT(block[0].y, 3.0f);
    EXPECT_EQ(block[0].w, hull_spec(saved::ShipKind::Sloop).waterline);
    EXPECT_TRUE(ship_hull_masks(ShipsState{}, {}).empty());
}

TEST(ShipDraw, ThePanelShowsTheShipUnderfoot) {
    ShipsState ships;
    EXPECT_FALSE(ship_panel_model(ships).shown);
    ships.ships.push_back(new_ship(saved::ShipKind::Galleon, {0.0f, 3.0f, 0.0f}, 0.0f));
    ships.ships[0].sections = {0.65f, 0.45f, 0.2f};
    ships.ships[0].velocity = {0.0f, 0.0f, -4.0f};  // ahead, at yaw 0
    ships.ships[0].orders.notch = 2;
    ships.aboard = 0;
    ShipPanelModel m = ship_panel_model(ships);
    EXPECT_TRUE(m.shown);
    EXPECT_EQ(m.vessel, 3);
    EXPECT_NEAR(m.hull, 0.4333f, 1e-4f);
    EXPECT_NEAR(m.speed, 4.0f, 1e-5f);
    EXPECT_FALSE(m.at_helm);
    ships.helm = 0;
    ships.at_helm = 1;
    EXPECT_TRUE(ship_panel_model(ships).at_helm);
    ships.ships[0].state = saved::Wreck{};
    EXPECT_EQ(ship_panel_model(ships).flooding, 1.0f);
}

}  // namespace
}  // namespace mf::game
