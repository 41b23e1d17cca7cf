#include "models/props/named_props.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "base/num.h"
#include "models/posing.h"
#include "models/props/rocket_hull.h"
#include "models/shapes.h"
#include "world/core/block.h"

namespace mf::models {
namespace {

TEST(NamedProps, ModelsDrawAtRestAndMissingOnesFallBackToABox) {
    const glm::mat4 m = glm::translate(glm::mat4(1.0f), {4, 10, -2});
    // The archive has a workbench: its shapes at rest at the placement.
    std::vector<PosedPart> bench;
    draw_workbench(m, bench);
    const Model* model = find_archive_model("workbench");
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(bench.size(), 1u);
    EXPECT_EQ(bench[0].shape, *bone_shape_id(*model, 0));
    EXPECT_EQ(bench[0].model, m);
    // No rowboat: one plank box 1.24 × 0.56 × 2.84 resting on the placement, no oars or deck parts.
    std::vector<PosedPart> boat;
    draw_rowboat_from(nullptr, nullptr, m, 0.3f, boat);
    ASSERT_EQ(boat.size(), 1u);
    EXPECT_EQ(boat[0].shape, 0);
    EXPECT_EQ(boat[0].packed_material, world::block_face_tile(world::Block::Planks, 1, 1));
    EXPECT_EQ(boat[0].model, glm::scale(glm::translate(m, {0, 0.28f, 0}), {1.24f, 0.56f, 2.84f}));
    // The archive's sky rocket: its one shape at rest at the placement.
    std::vector<PosedPart> rocket;
    const Model* rocket_model = find_archive_model("sky-rocket");
    ASSERT_NE(rocket_model, nullptr);
    draw_sky_rocket(m, 0.0f, 0.0f, rocket);
    ASSERT_EQ(rocket.size(), 1u);
    EXPECT_EQ(rocket[0].shape, *bone_shape_id(*rocket_model, 0));
    EXPECT_EQ(rocket[0].model, m);
    // No sky rocket: an iron box; the flame only above a burn of 0.05, flickering 0.7..1.0 of its height.
    rocket.clear();
    draw_sky_rocket_from(nullptr, m, 0.05f, 1.0f, rocket);
    ASSERT_EQ(rocket.size(), 1u);
    EXPECT_FLOAT_EQ(rocket[0].tint.r, 0.7f);
    for (float t : {0.0f, 0.3f, 1.7f, 9.1f}) {
        rocket.clear();
        draw_sky_rocket_from(nullptr, glm::mat4(1.0f), 0.5f, t, rocket);
        ASSERT_EQ(rocket.size(), 2u);
        const float h = rocket[1].model[1][1];
        EXPECT_GE(h, 0.7f * 1.1f - 1e-5f) << t;
        EXPECT_LE(h, 1.0f * 1.1f + 1e-5f) << t;
        EXPECT_EQ(rocket[1].packed_material, 26u);
    }
}

// The furnace is its body model with its door model at the hinge left of the mouth, the door
// swinging out about the vertical by 1.85 · smoothstep(opening); without the body model the
// "stone-furnace" model stands alone, and without either a Stone cube of edge 0.98.
TEST(NamedProps, TheFurnaceIsItsBodyAndItsHingedDoor) {
    const glm::mat4 m = glm::rotate(glm::translate(glm::mat4(1.0f), {4, 10, -2}), 0.6f, {0, 1, 0});
    const Model* body = find_archive_model("furnace-body");
    const Model* door = find_archive_model("furnace-door");
    ASSERT_TRUE(body && door);
    // Its chimney reaches the height the smoke leaves from.
    EXPECT_NEAR(body->height, 1.85f, 1e-6f);
    const struct {
        float opening, angle;
    } cases[] = {{-0.5f, 0.0f}, {0.0f, 0.0f}, {0.5f, 0.925f}, {0.25f, 1.85f * 0.15625f},
                 {1.0f, 1.85f}, {2.0f, 1.85f}};
    for (const auto& c : cases) {
        std::vector<PosedPart> parts;
        draw_furnace(m, c.opening, parts);
        ASSERT_EQ(parts.size(), 2u);
        EXPECT_EQ(parts[0].shape, *bone_shape_id(*body, 0));
        EXPECT_EQ(parts[0].model, m);
        EXPECT_EQ(parts[1].shape, *bone_shape_id(*door, 0));
        const glm::mat4 want =
            glm::rotate(glm::translate(m, {-0.28125f, 0.125f, -0.5125f}), c.angle, {0, 1, 0});
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                EXPECT_NEAR(parts[1].model[i][j], want[i][j], 1e-5f) << c.opening;
        EXPECT_EQ(furnace_door_frame(m, c.opening), parts[1].model);
    }
    // The body fills its block and the door covers the mouth from its hinge.
    const ShapeBox& b = shape_bounds().at(*bone_shape_id(*body, 0));
    EXPECT_NEAR(b.centre[1] - b.half[1], 0.0f, 1e-4f);
    EXPECT_NEAR(b.centre[1] + b.half[1], 1.85f, 1e-4f);
    EXPECT_NEAR(b.half[0], 0.52f, 1e-3f);
    const ShapeBox& d = shape_bounds().at(*bone_shape_id(*door, 0));
    EXPECT_NEAR(d.centre[0] + d.half[0], 0.5625f, 1e-4f);
    EXPECT_LT(d.centre[0] - d.half[0], 0.0f);

    std::vector<PosedPart> stone;
    draw_furnace_from(nullptr, door, body, m, 1.0f, stone);
    ASSERT_EQ(stone.size(), 1u) << "no door without the body";
    EXPECT_EQ(stone[0].model, m);
    std::vector<PosedPart> cube;
    draw_furnace_from(nullptr, door, nullptr, m, 0.0f, cube);
    ASSERT_EQ(cube.size(), 1u);
    EXPECT_EQ(cube[0].shape, 0);
    EXPECT_EQ(cube[0].tint, glm::vec4(1.0f));
    EXPECT_EQ(cube[0].packed_material, world::block_face_tile(world::Block::Stone, 1, 1));
    EXPECT_EQ(cube[0].model, glm::scale(glm::translate(m, {0, 0.49f, 0}), glm::vec3(0.98f)));
}

void expect_matrix_near(const glm::mat4& got, const glm::mat4& want, const std::string& what) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(got[i][j], want[i][j], 1e-5f) << what << " [" << i << "][" << j << "]";
}

// The deck parts sit where the boat's layout puts them: the rope coil astern, the lantern to
// starboard forward, the fish box amidships turned a quarter (its x axis onto -z).
TEST(NamedProps, RowboatDeckPartsHaveTheirPlaces) {
    const PartLayout layout = rowboat_layout();
    const auto& models = animated_models();
    const struct {
        const char* name;
        glm::vec3 at;
        bool turned;
    } rows[] = {{"rope-coil", {0.0f, 0.16244f, 1.21875f}, false},
                {"lantern", {0.25f, 0.46312f, -0.975f}, false},
                {"fish-crate", {0.0f, 0.13656f, -0.52813f}, true}};
    ASSERT_EQ(layout.parts.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        const LayoutPart& part = layout.parts[i];
        EXPECT_EQ(part.name, rows[i].name);
        EXPECT_EQ(part.scaled, 0);
        ASSERT_LT(part.model_index, models.size());
        glm::mat4 want = glm::translate(glm::mat4(1.0f), rows[i].at);
        if (rows[i].turned) {
            want[0] = {0, 0, -1, 0};
            want[2] = {1, 0, 0, 0};
        }
        expect_matrix_near(part.local, want, rows[i].name);
    }
    EXPECT_EQ(models[layout.parts[2].model_index].id, "shippart-fish-crate");
}

// Each oar hangs at its oarlock, turned by the stroke: a tilt of 1.12 on the drive, rising by
// 0.22 sin(2πp − π) on the recovery, a sweep of 0.4 cos(2πp) − 0.75; shipped oars lie along the boat.
TEST(NamedProps, RowboatOarsFollowTheStroke) {
    const Model* hull = find_archive_model("rowboat");
    const Model* oar = find_archive_model("rowboat-oar");
    ASSERT_TRUE(hull && oar);
    const glm::mat4 m = glm::rotate(glm::translate(glm::mat4(1.0f), {3, 62, -7}), 0.4f, {0, 1, 0});
    const auto& pv = oar->bones.at(0).pivot;
    const glm::mat4 to_pivot = glm::translate(glm::mat4(1.0f), {-pv[0], -pv[1], -pv[2]});
    const PartLayout no_deck;
    std::vector<PosedPart> hull_only;
    draw_model_at_rest(*hull, m, hull_only);
    const struct {
        float phase, tilt, sweep;
    } rows[] = {{0.0f, 1.12f, -0.35f}, {0.25f, 1.12f, -0.75f}, {0.5f, 1.12f, -1.15f}, {0.75f, 1.34f, -0.75f}};
    for (const auto& r : rows) {
        std::vector<PosedPart> got;
        draw_rowboat_from(hull, oar, m, r.phase, got, &no_deck);
        std::vector<PosedPart> want = hull_only;
        for (float s : {1.0f, -1.0f}) {
            const glm::mat4 turn =
                glm::rotate(glm::rotate(glm::mat4(1.0f), s * r.sweep, {0, 1, 0}), s * r.tilt, {0, 0, 1});
            draw_model_at_rest(*oar, glm::translate(m, {0.6f * s, 0.56f, -0.02f}) * turn * to_pivot, want);
        }
        ASSERT_EQ(got.size(), want.size()) << r.phase;
        for (size_t i = 0; i < got.size(); ++i)
            expect_matrix_near(got[i].model, want[i].model, "phase " + std::to_string(r.phase));
    }
    // Shipped: a turn of about -1.5 rad about x, leaning out by 0.12, at the lower, narrower locks.
    std::vector<PosedPart> got;
    draw_rowboat_from(hull, oar, m, -1.0f, got, &no_deck);
    std::vector<PosedPart> want = hull_only;
    for (float s : {1.0f, -1.0f}) {
        const glm::mat4 turn = glm::mat4_cast(glm::quat(0.73168886f, -0.6816388f, 0.0f, 0.0f)) *
                               glm::rotate(glm::mat4(1.0f), 0.12f * s, {0, 0, 1});
        draw_model_at_rest(*oar, glm::translate(m, {0.51f * s, 0.52f, -0.02f}) * turn * to_pivot, want);
    }
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i)
        expect_matrix_near(got[i].model, want[i].model, "shipped");
    // Without the oar model: the hull alone.
    got.clear();
    draw_rowboat_from(hull, nullptr, m, 0.3f, got, &no_deck);
    EXPECT_EQ(got.size(), hull_only.size());
}

