// The baked energy model table, its reading rules, and the energy weapons and gadgets drawn from
// it or from boxes.
#include "models/held/energy_models.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>
#include <map>
#include <set>

#include "base/num.h"
#include "modelgen.h"
#include "models/held/held_energy_pose.h"
#include "models/held/held_gear.h"
#include "models/posed_part.h"
#include "models/shapes.h"
#include "rig.h"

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

// The plasma and cryo families tell apart in the hand: a plasma gun carries a core glowing in its
// own colour round the middle of its body, standing out past the body's sides; a cryo gun two
// frost tubes (0.75, 0.85, 0.95) down both sides. Two pistols alike but for their family.
TEST(EnergyModels, PlasmaCarriesAGlowingCoreAndCryoTwoFrostTubes) {
    const glm::vec3 rgb{1.0f, 0.3515f, 0.007f}, frost{0.75f, 0.85f, 0.95f};
    struct Seen {
        bool wide_glow = false;  // the weapon's colour farther out than the body's glow strip
        bool frost_left = false, frost_right = false;
    };
    const auto seen = [&](const char* family) {
        modelgen::EnergyRecord r;
        r.id = std::string("test-") + family;
        r.family = family;
        r.class_name = "pistol";
        r.rgb = {rgb.r, rgb.g, rgb.b};
        r.units = 6.0f;
        const modelgen::Mesh mesh = modelgen::energy_mesh(r);
        // Back into the hand's frame, metres, pointing along -z.
        const glm::mat4 held = held_energy_pose(held_energy_span(r.units, false));
        Seen s;
        for (const modelgen::Vert& v : mesh.v) {
            const glm::vec3 p(held * glm::vec4(v.p, 1.0f));
            if (glm::length(v.s - rgb) < 1e-5f && std::abs(p.x) > 0.021f) s.wide_glow = true;
            if (glm::length(v.s - frost) < 1e-5f) (p.x < 0.0f ? s.frost_left : s.frost_right) = true;
        }
        return s;
    };
    const Seen plasma = seen("plasma"), cryo = seen("cryo");
    EXPECT_TRUE(plasma.wide_glow);
    EXPECT_FALSE(plasma.frost_left || plasma.frost_right);
    EXPECT_TRUE(cryo.frost_left && cryo.frost_right);
    EXPECT_FALSE(cryo.wide_glow);
}

