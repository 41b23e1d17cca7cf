#include "app/scene/held_items.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "game/actions/pack_access.h"
#include "game/game.h"
#include "game/items/items_view.h"
#include "game/records/catalogues/weapon_catalogue.h"
#include "game/weapons/guns/guns.h"
#include "models/animated.h"
#include "models/creatures/wildlife.h"
#include "models/held/arsenal_shapes.h"
#include "models/held/held_energy_pose.h"
#include "models/held/tool_models.h"
#include "models/instances.h"
#include "models/posing.h"
#include "models/props/named_props.h"
#include "models/shapes.h"
#include "probe/figures/character_views.h"
#include "world/core/block.h"
#include "world/mesh/fixture_instances.h"
#include "world/towns/block_shape.h"

namespace mf::app {
namespace {

struct Drawn {
    std::vector<world::ShapeInstance> instances;
    std::vector<models::PosedPart> parts;
};

Drawn draw(uint16_t item, const glm::mat4& hand = glm::mat4(1.0f), models::ViewSway sway = {}) {
    Drawn d;
    draw_held_item(hand, item, sway, d.instances, d.parts);
    return d;
}

// The box a shaped part's bounds fill, in the frame it is drawn in.
std::pair<glm::vec3, glm::vec3> shape_extent(const models::PosedPart& p) {
    const models::ShapeBox& b = models::shape_bounds().at(p.shape);
    const glm::vec3 c(b.centre[0], b.centre[1], b.centre[2]), h(b.half[0], b.half[1], b.half[2]);
    glm::vec3 low(1e9f), high(-1e9f);
    for (int k = 0; k < 8; ++k) {
        const glm::vec3 corner = c + glm::vec3(k & 1 ? h.x : -h.x, k & 2 ? h.y : -h.y, k & 4 ? h.z : -h.z);
        const glm::vec3 at = glm::vec3(p.model * glm::vec4(corner, 1.0f));
        low = glm::min(low, at);
        high = glm::max(high, at);
    }
    return {low, high};
}

size_t wild_fish_parts() {
    std::vector<models::PosedPart> parts;
    models::pose_wild_asset(0, glm::mat4(1.0f), 0.0f, parts);
    return parts.size();
}
size_t furnace_parts() {
    std::vector<models::PosedPart> parts;
    models::draw_furnace(glm::mat4(1.0f), 0.0f, parts);
    return parts.size();
}
size_t sky_rocket_parts() {
    std::vector<models::PosedPart> parts;
    models::draw_sky_rocket(glm::mat4(1.0f), 0.0f, 0.0f, parts);
    return parts.size();
}
size_t workbench_parts() {
    std::vector<models::PosedPart> parts;
    models::draw_workbench(glm::mat4(1.0f), parts);
    return parts.size();
}

TEST(HeldItem, EveryKindOfItemHasItsDrawing) {
    const models::Model& bow = models::animated_model("bow");
    size_t bow_parts = 0;
    for (const auto& b : bow.bones)
        bow_parts += b.shape ? 1 : 0;
    struct Case {
        const char* what;
        uint16_t item;
        size_t parts, instances;
    };
    const Case cases[] = {
        {"the empty hand", game::kEmptyHand, 0, 0},
        {"an empty cell", game::kEmptyCell, 0, 0},
        {"a sword: its model", game::item::Sword, 1, 0},
        {"a hatchet: its model", game::item::Hatchet, 1, 0},
        {"a spear: its model", game::item::Spear, 1, 0},
        {"an arsenal greatsword: its own shape", game::item::BastardSword, 1, 0},
        {"a block", game::item::Planks, 1, 0},
        {"berries", game::item::Berries, 1, 0},
        {"an energy weapon", game::kFirstEnergy, 1, 0},
        {"a lantern burns", game::item::Lantern, 0, 1},
        {"a torch burns with embers and smoke", game::item::Torch, 0, 9},
        {"a sky rocket: its figure", game::item::SkyRocket, sky_rocket_parts(), 0},
        {"a mushroom: its ground prop", game::item::Mushroom, 1, 0},
        {"a flower: its ground prop", game::item::Flower, 1, 0},
        {"a shell: its ground prop", game::item::Shell, 1, 0},
        {"a fish: the wild fish's figure", game::item::Fish, wild_fish_parts(), 0},
        {"a furnace: the placed furnace's boxes", game::item::Furnace, furnace_parts(), 0},
        {"a workbench: its figure", game::item::Workbench, workbench_parts(), 0},
        {"an item with a sprite: a box for every run", game::item::Bone,
         game::item_sprites().at(game::item::Bone).size(), 0},
    };
    for (const Case& c : cases) {
        const Drawn d = draw(c.item);
        EXPECT_EQ(d.parts.size(), c.parts) << c.what;
        EXPECT_EQ(d.instances.size(), c.instances) << c.what;
    }
    // A gun is its own archive model; a bow is the archive's bow.
    const Drawn gun = draw(game::kFirstGun);
    ASSERT_EQ(gun.parts.size(), 1u);
    const models::Model* gun_model = models::find_archive_model(*game::gun_spec(game::kFirstGun)->model);
    ASSERT_TRUE(gun_model);
    EXPECT_EQ(gun.parts[0].shape, models::bone_shape_id(*gun_model, 0));
    std::vector<models::PosedPart> parts;
    const game::Game fresh{};
    held_item_pose(fresh.weapons, fresh.items, fresh.player, fresh.hands, glm::mat4(1.0f), std::nullopt,
                   parts);
    EXPECT_EQ(parts.size(), bow_parts);
    EXPECT_TRUE(is_bow_item(game::item::Bow));
    EXPECT_TRUE(is_bow_item(game::item::RecurveBow));
    EXPECT_FALSE(is_bow_item(game::item::Sword));
}

// The things carried whole sit at their own place and size in the fist: a furnace or workbench
// side on at 0.21 of its size, a picked prop at 0.32 a little ahead of and below the fist.
// Carried on the body, an energy weapon or gadget is its mesh under the frame turned a quarter
// (the hand's scale and drop are the hand's alone); any other item is drawn as held there.
TEST(HeldItem, CarriedEnergyItemsTakeTheBareQuarterTurn) {
    const glm::mat4 frame = glm::rotate(glm::translate(glm::mat4(1.0f), glm::vec3(1.0f, 2.0f, 3.0f)), 0.7f,
                                        glm::normalize(glm::vec3(1.0f, 2.0f, 0.5f)));
    for (const uint16_t item :
         {game::kFirstEnergy, uint16_t(game::kFirstEnergy + 9), uint16_t(game::kFirstEnergy + 30),
          uint16_t(game::item::Drone), uint16_t(game::item::Sword), uint16_t(game::item::Pickaxe)}) {
        Drawn carried;
        draw_carried_item(frame, item, {}, carried.instances, carried.parts);
        const Drawn held = draw(item, frame);
        ASSERT_EQ(carried.parts.size(), held.parts.size()) << item;
        ASSERT_FALSE(carried.parts.empty()) << item;
        const bool energy = item >= game::kFirstEnergy && item <= game::kLastGadget;
        const glm::mat4 want = energy ? frame * models::energy_quarter_turn() : held.parts[0].model;
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r)
                EXPECT_NEAR(carried.parts[0].model[c][r], want[c][r], 1e-5f)
                    << item << " [" << c << "][" << r << "]";
        EXPECT_EQ(carried.parts[0].shape, held.parts[0].shape) << item;
    }
}

TEST(HeldItem, CarriedFurnacesBenchesAndPropsAtTheirPlaceAndSize) {
    const glm::mat4 hand = glm::translate(glm::mat4(1.0f), {2.0f, 1.0f, -3.0f});
    struct Case {
        const char* what;
        uint16_t item;
        glm::vec3 anchor;  // hand-relative point the item is placed from
        float scale;       // its largest axis scale
    };
    const Case cases[] = {
        {"furnace", game::item::Furnace, {0.0f, 0.08f - 0.3f * 0.35f, -0.16f}, 0.21f},
        {"workbench", game::item::Workbench, {0.0f, 0.08f - 0.3f * 0.35f, -0.16f}, 0.21f},
        {"mushroom", game::item::Mushroom, {0.0f, -0.03f, -0.14f}, 0.32f},
        {"shell", game::item::Shell, {0.0f, -0.03f, -0.14f}, 0.32f},
    };
    for (const Case& c : cases) {
        const Drawn d = draw(c.item, hand);
        ASSERT_FALSE(d.parts.empty()) << c.what;
        const glm::vec3 anchor = glm::vec3(hand[3]) + c.anchor;
        float nearest = 1e9f, widest = 0.0f;
        for (const models::PosedPart& p : d.parts) {
            nearest = std::min(nearest, glm::distance(glm::vec3(p.model[3]), anchor));
            for (int i = 0; i < 3; ++i)
                widest = std::max(widest, glm::length(glm::vec3(p.model[i])));
        }
        EXPECT_LT(nearest, 0.12f) << c.what;
        EXPECT_LE(widest, c.scale * 1.001f) << c.what;
        EXPECT_GT(widest, c.scale * 0.1f) << c.what;
    }
    // The carried furnace is shut and cold: its mouth shows no glow.
    std::vector<models::PosedPart> placed, carried;
    models::draw_furnace(glm::mat4(1.0f), 0.0f, placed);
    draw_held_furnace(glm::mat4(1.0f), carried);
    ASSERT_EQ(placed.size(), carried.size());
    for (size_t i = 0; i < placed.size(); ++i) {
        EXPECT_EQ(placed[i].tint, carried[i].tint);
        EXPECT_EQ(placed[i].packed_material, carried[i].packed_material);
    }
}

TEST(HeldItem, ADrawnBowCarriesItsArrowFromTheStringHand) {
    game::Game g;
    game::set_pack_slot(g.items, g.player.mode, 0, game::item::Bow, 1);
    g.weapons.bow_drawing = 1;
    const glm::mat4 hand(1.0f);
    // The bow stands across the hand (columns Y, -Z, -X): its shot runs down the hand's -y, so
    // the string hand draws back up the hand's y.
    const glm::vec3 left(0.0f, 0.5f, 0.0f);
    struct Case {
        float draw;
        size_t arrows;
    };
    const uint16_t arrow = models::arrow_model({}, {0.0f, 0.0f, -1.0f}).shape;
    const auto arrows = [&](const std::vector<models::PosedPart>& parts) {
        return size_t(
            std::count_if(parts.begin(), parts.end(), [&](const auto& p) { return p.shape == arrow; }));
    };
    for (const Case& c : {Case{0.22f, 0}, Case{0.3f, 1}}) {
        g.weapons.bow_draw = c.draw;
        std::vector<models::PosedPart> parts;
        held_item_pose(g.weapons, g.items, g.player, g.hands, hand, left, parts);
        ASSERT_EQ(arrows(parts), c.arrows) << c.draw;
        if (c.arrows) {
            // The arrow lies along the draw, 0.75 ahead of the string hand.
            const glm::vec3 at(parts.back().model[3]);
            EXPECT_LT(glm::distance(at, left + glm::vec3(0.0f, -0.75f, 0.0f)), 1e-4f);
        }
    }
    // With the string hand too close to the grip nothing is nocked, yet the arrow is drawn.
    g.weapons.bow_draw = 0.3f;
    std::vector<models::PosedPart> parts;
    held_item_pose(g.weapons, g.items, g.player, g.hands, hand, glm::vec3(0.0f, 0.1f, 0.0f), parts);
    EXPECT_EQ(arrows(parts), 1u);
}

// Nocked, the arrow runs from the string hand through the grip, wherever the bow is held.
TEST(HeldItem, TheNockedArrowPointsFromTheStringHandThroughTheGrip) {
    game::Game g;
    game::set_pack_slot(g.items, g.player.mode, 0, game::item::Bow, 1);
    g.weapons.bow_drawing = 1;
    g.weapons.bow_draw = 0.6f;
    const uint16_t arrow = models::arrow_model({}, {0.0f, 0.0f, -1.0f}).shape;
    struct Case {
        glm::vec3 grip, left;
        float yaw;
    };
    const Case cases[] = {
        {{5.0f, 70.0f, -3.0f}, {5.0f, 70.5f, -3.0f}, 0.0f},
        {{-12.0f, 64.0f, 40.0f}, {-12.1f, 64.45f, 40.05f}, 0.8f},
    };
    for (const Case& c : cases) {
        const glm::mat4 frame =
            glm::rotate(glm::translate(glm::mat4(1.0f), c.grip), c.yaw, glm::vec3(0.0f, 1.0f, 0.0f));
        std::vector<models::PosedPart> parts;
        held_item_pose(g.weapons, g.items, g.player, g.hands, frame, c.left, parts);
        ASSERT_FALSE(parts.empty());
        ASSERT_EQ(parts.back().shape, arrow) << c.yaw;
        const glm::vec3 dir = glm::normalize(c.grip - c.left);
        EXPECT_LT(glm::distance(glm::vec3(parts.back().model[3]), c.left + 0.75f * dir), 1e-4f) << c.yaw;
    }
}

// The probe's held-item rows: what the hand draws for the lantern and the cloudberries must be a
// whole figure on the row's surface, however the hand is turned.
TEST(HeldItem, TheLanternAndTheCloudberriesAreWholeFigures) {
    const glm::mat4 hand =
        glm::rotate(glm::translate(glm::mat4(1.0f), {4, 70, -2}), 0.7f, glm::vec3(0, 1, 0));
    const uint16_t items[] = {game::item::Lantern, game::item::Berries};
    static_assert(std::size(probe::kHeldItemRows) == 2);
    for (size_t k = 0; k < 2; ++k) {
        const probe::HeldItemRow& row = probe::kHeldItemRows[k];
        const Drawn d = draw(items[k], hand);
        probe::PlayerActors actors;
        actors.parts = d.parts;
        actors.instances = d.instances;
        auto report = probe::held_figure_report(actors, row.surface, row.minimum);
        ASSERT_TRUE(report.has_value()) << row.name << ": " << report.error().message();
        EXPECT_EQ(*report->find("shapes"), base::json::Value(uint64_t{1})) << row.name;
        // Nothing of it lies on the other row's surface.
        const probe::HeldItemRow& other = probe::kHeldItemRows[1 - k];
        EXPECT_EQ(*probe::held_figure_report(actors, other.surface, 0)->find("triangles"),
                  base::json::Value(uint64_t{0}));
    }
}

TEST(HeldItem, BlocksAreSmallCubesAheadOfTheFistInTheTileOfTheirTop) {
    const glm::mat4 hand = glm::scale(glm::translate(glm::mat4(1.0f), {1, 2, 3}), glm::vec3(0.5f));
    const Drawn planks = draw(game::item::Planks, hand);
    ASSERT_EQ(planks.parts.size(), 1u);
    const models::PosedPart& p = planks.parts[0];
    EXPECT_NEAR(glm::length(glm::vec3(p.model[0])), 0.11f, 1e-5f);  // 0.22 at the hand's scale
    EXPECT_NEAR(p.model[3].x, 1.0f, 1e-5f);
    EXPECT_NEAR(p.model[3].y, 2.01f, 1e-5f);
    EXPECT_NEAR(p.model[3].z, 2.915f, 1e-5f);
    // Textured, not coloured: the top face's tile, marked as a block tile, under a white tint.
    EXPECT_EQ(p.packed_material, world::block_face_tile(world::Block::Planks, 1, 1) | models::kBlockTileMaterial);
    EXPECT_EQ(p.tint, glm::vec4(1.0f));
    EXPECT_EQ(p.shape, 0u);
    const Drawn grass = draw(game::item::Grass, hand);
    ASSERT_EQ(grass.parts.size(), 1u);
    EXPECT_EQ(grass.parts[0].packed_material,
              world::block_face_tile(world::Block::Grass, 1, 1) | models::kBlockTileMaterial);
    EXPECT_NE(world::block_face_tile(world::Block::Grass, 1, 1),
              world::block_face_tile(world::Block::Grass, 0, 1))
        << "the top, not a side";
    // Water: the spray tile, shown (0.19, 0.56, 0.63).
    const Drawn water = draw(game::item::Water, hand);
    ASSERT_EQ(water.parts.size(), 1u);
    EXPECT_EQ(water.parts[0].packed_material, 63u);
    EXPECT_NEAR(std::pow(water.parts[0].tint.r, 1.0f / 2.2f), 0.19f, 1e-4f);
    EXPECT_NEAR(std::pow(water.parts[0].tint.g, 1.0f / 2.2f), 0.56f, 1e-4f);
    EXPECT_NEAR(std::pow(water.parts[0].tint.b, 1.0f / 2.2f), 0.63f, 1e-4f);
    EXPECT_EQ(water.parts[0].tint.a, 1.0f);
    // A shaped block is its boxes, each in the same tile.
    for (uint16_t item = 0; item < 500; ++item) {
        const uint8_t block = game::item_block(item);
        if (block == 0xFF || item == game::item::Furnace || item == game::item::Workbench) continue;
        const auto b = static_cast<world::Block>(block);
        const uint8_t code = world::block_item_shape(b);
        if (code == 0 || b == world::Block::Water) continue;
        const Drawn shaped = draw(item, hand);
        EXPECT_EQ(shaped.parts.size(), world::block_shape(code).count) << item;
        for (const models::PosedPart& part : shaped.parts)
            EXPECT_EQ(part.packed_material, world::block_face_tile(b, 1, 1) | models::kBlockTileMaterial) << item;
    }
}

// Only a block shown by its terrain tile carries the block tile mark: a held block, whatever its
// tile's number (tiles 26 and 38-40 are also model codes, of the lamp glow and the shines), and
// never a model part, the water spray nor glass, which is drawn as glass.
TEST(HeldItem, OnlyBlocksShownByTheirTileCarryTheBlockTileMark) {
    struct Case {
        uint16_t item;
        bool marked;
    };
    const Case cases[] = {
        {game::item::Planks, true}, {game::item::Grass, true},   {game::item::Brick, true},
        {game::item::Stone, true},  {game::item::Leaves, true},  {game::item::Glass, false},
        {game::item::Water, false}, {game::item::Sword, false},
        {game::item::Furnace, false}, {game::item::Workbench, false},
    };
    for (const Case& c : cases) {
        const Drawn d = draw(c.item);
        ASSERT_FALSE(d.parts.empty()) << c.item;
        for (const models::PosedPart& p : d.parts)
            EXPECT_EQ((p.packed_material & models::kBlockTileMaterial) != 0, c.marked) << c.item;
    }
    // Glass keeps the glass material of its tile.
    EXPECT_EQ(draw(game::item::Glass).parts[0].packed_material, world::block_face_tile(world::Block::Glass, 1, 1));
    // Every block whose top tile is also a model code with its own drawing is marked in the hand.
    for (uint16_t item = 0; item < 500; ++item) {
        const uint8_t block = game::item_block(item);
        if (block == 0xFF || item == game::item::Furnace || item == game::item::Workbench) continue;
        const auto b = static_cast<world::Block>(block);
        if (b == world::Block::Water || b == world::Block::Glass) continue;
        for (const models::PosedPart& p : draw(item).parts) {
            EXPECT_NE(p.packed_material & models::kBlockTileMaterial, 0u) << item;
            EXPECT_EQ(p.packed_material & 0xFFFFu, world::block_face_tile(b, 1, 1)) << item;
        }
    }
}

TEST(HeldItem, TheLanternHangsBelowTheFistAtTheHandsScaleAndSwingsWithTheSway) {
    const glm::mat4 hand = glm::scale(glm::translate(glm::mat4(1.0f), {0, 10, 0}), glm::vec3(0.62f));
    const Drawn still = draw(game::item::Lantern, hand);
    const Drawn life = draw(game::item::Lantern, glm::translate(glm::mat4(1.0f), {0, 10, 0}));
    ASSERT_EQ(still.instances.size(), 1u);
    // 0.62 of the full-size lantern, hanging from 0.06 down the hand's axis.
    const glm::mat4& m = still.instances[0].transform;
    EXPECT_NEAR(glm::length(glm::vec3(m[1])), 0.62f * glm::length(glm::vec3(life.instances[0].transform[1])),
                1e-5f);
    EXPECT_NEAR(m[3].y, 10.0f - 0.06f * 0.62f - 0.36f * 0.62f, 1e-4f);
    // The sway turns it.
    const Drawn swung = draw(game::item::Lantern, hand, {0.2f, 0.0f, 0.0f});
    EXPECT_GT(glm::distance(glm::vec3(swung.instances[0].transform[1]), glm::vec3(m[1])), 0.05f);
}

TEST(HeldItem, GunsAndToolsAreHeldFromTheCatalogue) {
    const game::GunSpec* punt = nullptr;
    for (game::Slot s = game::kFirstGun; s <= game::kLastGun; ++s)
        if (game::gun_spec(s)->id == "punt-gun") punt = game::gun_spec(s);
    ASSERT_TRUE(punt);
    const models::GunLook look = gun_look(*punt);
    EXPECT_EQ(look.id, "punt-gun");
    EXPECT_EQ(look.family, "shotgun");
    EXPECT_GT(look.length, 2.0f);
    // Every gun is its own model, held at the grip: it ends at the catalogue's muzzle, its butt
    // one length behind, and its sights reach the catalogue's sight height. A rotary gun's
    // barrels are a second part (they turn as it spins).
    for (game::Slot s = game::kFirstGun; s <= game::kLastGun; ++s) {
        const game::GunSpec& spec = *game::gun_spec(s);
        const Drawn d = draw(s);
        const bool rotary = spec.id == "minigun" || spec.id == "gatling" || spec.id == "boiler-gatling";
        ASSERT_EQ(d.parts.size(), rotary ? 2u : 1u) << spec.id;
        glm::vec3 low(1e9f), high(-1e9f);
        for (const models::PosedPart& p : d.parts) {
            const auto [l, h] = shape_extent(p);
            low = glm::min(low, l);
            high = glm::max(high, h);
        }
        ASSERT_TRUE(spec.muzzle && spec.sight) << spec.id;
        EXPECT_NEAR(low.z, (*spec.muzzle)[2], 0.002f) << spec.id;
        EXPECT_NEAR(high.z, (*spec.muzzle)[2] + spec.length, 0.002f) << spec.id;
        EXPECT_GE(high.y, *spec.sight - 1e-4f) << spec.id;
        EXPECT_LT(low.y, -0.05f) << spec.id << ": the grip hangs below the hand";
    }
    EXPECT_EQ(gear_look(game::item::Planks), std::nullopt);
    EXPECT_EQ(gear_look(game::item::RecurveBow), std::nullopt);  // drawn as a bow
    ASSERT_TRUE(gear_look(game::item::DiamondPickaxe));
    EXPECT_EQ(gear_look(game::item::DiamondPickaxe)->form, models::GearForm::Pick);
}

// An arsenal weapon's tool look follows its class: the blunt classes (mace, flail, hammer, maul,
// club) a hammer head, the axes and scythes an axe head, the polearms a spear, daggers and thrown
// weapons a short blade; the great classes reach 1.3, the polearms 2.
TEST(HeldItem, ArsenalToolLooksFollowTheWeaponsClass) {
    using models::GearForm;
    struct Case {
        uint16_t item;
        GearForm form;
        float length;
    };
    const Case cases[] = {
        {game::item::KnightMace, GearForm::Hammer, 0.9f}, {game::item::Flail, GearForm::Hammer, 0.9f},
        {game::item::HorsemanHammer, GearForm::Hammer, 0.9f}, {game::item::Maul, GearForm::Hammer, 1.3f},
        {game::item::Club, GearForm::Hammer, 0.9f},       {game::item::DaneAxe, GearForm::Axe, 1.3f},
        {game::item::Scythe, GearForm::Axe, 1.3f},        {game::item::Halberd, GearForm::Spear, 2.0f},
        {game::item::Dirk, GearForm::Dagger, 0.4f},       {game::item::Javelin, GearForm::Dagger, 0.4f},
        {game::item::TowerShield, GearForm::Shield, 0.9f}, {game::item::Longsword, GearForm::Blade, 1.1f},
    };
    for (const Case& c : cases) {
        const auto look = gear_look(c.item);
        ASSERT_TRUE(look) << c.item;
        EXPECT_EQ(look->form, c.form) << c.item;
        EXPECT_EQ(look->length, c.length) << c.item;
    }
}

// The sky rocket in the fist is the rocket's own figure, unlit, standing upright on the bottom
// edge of the square a sprite fills, 0.3 of that square's scale (0.09 of its own size).
TEST(HeldItem, TheSkyRocketIsHeldAsItsOwnFigureStandingInTheFist) {
    auto extent = [](const std::vector<models::PosedPart>& parts) {
        glm::vec3 low(1e9f), high(-1e9f);
        for (const models::PosedPart& p : parts) {
            const auto [l, h] = shape_extent(p);
            low = glm::min(low, l);
            high = glm::max(high, h);
        }
        return std::pair{low, high};
    };
    std::vector<models::PosedPart> alone;
    models::draw_sky_rocket(glm::mat4(1.0f), 0.0f, 0.0f, alone);
    ASSERT_FALSE(alone.empty());
    const auto [low0, high0] = extent(alone);

    const glm::mat4 hand = glm::translate(glm::mat4(1.0f), {2.0f, 1.0f, -3.0f});
    const Drawn d = draw(game::item::SkyRocket, hand);
    ASSERT_EQ(d.parts.size(), alone.size()) << "the figure and no flame";
    for (size_t i = 0; i < alone.size(); ++i) {
        EXPECT_EQ(d.parts[i].shape, alone[i].shape);
        EXPECT_EQ(d.parts[i].packed_material, alone[i].packed_material);
    }
    const auto [low, high] = extent(d.parts);
    EXPECT_NEAR(high.y - low.y, 0.09f * (high0.y - low0.y), 1e-4f);
    EXPECT_NEAR(low.y, 1.0f + 0.08f - 0.15f + 0.09f * low0.y, 1e-4f) << "the foot";
    EXPECT_NEAR(0.5f * (low.x + high.x), 2.0f + 0.09f * 0.5f * (low0.z + high0.z), 1e-4f);
    EXPECT_NEAR(0.5f * (low.z + high.z), -3.16f - 0.09f * 0.5f * (low0.x + high0.x), 1e-4f);
    EXPECT_TRUE(d.instances.empty()) << "it gives no light";
}

// The held tools are their archive models, each under its own turn; other items have none.
TEST(HeldItem, SpritesStandSideOnInTheFistARowOfPixelsAtATime) {
    // The fist at the origin, its axes the world's: the sprite stands in the y–z plane, 0.3 m
    // across, row 0 at the top, ahead of the fist.
    const std::vector<game::SpriteRun>& runs = game::item_sprites().at(game::item::IronIngot);
    const Drawn d = draw(game::item::IronIngot);
    ASSERT_EQ(d.parts.size(), runs.size());
    for (size_t i = 0; i < runs.size(); ++i) {
        const glm::mat4& m = d.parts[i].model;
        EXPECT_NEAR(glm::length(glm::vec3(m[2])), 0.3f / 16.0f, 1e-6f) << "one pixel across";
        EXPECT_NEAR(std::fabs(glm::vec3(m[2]).x), 0.3f / 16.0f, 1e-6f) << "a pixel's width along x";
        EXPECT_NEAR(glm::length(glm::vec3(m[1])), 0.3f / 16.0f, 1e-6f) << "one pixel high";
        // The quarter turn lays the rows along −z: the right-hand columns lie ahead.
        const float across = ((runs[i].x + runs[i].length / 2.0f) / 16.0f - 0.5f) * 0.3f;
        EXPECT_NEAR(m[3].z, -across - 0.16f, 1e-5f);
        EXPECT_NEAR(m[3].y, (0.5f - (runs[i].y + 0.5f) / 16.0f) * 0.3f + 0.08f, 1e-5f);
        EXPECT_NEAR(d.parts[i].tint.r, runs[i].colour.r, 1e-6f);
    }
}

// Every energy weapon and gadget in hand: its one baked mesh, no longer than 0.9 m as held and
// built along its own x within its span, ends at the muzzle the shots leave from, the muzzle
// point inside the drawn box.
TEST(HeldItem, EnergyModelsEndAtTheMuzzleTheirShotsLeaveFrom) {
    const glm::mat4 hand = glm::translate(glm::mat4(1.0f), glm::vec3(0.5f, -1.0f, 2.0f));
    const uint32_t first = models::first_shape_ids().first_energy_shape;
    for (uint16_t item = game::kFirstEnergy; item <= game::kLastGadget; ++item) {
        const Drawn d = draw(item, hand);
        ASSERT_EQ(d.parts.size(), 1u) << item;
        const models::PosedPart& p = d.parts[0];
        ASSERT_GE(p.shape, first) << item;
        const models::ShapeBox& b = models::shape_bounds().at(p.shape);
        const glm::vec3 c(b.centre[0], b.centre[1], b.centre[2]), h(b.half[0], b.half[1], b.half[2]);
        const models::EnergyLook look = energy_look(item);
        EXPECT_LE(2.0f * h.x, models::held_energy_span(look.units, look.gadget.has_value()) + 1e-5f) << item;
        glm::vec3 low(1e9f), high(-1e9f);
        for (int k = 0; k < 8; ++k) {
            const glm::vec3 corner =
                c + glm::vec3(k & 1 ? h.x : -h.x, k & 2 ? h.y : -h.y, k & 4 ? h.z : -h.z);
            // In the hand's own frame.
            const glm::vec3 at = glm::vec3(glm::inverse(hand) * p.model * glm::vec4(corner, 1.0f));
            low = glm::min(low, at);
            high = glm::max(high, at);
        }
        const glm::vec3 muzzle = game::energy_muzzle_offset(item);
        EXPECT_NEAR(low.z, muzzle.z, 1e-4f) << item << ": the front is the muzzle plane";
        EXPECT_LE(high.z - low.z, 0.9f + 1e-4f) << item;
        EXPECT_TRUE(muzzle.x >= low.x && muzzle.x <= high.x && muzzle.y >= low.y && muzzle.y <= high.y)
            << item;
    }
}

// In the figure's hand an energy weapon points along the aim at its own length, upright: the
// energy pose turns the hand to (u × n, −n, u) for the aim n and the up u square to it, and the
// Lumen beam pistol's muzzle, (0, 0.1763, −0.2782) in its own frame, lies 0.2782 ahead along n and
// 0.1763 up along u from the fist.
TEST(HeldItem, AnEnergyWeaponInTheFiguresHandPointsAlongTheAimUpright) {
    const uint16_t item = game::kFirstEnergy;
    const models::EnergyLook look = energy_look(item);
    ASSERT_TRUE(look.baked_shape);
    const glm::mat4 to_mesh =
        glm::inverse(models::held_energy_pose(models::held_energy_span(look.units, false)));
    const glm::vec3 fist{1.0f, 2.0f, 3.0f};
    for (const glm::vec3 aim : {glm::vec3(0.0f, 0.0f, -1.0f), glm::vec3(1.0f, 0.0f, 0.0f),
                                glm::normalize(glm::vec3(0.0f, 0.5f, -0.866f))}) {
        SCOPED_TRACE(aim.x + 10.0f * aim.y);
        const glm::vec3 up = glm::normalize(glm::vec3(0.0f, 1.0f, 0.0f) - aim.y * aim);
        const glm::mat4 hand(glm::vec4(glm::cross(up, aim), 0.0f), glm::vec4(-aim, 0.0f), glm::vec4(up, 0.0f),
                             glm::vec4(fist, 1.0f));
        std::vector<models::PosedPart> parts;
        draw_energy_in_figure_hand(hand, item, parts);
        ASSERT_EQ(parts.size(), 1u);
        const glm::mat4 own = parts[0].model * to_mesh;  // the weapon's own frame in the world
        const glm::vec3 muzzle(own * glm::vec4(0.0f, 0.1763f, -0.2782f, 1.0f));
        const glm::vec3 want = fist + 0.2782f * aim + 0.1763f * up;
        EXPECT_LT(glm::length(muzzle - want), 1e-4f) << muzzle.x << " " << muzzle.y << " " << muzzle.z;
        EXPECT_LT(glm::length(glm::vec3(own[3]) - fist), 1e-5f) << "the grip in the fist";
    }
}

TEST(HeldItem, ArsenalBowsAndCrossbowsAreTheirOwnLength) {
    for (const char* kind : {"bow", "crossbow"}) {
        const game::ArsenalWeapon* found = nullptr;
        for (uint16_t item = 250; item < 374 && !found; ++item)
            if (const game::ArsenalWeapon* w = game::arsenal_weapon(item); w && w->kind == kind) found = w;
        ASSERT_TRUE(found) << kind;
        std::vector<models::PosedPart> parts;
        arsenal_model(*found, glm::mat4(1.0f), parts);
        // Its own shape, the bone of its id in the arsenal models.
        ASSERT_EQ(parts.size(), 1u) << kind;
        const auto modelled = models::arsenal_shape(found->id);
        ASSERT_TRUE(modelled) << found->id;
        EXPECT_EQ(parts[0].shape, modelled->shape);
        EXPECT_EQ(parts[0].packed_material, modelled->material);
        const float L = found->length;
        const auto [low, high] = shape_extent(parts[0]);
        if (std::string_view(kind) == "bow") {
            // The stave stands up the frame as long as the bow, the grip between its ends; turned
            // a quarter about y, the string stands 0.12 out along x.
            EXPECT_NEAR(high.y - low.y, L, 0.02f) << "the stave";
            EXPECT_TRUE(low.y < -0.2f * L && high.y > 0.2f * L);
            EXPECT_NEAR(high.x, 0.12f, 0.01f) << "the string";
        } else {
            // The stock lies along x as long as the crossbow, the prod across it.
            EXPECT_NEAR(high.x - low.x, L, 0.01f) << "the stock";
            EXPECT_GT(high.z - low.z, 0.4f * L) << "the prod";
        }
    }
}

const game::ArsenalWeapon& arsenal_by_id(std::string_view id) {
    for (uint16_t item = 250; item < 374; ++item)
        if (const game::ArsenalWeapon* w = game::arsenal_weapon(item); w && w->id == id) return *w;
    throw std::runtime_error("no arsenal weapon " + std::string(id));
}

void expect_matrix_near(const glm::mat4& a, const glm::mat4& b, const std::string& what) {
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            EXPECT_NEAR(a[c][r], b[c][r], 1e-5f) << what << " [" << c << "][" << r << "]";
}

// Every arsenal weapon in hand is its own shape, no longer than 0.9 m, turned by its kind: bows
// and crossbows a quarter about y (x onto −z), shields face out (y onto z, z onto −y).
TEST(HeldItem, ArsenalWeaponsAreTheirOwnShapesScaledAndTurnedByKind) {
    const glm::mat4 T = glm::rotate(glm::translate(glm::mat4(1.0f), {0.5f, 1.0f, -2.0f}), 0.4f,
                                    glm::normalize(glm::vec3(0.3f, 1.0f, 0.2f)));
    for (uint16_t item = 250; item < 374; ++item) {
        const game::ArsenalWeapon& w = *game::arsenal_weapon(item);
        const Drawn d = draw(item, T);
        ASSERT_EQ(d.parts.size(), 1u) << w.id;
        const auto modelled = models::arsenal_shape(w.id);
        ASSERT_TRUE(modelled) << w.id;
        EXPECT_EQ(d.parts[0].shape, modelled->shape) << w.id;
        EXPECT_EQ(d.parts[0].packed_material, modelled->material) << w.id;
        EXPECT_EQ(d.parts[0].tint, glm::vec4(1.0f)) << w.id;
    }
    const struct {
        const char* id;
        float scale;
    } scales[] = {
        {"viking-sword", 1.0f},            // 0.9 m: drawn as it is
        {"throwing-knife", 0.9f / 0.95f},  // just over
        {"infantry-pike", 0.9f / 4.04f},   // a 4 m pike at 0.22
        {"francisca", 1.0f},               // 0.2 m counts as 0.3: never enlarged
        {"dirk", 1.0f},
    };
    for (const auto& c : scales) {
        const game::ArsenalWeapon& w = arsenal_by_id(c.id);
        const Drawn d = draw(w.slot, T);
        ASSERT_EQ(d.parts.size(), 1u);
        expect_matrix_near(d.parts[0].model, glm::scale(T, glm::vec3(c.scale)), c.id);
    }
    // Turned by kind, under the caller's frame as it is.
    const glm::mat4 quarter(glm::vec4(0, 0, -1, 0), glm::vec4(0, 1, 0, 0), glm::vec4(1, 0, 0, 0),
                            glm::vec4(0, 0, 0, 1));
    const glm::mat4 face_out(glm::vec4(1, 0, 0, 0), glm::vec4(0, 0, 1, 0), glm::vec4(0, -1, 0, 0),
                             glm::vec4(0, 0, 0, 1));
    const struct {
        const char* id;
        glm::mat4 turn;
    } turns[] = {
        {"shortbow", quarter},        {"arbalest", quarter},        {"kite-shield", face_out},
        {"javelin", glm::mat4(1.0f)}, {"halberd", glm::mat4(1.0f)},
    };
    for (const auto& c : turns) {
        std::vector<models::PosedPart> parts;
        arsenal_model(arsenal_by_id(c.id), T, parts);
        ASSERT_EQ(parts.size(), 1u);
        expect_matrix_near(parts[0].model, T * c.turn, c.id);
    }
}

// A weapon missing from the shape table is a few boxes by its kind, then by its class.
TEST(HeldItem, ArsenalWeaponsWithoutAShapeAreBoxesByKindAndClass) {
    struct Box {
        glm::vec3 size, at, tint;
    };
    const auto boxes = [](game::ArsenalWeapon w, const glm::mat4& T = glm::mat4(1.0f)) {
        w.id = "not-in-the-table";
        std::vector<models::PosedPart> parts;
        arsenal_model(w, T, parts);
        std::vector<Box> out;
        for (const models::PosedPart& p : parts) {
            EXPECT_EQ(p.shape, 0u);
            EXPECT_EQ(p.packed_material, 0u);
            EXPECT_EQ(p.tint.a, 1.0f);
            out.push_back({{glm::length(glm::vec3(p.model[0])), glm::length(glm::vec3(p.model[1])),
                            glm::length(glm::vec3(p.model[2]))},
                           glm::vec3(p.model[3]),
                           glm::vec3(p.tint)});
        }
        return out;
    };
    const auto near = [](glm::vec3 a, glm::vec3 b) {
        return glm::all(glm::lessThan(glm::abs(a - b), glm::vec3(1e-5f)));
    };
    const glm::vec3 steel(0.62f, 0.64f, 0.66f), wood(0.3f, 0.18f, 0.09f), dark(0.2f, 0.2f, 0.22f);

    // Blades: grip g = max(0.16 L, 0.06) from the butt, the guard at its top, the blade to the tip.
    game::ArsenalWeapon sword = arsenal_by_id("arming-sword");
    sword.length = 1.0f, sword.fist = 0.1f;  // P = −0.1, U = 0.9, g = 0.16
    for (const char* cls : {"sword", "dagger", "curved", "rapier", "longsword", "greatsword"}) {
        sword.class_name = cls;
        const std::vector<Box> b = boxes(sword);
        ASSERT_EQ(b.size(), 3u) << cls;
        EXPECT_TRUE(near(b[0].size, {0.035f, 0.16f, 0.035f}) && near(b[0].at, {0, -0.02f, 0})) << cls;
        EXPECT_TRUE(near(b[0].tint, {0.25f, 0.14f, 0.08f})) << cls;
        EXPECT_TRUE(near(b[1].size, {0.18f, 0.03f, 0.04f}) && near(b[1].at, {0, 0.06f, 0})) << cls;
        const float width = std::string_view(cls) == "rapier" ? 0.025f : 0.06f;
        EXPECT_TRUE(near(b[2].size, {width, 0.84f, 0.02f}) && near(b[2].at, {0, 0.48f, 0})) << cls;
        EXPECT_TRUE(near(b[2].tint, steel)) << cls;
    }
    sword.length = 0.3f;  // the grip never shorter than 0.06
    EXPECT_NEAR(boxes(sword)[0].size.y, 0.06f, 1e-6f);
    sword.class_name = "Sword";  // classes compare exactly: a shaft and a head
    EXPECT_EQ(boxes(sword).size(), 2u);

    // Hafted weapons: a shaft below a head H = clamp(0.18 L, 0.08, 0.4) long.
    game::ArsenalWeapon pole = arsenal_by_id("halberd");
    pole.fist = 0.25f;
    const struct {
        float length;
        game::Weight weight;
        game::DamageType type;
        float H, shaft;
        glm::vec3 head, head_at, tint;
    } hafted[] = {
        {1.0f,
         game::Weight::Medium,
         game::DamageType::Slash,
         0.18f,
         0.04f,
         {0.198f, 0.18f, 0.02f},
         {-0.0792f, 0.66f, 0},
         steel},
        {0.3f,
         game::Weight::Light,
         game::DamageType::Pierce,
         0.08f,
         0.04f,
         {0.05f, 0.08f, 0.02f},
         {0, 0.185f, 0},
         steel},
        {4.0f,
         game::Weight::Heavy,
         game::DamageType::Blunt,
         0.4f,
         0.05f,
         {0.36f, 0.4f, 0.36f},
         {0, 2.8f, 0},
         dark},
    };
    for (const auto& c : hafted) {
        pole.length = c.length, pole.weight = c.weight, pole.damage_type = c.type;
        const std::vector<Box> b = boxes(pole);
        ASSERT_EQ(b.size(), 2u);
        const float P = -0.25f * c.length, U = 0.75f * c.length;
        EXPECT_TRUE(near(b[0].size, {c.shaft, c.length - c.H, c.shaft})) << c.length;
        EXPECT_TRUE(near(b[0].at, {0, (P + U - c.H) / 2.0f, 0}) && near(b[0].tint, wood)) << c.length;
        EXPECT_TRUE(near(b[1].size, c.head) && near(b[1].at, c.head_at) && near(b[1].tint, c.tint))
            << c.length;
    }

    // Bows, crossbows and shields by kind, in their turned frames.
    game::ArsenalWeapon bow = arsenal_by_id("shortbow");
    bow.length = 1.2f;
    std::vector<Box> b = boxes(bow);
    ASSERT_EQ(b.size(), 2u);
    EXPECT_TRUE(near(b[0].size, {0.04f, 1.2f, 0.03f}) && near(b[0].at, {0, 0, 0}) && near(b[0].tint, wood));
    EXPECT_TRUE(near(b[1].size, {0.006f, 1.152f, 0.006f}) && near(b[1].at, {0.12f, 0, 0}));  // z onto x
    game::ArsenalWeapon crossbow = arsenal_by_id("crossbow");
    crossbow.length = 0.6f;
    b = boxes(crossbow);
    ASSERT_EQ(b.size(), 2u);
    EXPECT_TRUE(near(b[0].size, {0.06f, 0.08f, 0.6f}) && near(b[0].at, {0, 0, 0}));
    EXPECT_TRUE(near(b[1].size, {0.42f, 0.04f, 0.04f}) && near(b[1].at, {-0.252f, 0.02f, 0}) &&
                near(b[1].tint, steel));
    game::ArsenalWeapon shield = arsenal_by_id("round-shield");
    shield.length = 0.8f;
    b = boxes(shield);
    ASSERT_EQ(b.size(), 2u);
    EXPECT_TRUE(near(b[0].size, {0.64f, 0.05f, 0.8f}) && near(b[0].at, {0, 0, 0.06f}));  // y onto z
    EXPECT_TRUE(near(b[0].tint, {0.55f, 0.16f, 0.12f}));
    EXPECT_TRUE(near(b[1].size, {0.2f, 0.03f, 0.2f}) && near(b[1].at, {0, 0, 0.1f}) && near(b[1].tint, dark));
}

// The lantern and the torch stay upright and keep only the hand's heading, the turn about y from
// -z onto the level part of the hand's forward axis, whatever the hand's pitch and roll; a hand
// pointing straight up gives no heading. The torch leans 0.32 towards that heading.
TEST(HeldItem, TheLanternAndTheTorchKeepOnlyTheHandsHeading) {
    struct Case {
        float yaw, pitch, roll;
        float heading;
    };
    const Case cases[] = {
        {0.0f, 0.0f, 0.0f, 0.0f},  {0.7f, 0.0f, 0.0f, 0.7f},  {-2.5f, 0.6f, 0.0f, -2.5f},
        {1.9f, -0.8f, 0.4f, 1.9f}, {3.0f, 0.3f, -1.1f, 3.0f},
    };
    const auto check = [](const glm::mat4& hand, float heading, const std::string& what) {
        const glm::vec3 side(std::cos(heading), 0.0f, -std::sin(heading));
        const glm::vec3 ahead(-std::sin(heading), 0.0f, -std::cos(heading));
        const Drawn lantern = draw(game::item::Lantern, hand);
        ASSERT_EQ(lantern.instances.size(), 1u) << what;
        const glm::mat4& l = lantern.instances[0].transform;
        const float size = glm::length(glm::vec3(l[1]));
        EXPECT_NEAR(glm::length(glm::vec3(l[0]) / size - side), 0.0f, 1e-5f) << what;
        EXPECT_NEAR(glm::length(glm::vec3(l[1]) / size - glm::vec3(0, 1, 0)), 0.0f, 1e-5f) << what;
        EXPECT_NEAR(glm::length(glm::vec3(l[0])), size, 1e-5f) << what;
        EXPECT_NEAR(glm::length(glm::vec3(l[2])), size, 1e-5f) << what;
        const Drawn torch = draw(game::item::Torch, hand);
        ASSERT_FALSE(torch.instances.empty()) << what;
        const glm::mat4& t = torch.instances[0].transform;
        const float scale = glm::length(glm::vec3(hand[1]));
        EXPECT_NEAR(glm::length(glm::vec3(t[0]) - scale * side), 0.0f, 1e-5f) << what;
        const glm::vec3 up = std::cos(0.32f) * glm::vec3(0, 1, 0) + std::sin(0.32f) * ahead;
        EXPECT_NEAR(glm::length(glm::vec3(t[1]) - scale * up), 0.0f, 1e-5f) << what;
    };
    for (const Case& c : cases) {
        const glm::mat4 hand = glm::scale(glm::translate(glm::mat4(1.0f), {3.0f, 70.0f, -2.0f}) *
                                              glm::rotate(glm::mat4(1.0f), c.yaw, glm::vec3(0, 1, 0)) *
                                              glm::rotate(glm::mat4(1.0f), c.pitch, glm::vec3(1, 0, 0)) *
                                              glm::rotate(glm::mat4(1.0f), c.roll, glm::vec3(0, 0, 1)),
                                          glm::vec3(0.62f));
        check(hand, c.heading, "yaw " + std::to_string(c.yaw) + " pitch " + std::to_string(c.pitch));
    }
    // Forward straight up: the level part has no length.
    const glm::mat4 up(glm::vec4(1, 0, 0, 0), glm::vec4(0, 0, 1, 0), glm::vec4(0, -1, 0, 0),
                       glm::vec4(1, 2, 3, 1));
    check(up, 0.0f, "straight up");
}

// The carried furnace is the placed furnace's drawing with its axes divided by the furnace
// figure's height (its chimney stands above its block), so that it is one unit high.
TEST(HeldItem, TheCarriedFurnaceIsScaledToUnitHeight) {
    float height = 0.0f;
    for (const models::Model& figure : models::animated_models())
        if (figure.id == "furnace-body") height = figure.height;
    ASSERT_GT(height, 1.0f);
    const glm::mat4 at =
        glm::rotate(glm::translate(glm::mat4(1.0f), {1.0f, 2.0f, 3.0f}), 0.4f, glm::vec3(0, 1, 0));
    glm::mat4 unit = at;
    for (int i = 0; i < 3; ++i)
        unit[i] /= height;
    std::vector<models::PosedPart> placed, carried;
    models::draw_furnace(unit, 0.0f, placed);
    draw_held_furnace(at, carried);
    ASSERT_EQ(placed.size(), carried.size());
    for (size_t i = 0; i < placed.size(); ++i) {
        EXPECT_EQ(carried[i].shape, placed[i].shape) << i;
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r)
                EXPECT_NEAR(carried[i].model[c][r], placed[i].model[c][r], 1e-5f)
                    << i << " [" << c << "][" << r << "]";
    }
}