// Without its model the sky rocket is an iron box 0.75 × 3 × 0.75 standing on the placement.
TEST(NamedProps, SkyRocketFallbackBox) {
    const glm::mat4 m = glm::translate(glm::mat4(1.0f), {4, 10, -2});
    std::vector<PosedPart> parts;
    draw_sky_rocket_from(nullptr, m, 0.0f, 0.0f, parts);
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].shape, 0);
    EXPECT_EQ(parts[0].packed_material, world::block_face_tile(world::Block::HangingIron, 1, 1));
    EXPECT_EQ(parts[0].tint, glm::vec4(0.7f, 0.7f, 0.72f, 1.0f));
    expect_matrix_near(parts[0].model, glm::scale(glm::translate(m, {0, 1.5f, 0}), {0.75f, 3.0f, 0.75f}),
                       "rocket box");
}

// The hull document's painted solids show in their paint at any distance; its unpainted ones are
// the plain hull, drawn only without the vessel model.
TEST(NamedProps, RocketVesselPaintedSolidsAreItsDetails) {
    const RocketHullDocument& doc = rocket_hull_document();
    size_t painted = 0;
    for (size_t i = 0; i < doc.solids.size(); ++i)
        painted += i < doc.paint.size() && doc.paint[i] != 0 && doc.paint[i] < 5;
    ASSERT_GT(painted, 0u);
    ASSERT_LT(painted, doc.solids.size());
    size_t details = 0;
    for (const VesselBox& b : rocket_vessel_boxes()) {
        details += b.detail != 0;
        if (b.detail == 0) {
            EXPECT_EQ(b.tint, glm::vec4(0.7f, 0.7f, 0.72f, 1.0f));
        } else {
            EXPECT_EQ(b.flag, 0);
            EXPECT_NE(b.tint, glm::vec4(0.7f, 0.7f, 0.72f, 1.0f));
        }
    }
    EXPECT_EQ(details, painted);
}