// Each gadget is baked in its own form, told apart by what it is: the hook at the muzzle of the
// grapple launcher, the round pad on its feet, the pack's nozzles under it, the glider's wing, two boots
// apart, the wide shield dish, the scanner's two green lenses, the red magnet, the portal gun's
// blue and orange emitters, the drone's eye where its muzzle is.
TEST(EnergyModels, EachGadgetHasItsOwnForm) {
    struct Form {
        glm::vec3 lo{1e9f}, hi{-1e9f};
        std::vector<std::pair<glm::vec3, glm::vec3>> points;  // (where, shade)
        bool has(glm::vec3 shade) const {
            return std::any_of(points.begin(), points.end(),
                               [&](const auto& p) { return glm::length(p.second - shade) < 1e-4f; });
        }
        glm::vec3 lowest_of(glm::vec3 shade) const {
            glm::vec3 at(1e9f);
            for (const auto& [p, s] : points)
                if (glm::length(s - shade) < 1e-4f && p.y < at.y) at = p;
            return at;
        }
    };
    const auto form = [](const char* id) {
        modelgen::EnergyRecord r;
        r.id = id;
        const modelgen::Mesh mesh = modelgen::energy_mesh(r);
        const glm::mat4 held = held_energy_pose(held_energy_span(0.0f, true));
        Form f;
        for (const modelgen::Vert& v : mesh.v) {
            const glm::vec3 p(held * glm::vec4(v.p, 1.0f));
            f.lo = glm::min(f.lo, p);
            f.hi = glm::max(f.hi, p);
            f.points.push_back({p, v.s});
        }
        return f;
    };
    const glm::vec3 steel{0.55f, 0.57f, 0.6f};
    const Form grapple = form("gadget-grapple");
    EXPECT_NEAR(grapple.lo.z, -0.3212f, 0.01f) << "the hook reaches the launcher's muzzle";
    const Form pad = form("gadget-teleport-pad");
    EXPECT_GE(pad.hi.x - pad.lo.x, 0.28f);
    EXPECT_LE(pad.lo.y, -0.03f) << "it stands on its feet";
    EXPECT_TRUE(pad.has({0.1f, 0.85f, 1.0f}));
    const Form jetpack = form("gadget-jetpack"), glider = form("gadget-glider");
    EXPECT_LT(jetpack.lowest_of({1.0f, 0.45f, 0.08f}).y, 0.0f) << "the nozzles under the pack";
    EXPECT_LT(jetpack.hi.x - jetpack.lo.x, 0.25f);
    EXPECT_GE(glider.hi.x - glider.lo.x, 0.5f) << "the wing";
    const Form boots = form("gadget-gravity-boots");
    EXPECT_TRUE(std::none_of(boots.points.begin(), boots.points.end(),
                             [](const auto& p) { return std::abs(p.first.x) < 0.015f; }))
        << "two boots apart";
    const Form shield = form("gadget-shield");
    EXPECT_GE(shield.hi.x - shield.lo.x, 0.16f);
    const Form scanner = form("gadget-scanner");
    const glm::vec3 green{0.25f, 1.0f, 0.35f};
    bool left = false, right = false;
    for (const auto& [p, s] : scanner.points)
        if (glm::length(s - green) < 1e-4f) (p.x < 0.0f ? left : right) = true;
    EXPECT_TRUE(left && right);
    EXPECT_TRUE(form("gadget-magnet").has({0.75f, 0.05f, 0.04f}));
    const Form portal = form("gadget-portal");
    EXPECT_TRUE(portal.has({0.1f, 0.4f, 1.0f}) && portal.has({1.0f, 0.35f, 0.05f}));
    EXPECT_TRUE(form("gadget-teleporter").has({0.55f, 0.15f, 1.0f}));
    const Form drone = form("gadget-drone");
    EXPECT_LT(glm::length(drone.lowest_of({0.3f, 0.95f, 1.0f}) - glm::vec3(0.0f, 0.0565f, -0.18f)), 0.02f);
    EXPECT_GE(drone.hi.x - drone.lo.x, 0.25f) << "the rotors spread wide";
    EXPECT_TRUE(std::none_of(grapple.points.begin(), grapple.points.end(), [&](const auto& p) {
        return glm::length(p.second - steel) < 1e-4f && p.first.z < grapple.lo.z - 1e-4f;
    }));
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

// One box of a recipe: size, centre, tint and material.
struct RecipeBox {
    glm::vec3 size, at, tint;
    uint32_t material;
};

void expect_boxes(const std::vector<PosedPart>& parts, const std::vector<RecipeBox>& want,
                  const std::string& what) {
    ASSERT_EQ(parts.size(), want.size()) << what;
    for (size_t i = 0; i < want.size(); ++i) {
        const PosedPart& p = parts[i];
        const glm::vec3 size{glm::length(glm::vec3(p.model[0])), glm::length(glm::vec3(p.model[1])),
                             glm::length(glm::vec3(p.model[2]))};
        SCOPED_TRACE(::testing::Message() << what << " box " << i);
        EXPECT_NEAR(glm::length(size - want[i].size), 0.0f, 1e-5f)
            << size.x << " " << size.y << " " << size.z;
        const glm::vec3 c = centre_of(p);
        EXPECT_NEAR(glm::length(c - want[i].at), 0.0f, 1e-5f) << c.x << " " << c.y << " " << c.z;
        EXPECT_NEAR(glm::length(glm::vec3(p.tint) - want[i].tint), 0.0f, 1e-5f);
        EXPECT_EQ(p.tint.w, 1.0f);
        EXPECT_EQ(p.packed_material, want[i].material);
        EXPECT_EQ(p.shape, 0);
    }
}

const glm::vec3 kGripBlack{0.025f, 0.027f, 0.03f}, kGunmetal{0.09f, 0.095f, 0.11f},
    kSteel{0.55f, 0.57f, 0.6f};

// Every gadget without a baked model, box by box as its recipe lists them.
TEST(EnergyDrawing, GadgetRecipesBoxByBox) {
    using G = EnergyGadget;
    const RecipeBox grip{{0.035f, 0.11f, 0.045f}, {0.0f, 0.0f, 0.02f}, kGripBlack, 0};
    const RecipeBox body{{0.07f, 0.07f, 0.22f}, {0.0f, 0.09f, -0.06f}, kGunmetal, 0};
    const glm::vec3 red{0.75f, 0.05f, 0.04f};
    const auto pack = [](glm::vec3 nozzle) {
        return std::vector<RecipeBox>{
            {{0.18f, 0.24f, 0.1f}, {0.0f, 0.12f, 0.05f}, kGunmetal, 0},
            {{0.06f, 0.2f, 0.06f}, {-0.06f, 0.08f, 0.12f}, kSteel, 0},
            {{0.05f, 0.03f, 0.05f}, {-0.06f, -0.03f, 0.12f}, nozzle, 41},
            {{0.06f, 0.2f, 0.06f}, {0.06f, 0.08f, 0.12f}, kSteel, 0},
            {{0.05f, 0.03f, 0.05f}, {0.06f, -0.03f, 0.12f}, nozzle, 41},
        };
    };
    std::vector<RecipeBox> glider = pack({2.0f, 1.2f, 0.3f});
    glider.push_back({{0.5f, 0.02f, 0.12f}, {0.0f, 0.24f, 0.05f}, {0.9f, 0.45f, 0.1f}, 0});
    std::vector<RecipeBox> boots;
    for (const float s : {-1.0f, 1.0f}) {
        boots.push_back({{0.08f, 0.14f, 0.1f}, {0.06f * s, 0.05f, 0.0f}, kGunmetal, 0});
        boots.push_back({{0.08f, 0.04f, 0.18f}, {0.06f * s, 0.0f, -0.04f}, kGripBlack, 0});
        boots.push_back({{0.07f, 0.01f, 0.16f}, {0.06f * s, -0.025f, -0.04f}, {0.5f, 1.25f, 2.5f}, 41});
    }
    std::vector<RecipeBox> scanner = {grip, body};
    for (const float x : {-0.03f, 0.03f}) {
        scanner.push_back({{0.045f, 0.045f, 0.1f}, {x, 0.09f, -0.14f}, kGripBlack, 0});
        scanner.push_back({{0.035f, 0.035f, 0.004f}, {x, 0.09f, -0.192f}, {0.5f, 2.0f, 0.7f}, 41});
    }
    std::vector<RecipeBox> drone = {{{0.12f, 0.05f, 0.12f}, {0.0f, 0.08f, -0.05f}, kSteel, 0}};
    for (const auto& [x, z] : {std::pair{-0.1f, -0.15f}, {0.1f, -0.15f}, {-0.1f, 0.05f}, {0.1f, 0.05f}})
        drone.push_back({{0.08f, 0.01f, 0.08f}, {x, 0.1f, z}, kGripBlack, 0});
    drone.push_back({{0.025f, 0.025f, 0.025f}, {0.0f, 0.06f, -0.115f}, {0.9f, 2.85f, 3.0f}, 41});
    const std::pair<G, std::vector<RecipeBox>> recipes[] = {
        {G::GrappleHook,
         {grip,
          body,
          {{0.03f, 0.03f, 0.05f}, {0.0f, 0.09f, -0.18f}, kSteel, 0},
          {{0.012f, 0.012f, 0.04f}, {0.03f, 0.09f, -0.21f}, kSteel, 0},
          {{0.012f, 0.012f, 0.04f}, {-0.015f, 0.11598f, -0.21f}, kSteel, 0},
          {{0.012f, 0.012f, 0.04f}, {-0.015f, 0.06402f, -0.21f}, kSteel, 0},
          {{0.02f, 0.06f, 0.06f}, {0.045f, 0.08f, -0.04f}, {0.4f, 0.3f, 0.15f}, 0}}},
        {G::Teleporter,
         {grip, body, {{0.06f, 0.06f, 0.02f}, {0.0f, 0.09f, -0.18f}, {1.65f, 0.45f, 3.0f}, 41}}},
        {G::TeleportPad,
         {{{0.3f, 0.04f, 0.3f}, {0.0f, 0.0f, -0.05f}, kGunmetal, 0},
          {{0.22f, 0.012f, 0.22f}, {0.0f, 0.025f, -0.05f}, {0.25f, 2.125f, 2.5f}, 41}}},
        {G::Jetpack, pack({2.0f, 0.9f, 0.16f})},
        {G::Glider, glider},
        {G::GravityBoots, boots},
        {G::ShieldGenerator,
         {grip,
          body,
          {{0.16f, 0.16f, 0.02f}, {0.0f, 0.09f, -0.16f}, kGunmetal, 0},
          {{0.12f, 0.12f, 0.01f}, {0.0f, 0.09f, -0.18f}, {0.5f, 1.3f, 2.0f}, 41}}},
        {G::Scanner, scanner},
        {G::MagnetGun,
         {grip,
          body,
          {{0.025f, 0.06f, 0.06f}, {-0.035f, 0.09f, -0.2f}, red, 0},
          {{0.025f, 0.06f, 0.06f}, {0.035f, 0.09f, -0.2f}, red, 0},
          {{0.095f, 0.06f, 0.025f}, {0.0f, 0.09f, -0.16f}, red, 0}}},
        {G::PortalGun,
         {grip,
          body,
          {{0.075f, 0.075f, 0.22f}, {0.0f, 0.09f, -0.06f}, {0.8f, 0.82f, 0.85f}, 0},
          {{0.04f, 0.04f, 0.04f}, {0.0f, 0.09f, -0.18f}, {0.3f, 1.2f, 3.0f}, 41},
          {{0.03f, 0.03f, 0.03f}, {0.0f, 0.09f, 0.06f}, {3.0f, 1.05f, 0.15f}, 41}}},
        {G::Drone, drone},
    };
    for (const auto& [gadget, want] : recipes) {
        EnergyLook look;
        look.gadget = gadget;
        std::vector<PosedPart> parts;
        draw_energy_weapon(look, glm::mat4(1.0f), parts);
        expect_boxes(parts, want, "gadget " + std::to_string(int(gadget)));
    }
}

// Energy weapons from boxes: the shared boxes, then each family's parts, then the stock, for a
// weapon of one metre (L = 1) of a light class (h = 0.075).
TEST(EnergyDrawing, WeaponFamiliesBoxByBox) {
    const float L = 1.0f, h = 0.075f, yb = 0.055f + h / 2.0f, ya = 0.055f + 0.6f * h, zm = 0.08f - 0.88f * L;
    const glm::vec3 rgb{1.0f, 0.5f, 0.25f};
    const glm::vec3 frost{0.75f, 0.85f, 0.95f}, copper{0.55f, 0.3f, 0.12f};
    std::vector<std::vector<RecipeBox>> family(10);
    for (int k = 0; k < 4; ++k)
        family[0].push_back({{0.06f, 0.012f, 0.012f},
                             {0.0f, 0.055f + 1.05f * h, 0.11f + 0.035f * float(k) - 0.5f * L},
                             1.6f * rgb,
                             41});
    family[0].push_back({{0.04f, 0.04f, 0.04f}, {0.0f, ya, zm}, 3.0f * rgb, 41});
    family[1] = {{{0.045f, 0.045f, 0.228f * L}, {0.0f, ya, 0.08f - 0.728f * L}, kGripBlack, 0},
                 {{0.02f, 0.03f, 0.06f}, {0.0f, 0.055f + 1.1f * h, 0.02f + 0.12f * L}, kGripBlack, 0},
                 {{0.03f, 0.03f, 0.03f}, {0.0f, ya, zm}, 3.0f * rgb, 41}};
    family[2] = {{glm::vec3(1.15f * h), {0.0f, yb, 0.13f - 0.5f * L}, 2.5f * rgb, 41},
                 {{0.06f, 0.06f, 0.03f}, {0.0f, ya, zm}, kGunmetal, 0}};
    family[3] = {
        {{0.012f, 0.035f, 0.38f * L}, {-0.022f, ya, 0.08f - 0.69f * L}, kSteel, 0},
        {{0.012f, 0.035f, 0.38f * L}, {0.022f, ya, 0.08f - 0.69f * L}, kSteel, 0},
        {{0.02f, 0.01f, 0.38f * L}, {0.0f, ya, 0.08f - 0.69f * L}, 2.5f * rgb, 41},
        {{0.025f, 0.025f, 0.31f * L}, {0.0f, 0.055f + 1.25f * h, 0.08f - 0.128f * L}, kGripBlack, 0}};
    for (int k = 0; k < 5; ++k)
        family[4].push_back(
            {{0.05f, 0.05f, 0.01f}, {0.0f, ya, 0.11f + 0.03f * float(k) - 0.88f * L}, copper, 0});
    family[4].push_back({{0.045f, 0.045f, 0.045f}, {0.0f, ya, 0.06f - 0.88f * L}, 3.0f * rgb, 41});
    family[5] = {{{0.09f, 0.09f, 0.025f}, {0.0f, ya, 0.13f - 0.88f * L}, 2.4f * rgb, 41},
                 {{0.05f, 0.05f, 0.04f}, {0.0f, ya, zm}, kGripBlack, 0}};
    family[6] = {{{0.1f, 0.1f, 0.012f}, {0.0f, ya, zm}, kSteel, 0},
                 {{0.03f, 0.03f, 0.03f}, {0.0f, ya, 0.07f - 0.88f * L}, 3.0f * rgb, 41},
                 {{0.02f, 0.8f * h, 0.05f}, {-0.035f, yb, 0.03f + 0.12f * L}, {0.3f, 1.4f, 0.2f}, 41}};
    family[7] = {{{0.03f, 0.03f, 0.434f * L}, {-0.04f, yb - 0.01f, 0.08f - 0.19f * L}, frost, 0},
                 {{0.03f, 0.03f, 0.434f * L}, {0.04f, yb - 0.01f, 0.08f - 0.19f * L}, frost, 0},
                 {{0.05f, 0.05f, 0.03f}, {0.0f, ya, zm}, 2.0f * rgb, 41}};
    const float gz = 0.1f - 0.88f * L;
    family[8] = {{{0.015f, 0.015f, 0.07f}, {0.045f, ya, gz}, kGripBlack, 0},
                 {{0.015f, 0.015f, 0.07f}, {-0.0225f, ya + 0.03897f, gz}, kGripBlack, 0},
                 {{0.015f, 0.015f, 0.07f}, {-0.0225f, ya - 0.03897f, gz}, kGripBlack, 0},
                 {glm::vec3(0.035f), {0.0f, ya, 0.06f - 0.88f * L}, {0.01f, 0.0f, 0.02f}, 41},
                 {{0.07f, 0.07f, 0.01f}, {0.0f, ya, 0.13f - 0.88f * L}, 2.0f * rgb, 41}};
    family[9] = {{{0.08f, 0.035f, 0.03f}, {0.0f, ya, zm}, kGunmetal, 0}};
    for (const float x : {-0.025f, 0.0f, 0.025f})
        family[9].push_back({glm::vec3(0.012f), {x, ya, 0.064f - 0.88f * L}, 3.0f * rgb, 41});
    family[9].push_back({{0.04f, 0.03f, 0.08f}, {0.0f, 0.015f + 0.6f * h, 0.16f - 0.88f * L}, kGripBlack, 0});
    for (uint8_t f = 0; f < 10; ++f) {
        for (const bool stocked : {false, true}) {
            std::vector<RecipeBox> want = {
                {{0.035f, 0.11f, 0.045f}, {0.0f, 0.0f, 0.02f}, kGripBlack, 0},
                {{0.055f, h, 0.62f * L}, {0.0f, yb, 0.08f - 0.19f * L}, kGunmetal, 0},
                {{0.03f, 0.03f, 0.38f * L}, {0.0f, ya, 0.08f - 0.69f * L}, kGunmetal, 0},
                {{0.012f, 0.45f * h, 0.186f * L}, {0.03f, yb, 0.08f - 0.159f * L}, 2.2f * rgb, 41},
            };
            want.insert(want.end(), family[f].begin(), family[f].end());
            if (stocked)
                want.push_back(
                    {{0.04f, 0.9f * h, 0.18f}, {0.0f, yb - 0.01f, 0.17f + 0.12f * L}, kGripBlack, 0});
            EnergyLook look;
            look.family = f;
            look.stocked = stocked;
            look.units = 16.0f;
            look.rgb = rgb;
            std::vector<PosedPart> parts;
            draw_energy_weapon(look, glm::mat4(1.0f), parts);
            expect_boxes(parts, want, "family " + std::to_string(f) + (stocked ? " stocked" : ""));
        }
    }
    // The second tier's body is steel.
    EnergyLook tier2;
    tier2.tier = 2;
    tier2.units = 16.0f;
    std::vector<PosedPart> parts;
    draw_energy_weapon(tier2, glm::mat4(1.0f), parts);
    ASSERT_GT(parts.size(), 1u);
    EXPECT_NEAR(glm::length(glm::vec3(parts[1].tint) - kSteel), 0.0f, 1e-6f);
}

}  // namespace
}  // namespace mf::models