// After a shot the string springs from the draw it was loosed at and has all but settled 0.6 s
// later; from 0.62 s the bow is drawn at rest.
TEST(HeldItem, AReleasedBowStringSwingsBackAndSettles) {
    game::Game g;
    game::set_pack_slot(g.items, g.player.mode, 0, game::item::Bow, 1);
    g.weapons.bow_drawing = 0;
    g.weapons.bow_release = 1;
    g.weapons.bow_release_draw = 0.8f;
    const glm::mat4 frame = glm::translate(glm::mat4(1.0f), {0.5f, 1.0f, -1.0f});
    const glm::mat4 bow(frame[1], -frame[2], -frame[0], frame[3]);
    struct Case {
        float time;
        float pull;  // the draw the bow is drawn at
        float tolerance;
    };
    for (const Case& c : {Case{0.0f, 0.8f, 1e-5f}, Case{0.6f, 1e-6f, 1e-3f}, Case{0.62f, 0.0f, 1e-6f}}) {
        g.weapons.bow_release_time = c.time;
        std::vector<models::PosedPart> drawn, want;
        held_item_pose(g.weapons, g.items, g.player, g.hands, frame, std::nullopt, drawn);
        models::draw_bow(bow, c.pull, std::nullopt, want);
        ASSERT_EQ(drawn.size(), want.size()) << c.time;
        for (size_t i = 0; i < want.size(); ++i)
            for (int k = 0; k < 4; ++k)
                for (int r = 0; r < 4; ++r)
                    EXPECT_NEAR(drawn[i].model[k][r], want[i].model[k][r], c.tolerance)
                        << c.time << ": part " << i << " [" << k << "][" << r << "]";
    }
}