TEST(NamedProps, RiggingNamesAndPartLayouts) {
    for (const char* n : {"crowsnest", "shrouds", "masts", "spars", "stays", "sails"})
        EXPECT_TRUE(is_rigging_bone(n)) << n;
    for (const char* n : {"mast", "Sails", "sail", ""})
        EXPECT_FALSE(is_rigging_bone(n)) << n;

    // A layout over the archive: the workbench (1.04 m) as a small part and a stretched sail.
    const auto& models = animated_models();
    const size_t bench = size_t(find_archive_model("workbench") - models.data());
    PartLayout layout;
    layout.parts.push_back({0, glm::mat4(1.0f), "bench", bench, 0.0f});
    layout.parts.push_back({1, glm::mat4(1.0f), "sails", bench, 2.0f});
    layout.parts.push_back({0, glm::mat4(1.0f), "masts", bench, 0.0f});
    layout.hidden = {0, 0, 1};
    const auto count = [&](bool scaled, float s, bool small, bool rigging) {
        std::vector<PosedPart> out;
        draw_part_layout(layout, glm::mat4(1.0f), out, glm::vec4(1.0f), scaled, s, small, rigging);
        return out;
    };
    EXPECT_EQ(count(false, 1.0f, false, false).size(), 1u);  // only "masts" passes the size test
    EXPECT_EQ(count(false, 1.0f, true, false).size(), 2u);   // the sail needs include_scaled
    EXPECT_EQ(count(true, 1.0f, true, false).size(), 3u);
    EXPECT_EQ(count(true, 1.0f, true, true).size(), 1u);  // rigging and hidden parts skipped
    // A sail stretched to 0 collapses onto its pivot height.
    const auto flat = count(true, 0.0f, true, false);
    EXPECT_FLOAT_EQ(flat[1].model[3].y, 2.0f);
    EXPECT_FLOAT_EQ(flat[1].model[1].y, 0.0f);
}

}  // namespace
}  // namespace mf::models
