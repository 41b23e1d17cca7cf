// The baked energy model table, its reading rules, and the energy weapons and gadgets drawn from
// it or from boxes.
#include "models/energy_models.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>
#include <map>
#include <set>

#include "base/num.h"
#include "models/held_energy_pose.h"
#include "models/held_gear.h"
#include "models/posed_part.h"
#include "models/shapes.h"

namespace mf::models {
namespace {

TEST(EnergyModels, TheEmbeddedTableHasOneModelARow) {
    const EnergyModelMap& map = load_energy_models();
    ASSERT_EQ(map.size(), 111u);
    std::set<uint16_t> shapes;
    std::map<uint32_t, int> materials;
    for (const auto& [id, row] : map) {
        EXPECT_EQ(id, row.id);
        shapes.insert(row.shape);
        materials[row.material] += 1;
        // Every row has a muzzle, within the held models' reach.
        ASSERT_TRUE(row.muzzle) << id;
        const auto [x, y, z] = *row.muzzle;
        EXPECT_TRUE(x >= -0.06f && x <= 0.04f && y >= -0.11f && y <= 0.23f && z >= -0.82f && z <= -0.07f)
            << id << ": " << x << ", " << y << ", " << z;
        // Rows of one material are sixteen neighbours in catalogue order.
        EXPECT_EQ(row.material, 411u + 2u * (row.shape / 16u)) << id;
    }
    EXPECT_EQ(shapes.size(), 111u);
    EXPECT_EQ(*shapes.rbegin(), 110);
    EXPECT_EQ(materials, (std::map<uint32_t, int>{
                             {411, 16}, {413, 16}, {415, 16}, {417, 16}, {419, 16}, {421, 16}, {423, 15}}));
    struct Known {
        const char* id;
        uint16_t shape;
        uint32_t material;
        std::array<float, 3> muzzle;
    };
    for (const Known& k : {Known{"ew-001-lumen-beam", 0, 411, {0.0f, 0.1763f, -0.2782f}},
                           Known{"ew-031-needle-rail", 30, 413, {0.0f, 0.1631f, -0.2827f}},
                           Known{"gadget-grapple", 100, 423, {0.0f, 0.1422f, -0.3212f}},
                           Known{"gadget-drone", 110, 423, {0.0f, 0.0565f, -0.18f}}}) {
        const BakedEnergyModel* b = baked_energy_model(k.id);
        ASSERT_TRUE(b) << k.id;
        EXPECT_EQ(b->shape, k.shape) << k.id;
        EXPECT_EQ(b->material, k.material) << k.id;
        EXPECT_EQ(b->muzzle, k.muzzle) << k.id;
    }
    EXPECT_EQ(baked_energy_model("ew-101-nothing"), nullptr);
}

// The hand's pose of an energy mesh: the span it is built to, the quarter turn that points its +x
// down the hand's -z, the scale to 0.9 m and the tenth it sits below the fist.
TEST(EnergyModels, TheHandTurnsScalesAndLowersTheMesh) {
    struct Case {
        const char* what;
        float units;
        bool gadget;
        float span;
    };
    const Case cases[] = {
        {"a pistol of 6 sixteenths", 6.0f, false, 0.375f},
        {"a heavy of 17 sixteenths", 17.0f, false, 1.0625f},
        {"a stub is never under 0.3 m", 3.0f, false, 0.3f},
        {"a gadget, whatever its length", 17.0f, true, 0.45f},
    };
    for (const Case& c : cases) {
        const float b = held_energy_span(c.units, c.gadget);
        EXPECT_FLOAT_EQ(b, c.span) << c.what;
        const glm::mat4 pose = held_energy_pose(b);
        const auto at = [&](glm::vec3 p) { return glm::vec3(pose * glm::vec4(p, 1.0f)); };
        const struct {
            glm::vec3 mesh, hand;
        } points[] = {
            {{0.0f, 0.0f, 0.0f}, {0.0f, -0.1f, 0.0f}},
            {{b, 0.0f, 0.0f}, {0.0f, -0.1f, -0.9f}},
            {{0.0f, b, 0.0f}, {0.0f, 0.8f, 0.0f}},
            {{0.0f, 0.0f, b}, {0.9f, -0.1f, 0.0f}},
        };
        for (const auto& p : points)
            EXPECT_LT(glm::length(at(p.mesh) - p.hand), 1e-6f)
                << c.what << " at " << p.mesh.x << " " << p.mesh.y << " " << p.mesh.z;
    }
    // The turn's cosine is the float value of cos(pi/2), not an exact 0.
    EXPECT_EQ(energy_quarter_turn()[0][0], std::cos(float(base::kHalfPi)));

    // A baked mesh is drawn through the pose; the box recipe is built as held.
    const glm::mat4 hand = glm::translate(glm::mat4(1.0f), glm::vec3(1.0f, 2.0f, 3.0f));
    EnergyLook look;
    look.units = 8.0f;
    look.baked_shape = 3;
    EXPECT_EQ(held_energy_frame(look, hand), hand * held_energy_pose(0.5f));
    std::vector<PosedPart> parts;
    held_energy_model(look, hand, parts);
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].model, hand * held_energy_pose(0.5f));
    look.gadget = EnergyGadget::Drone;
    EXPECT_EQ(held_energy_frame(look, hand), hand * held_energy_pose(0.45f));
    look.baked_shape.reset();
    EXPECT_EQ(held_energy_frame(look, hand), hand);
}