TEST(ToolModel, ItemsMapToTheirModelsAndTurns) {
    const glm::mat4 hand = glm::translate(glm::mat4(1.0f), {1, 2, 3});
    const struct {
        uint16_t item;
        const char* model;
        glm::vec3 x_axis, y_axis;
    } rows[] = {
        {game::item::Hatchet, "hatchet", {1, 0, 0}, {0, 1, 0}},
        {game::item::Warhammer, "warhammer", {1, 0, 0}, {0, 1, 0}},
        {game::item::Spear, "spear", {1, 0, 0}, {0, 1, 0}},
        {game::item::Pickaxe, "pickaxe", {1, 0, 0}, {0, 1, 0}},
        {game::item::Shovel, "shovel", {-1, 0, 0}, {0, -1, 0}},
        {game::item::Bow, "bow", {0, 0, -1}, {0, 1, 0}},
        {game::item::IronPickaxe, "iron-pickaxe", {1, 0, 0}, {0, 1, 0}},
        {game::item::DiamondPickaxe, "diamond-pickaxe", {1, 0, 0}, {0, 1, 0}},
    };
    for (const auto& r : rows) {
        const auto p = tool_model(r.item, hand);
        ASSERT_TRUE(p) << r.model;
        const models::Model& m = models::animated_model(r.model);
        EXPECT_EQ(p->shape, models::model_mesh_shape(m, "mesh")) << r.model;
        EXPECT_EQ(p->packed_material, m.material) << r.model;
        EXPECT_EQ(p->tint, glm::vec4(1.0f));
        EXPECT_NEAR(glm::length(glm::vec3(p->model[0]) - r.x_axis), 0.0f, 1e-6f) << r.model;
        EXPECT_NEAR(glm::length(glm::vec3(p->model[1]) - r.y_axis), 0.0f, 1e-6f) << r.model;
        EXPECT_EQ(glm::vec3(p->model[3]), glm::vec3(1, 2, 3));
    }
    for (uint16_t item :
         {uint16_t(game::item::Fish), uint16_t(game::item::Stone), uint16_t(game::item::Sword)})
        EXPECT_FALSE(tool_model(item, hand)) << item;
    // The quarter turn keeps single precision's cosine of 90°.
    const glm::mat4 bow = tool_model(game::item::Bow, glm::mat4(1.0f))->model;
    EXPECT_EQ(bow[0], glm::vec4(-4.371139e-8f, 0.0f, -1.0f, 0.0f));
    // The sword in hand is the sword model, which the probe check finds.
    const Drawn sword = draw(game::item::Sword, hand);
    ASSERT_EQ(sword.parts.size(), 1u);
    EXPECT_TRUE(models::is_sword_instance(sword.parts[0]));
    EXPECT_TRUE(models::sword_mesh_report(sword.parts).has_value());
}

}  // namespace
}  // namespace mf::app