TEST(EnergyModels, ReadingRules) {
    struct Case {
        const char* what;
        const char* text;
        bool reads;
        bool muzzle;
    };
    const Case cases[] = {
        {"a muzzle", R"([{"id":"a","shape":3,"material":411,"muzzle":[0,0.1,-0.3]}])", true, true},
        {"a null muzzle", R"([{"id":"a","shape":3,"material":411,"muzzle":null}])", true, false},
        {"no muzzle", R"([{"id":"a","shape":3,"material":411}])", true, false},
        {"whitespace after", "[{\"id\":\"a\",\"shape\":3,\"material\":411}] \n\t", true, false},
        {"text after", R"([{"id":"a","shape":3,"material":411}] x)", false, false},
        {"no material", R"([{"id":"a","shape":3}])", false, false},
        {"a shape past 16 bits", R"([{"id":"a","shape":70000,"material":411}])", false, false},
        {"not a list", R"({"id":"a","shape":3,"material":411})", false, false},
    };
    for (const Case& c : cases) {
        const auto rows = read_energy_models(c.text);
        ASSERT_EQ(rows.has_value(), c.reads) << c.what;
        if (!rows) continue;
        ASSERT_EQ(rows->size(), 1u) << c.what;
        EXPECT_EQ((*rows)[0].muzzle.has_value(), c.muzzle) << c.what;
    }
    // A later row of the same key replaces the earlier one.
    const auto rows = read_energy_models(
        R"([{"id":"a","shape":1,"material":411},{"id":"b","shape":2,"material":413},{"id":"a","shape":5,"material":415}])");
    ASSERT_TRUE(rows);
    const EnergyModelMap map = energy_model_map(*rows);
    ASSERT_EQ(map.size(), 2u);
    EXPECT_EQ(map.at("a").shape, 5);
    EXPECT_EQ(map.at("a").material, 415u);
}

glm::vec3 centre_of(const PosedPart& p) {
    return glm::vec3(p.model[3]);
}

TEST(EnergyDrawing, OneBakedInstanceOrTheBoxesOfItsRecipe) {
    const glm::mat4 at = glm::translate(glm::mat4(1.0f), glm::vec3(1.0f, 2.0f, 3.0f));
    std::vector<PosedPart> parts;
    EnergyLook baked;
    baked.baked_shape = 7;
    baked.baked_material = 411;
    draw_energy_weapon(baked, at, parts);
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].shape, first_shape_ids().first_energy_shape + 7);
    EXPECT_EQ(parts[0].packed_material, 411u);
    EXPECT_EQ(parts[0].model, at);
    EXPECT_EQ(parts[0].tint, glm::vec4(1.0f));

    // Boxes: grip, body, barrel and glow strip, the family's parts, a stock on the long classes.
    struct Case {
        uint8_t family;
        bool stocked;
        size_t boxes;
    };
    const Case weapons[] = {{0, false, 9}, {0, true, 10}, {1, false, 7}, {2, true, 7},
                            {3, false, 8}, {4, true, 11}, {5, false, 6}, {6, false, 7},
                            {7, true, 8},  {8, false, 9}, {9, false, 9}};
    for (const Case& c : weapons) {
        EnergyLook look;
        look.family = c.family;
        look.stocked = c.stocked;
        look.units = 10.0f;
        look.rgb = {1.0f, 0.5f, 0.25f};
        parts.clear();
        draw_energy_weapon(look, glm::mat4(1.0f), parts);
        EXPECT_EQ(parts.size(), c.boxes) << int(c.family) << (c.stocked ? " stocked" : "");
        for (const PosedPart& p : parts) {
            EXPECT_EQ(p.shape, 0);
            EXPECT_TRUE(p.packed_material == 0 || p.packed_material == 41);
        }
    }
    const std::pair<EnergyGadget, size_t> gadgets[] = {
        {EnergyGadget::GrappleHook, 7},     {EnergyGadget::Teleporter, 3}, {EnergyGadget::TeleportPad, 2},
        {EnergyGadget::Jetpack, 5},         {EnergyGadget::Glider, 6},     {EnergyGadget::GravityBoots, 6},
        {EnergyGadget::ShieldGenerator, 4}, {EnergyGadget::Scanner, 6},    {EnergyGadget::MagnetGun, 5},
        {EnergyGadget::PortalGun, 5},       {EnergyGadget::Drone, 6}};
    for (const auto& [gadget, boxes] : gadgets) {
        EnergyLook look;
        look.gadget = gadget;
        parts.clear();
        draw_energy_weapon(look, glm::mat4(1.0f), parts);
        EXPECT_EQ(parts.size(), boxes) << int(gadget);
    }
}

TEST(EnergyDrawing, BoxWeaponsPlaceTheirPartsByLengthAndClass) {
    EnergyLook beam;
    beam.family = 0;
    beam.heavy = true;
    beam.units = 16.0f;  // a metre
    beam.rgb = {0.5f, 0.25f, 1.0f};
    std::vector<PosedPart> parts;
    draw_energy_weapon(beam, glm::mat4(1.0f), parts);
    ASSERT_EQ(parts.size(), 9u);
    const float h = 0.11f;
    // The body, its centre height and length; the emitter on the muzzle, glowing at 3 × the colour.
    EXPECT_NEAR(glm::length(centre_of(parts[1]) - glm::vec3(0.0f, 0.055f + h / 2.0f, 0.08f - 0.19f)), 0.0f,
                1e-6f);
    EXPECT_NEAR(parts[1].model[2][2], 0.62f, 1e-6f);
    const PosedPart& emitter = parts[8];
    EXPECT_NEAR(glm::length(centre_of(emitter) - energy_box_muzzle(beam)), 0.0f, 1e-6f);
    EXPECT_NEAR(glm::length(energy_box_muzzle(beam) - glm::vec3(0.0f, 0.055f + 0.6f * h, 0.08f - 0.88f)),
                0.0f, 1e-6f);
    EXPECT_EQ(emitter.packed_material, 41u);
    EXPECT_NEAR(glm::length(glm::vec3(emitter.tint) - glm::vec3(1.5f, 0.75f, 3.0f)), 0.0f, 1e-6f);
    // The rings sit above the body, 0.035 apart.
    EXPECT_NEAR(centre_of(parts[5]).z - centre_of(parts[4]).z, 0.035f, 1e-6f);
    EXPECT_NEAR(centre_of(parts[4]).y, 0.055f + 1.05f * h, 1e-6f);
}

}  // namespace
}  // namespace mf::models
