// The box model a vehicle is drawn as when its entry has no model: the boxes of each drive, the
// glass tint, the lamps, the darkening of a burning vehicle, and the pieces it threw off.
#include "game/vehicles/vehicles_draw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "base/num.h"
#include "game/records/catalogues/vehicle_catalogue.h"
#include "game/vehicles/vehicle_life.h"
#include "game/vehicles/vehicles_state.h"
#include "vehicle_entries.h"

namespace mf::game {
namespace {

using testing::entry_of;

// A vehicle at the origin heading +x: its frame is the world's, so a box's matrix holds its
// centre in the last column and its size on the diagonal.
Vehicle at_origin(const VehicleEntry& e) {
    return new_vehicle(0, e, glm::vec3(0.0f), base::kHalfPi);
}

glm::vec3 centre_of(const models::PosedPart& p) {
    return glm::vec3(p.model[3]);
}
glm::vec3 size_of(const models::PosedPart& p) {
    return {glm::length(glm::vec3(p.model[0])), glm::length(glm::vec3(p.model[1])),
            glm::length(glm::vec3(p.model[2]))};
}

// The boxes whose centre and size are these.
size_t boxes_at(const std::vector<models::PosedPart>& parts, glm::vec3 centre, glm::vec3 size) {
    return size_t(std::count_if(parts.begin(), parts.end(), [&](const models::PosedPart& p) {
        return glm::distance(centre_of(p), centre) < 1e-4f && glm::distance(size_of(p), size) < 1e-4f;
    }));
}

std::vector<models::PosedPart> drawn(const Vehicle& v, const VehicleEntry& e) {
    std::vector<models::PosedPart> parts;
    draw_vehicle(v, e, false, parts);
    return parts;
}

TEST(VehicleDraw, TheBoxModelOfEachDrive) {
    struct Case {
        const char* what;
        std::string json;
        glm::vec3 centre;
        glm::vec3 size;
    };
    // Sizes L × W × H; the wheel radius clamp(0.18·H, 0.2, 0.7).
    const Case cases[] = {
        // A bike's wheels are 0.12 thick; a car's clamp(0.14·W, 0.2, 0.45).
        {"a bike's front wheel",
         R"({"id": "a", "size": [2, 0.6, 1.2], "drive": "bike"})",
         {0.76f, 0.216f, 0.0f},
         {0.432f, 0.432f, 0.12f}},
        {"a car's front wheel",
         R"({"id": "a", "size": [4, 2, 1.5], "drive": "wheels"})",
         {1.32f, 0.27f, -0.84f},
         {0.54f, 0.54f, 0.28f}},
        // A balloon's four ropes from the basket's corners, 0.45 of its 0.6·min(side, 2) out.
        {"a balloon's rope",
         R"({"id": "a", "size": [3, 3, 10], "drive": "balloon", "medium": "air"})",
         {0.54f, 2.5f, 0.54f},
         {0.04f, 4.0f, 0.04f}},
        {"a balloon's other rope",
         R"({"id": "a", "size": [3, 3, 10], "drive": "balloon", "medium": "air"})",
         {-0.54f, 2.5f, -0.54f},
         {0.04f, 4.0f, 0.04f}},
        // An aeroplane's wheel struts stand 1 out to each side at 0.1·L.
        {"a plane's strut",
         R"({"id": "a", "size": [8, 10, 2.5], "drive": "wing", "medium": "air"})",
         {0.8f, 0.25f, -1.0f},
         {0.3f, 0.5f, 0.15f}},
        {"a plane's other strut",
         R"({"id": "a", "size": [8, 10, 2.5], "drive": "wing", "medium": "air"})",
         {0.8f, 0.25f, 1.0f},
         {0.3f, 0.5f, 0.15f}},
    };
    for (const Case& c : cases) {
        const VehicleEntry e = entry_of(c.json);
        EXPECT_EQ(boxes_at(drawn(at_origin(e), e), c.centre, c.size), 1u) << c.what;
    }
    // A balloon with its burner lit shows the flame.
    const VehicleEntry balloon = entry_of(cases[2].json);
    Vehicle lit = at_origin(balloon);
    lit.rotor_power = 1.0f;
    const auto flame = drawn(lit, balloon);
    const auto it = std::find_if(flame.begin(), flame.end(), [](const models::PosedPart& p) {
        return glm::distance(centre_of(p), glm::vec3(0.0f, 2.2f, 0.0f)) < 1e-4f;
    });
    ASSERT_NE(it, flame.end());
    EXPECT_EQ(it->tint, glm::vec4(3.0f, 1.4f, 0.3f, 1.0f));
    EXPECT_EQ(boxes_at(drawn(at_origin(balloon), balloon), {0.0f, 2.2f, 0.0f}, {0.3f, 0.9f, 0.3f}), 0u);
}

// A car with side doors has a glass cabin tinted (0.25, 0.35, 0.42) by its shade; a burning one
// darkens toward 0.52 over its 9 s.
TEST(VehicleDraw, TheCabinGlassAndTheDarkeningOfAFire) {
    const VehicleEntry car = entry_of(
        R"({"id": "a", "size": [4, 2, 1.6], "drive": "wheels",
            "doors": [{"pos": [0.3, 0.5, -1], "side": "left", "kind": "hinge"}]})");
    const auto glass_tint = [&](const Vehicle& v) {
        const auto parts = drawn(v, car);
        const auto it = std::find_if(parts.begin(), parts.end(),
                                     [](const models::PosedPart& p) { return p.packed_material == 14; });
        return it == parts.end() ? glm::vec4(-1.0f) : it->tint;
    };
    Vehicle v = at_origin(car);
    EXPECT_NEAR(glm::distance(glass_tint(v), glm::vec4(0.25f, 0.35f, 0.42f, 1.0f)), 0.0f, 1e-6f);
    for (const auto& [burnt, shade] :
         {std::pair{4.5f, 1.0f - 0.24f}, {9.0f, 1.0f - 0.48f}, {12.0f, 1.0f - 0.48f}}) {
        v.life = burnt;
        EXPECT_NEAR(
            glm::distance(glass_tint(v), glm::vec4(0.25f * shade, 0.35f * shade, 0.42f * shade, 1.0f)), 0.0f,
            1e-6f)
            << burnt;
    }
}

// With its lights on each healthy lamp glows in a small box 0.03 ahead of its place.
TEST(VehicleDraw, LampsGlowAheadOfTheirPlaces) {
    const VehicleEntry car = entry_of(R"({"id": "a", "size": [4, 2, 1.6], "drive": "wheels"})");
    Vehicle v = at_origin(car);
    v.lights = true;
    const auto parts = drawn(v, car);
    for (const glm::vec3 lamp : {glm::vec3(2.0f, 0.64f, -0.7f), glm::vec3(2.0f, 0.64f, 0.7f)})
        EXPECT_EQ(boxes_at(parts, lamp + glm::vec3(0.03f, 0.0f, 0.0f), {0.06f, 0.16f, 0.26f}), 1u);
}

// The pieces thrown off are drawn opaque in their own colour.
TEST(VehicleDraw, LoosePiecesKeepTheirColour) {
    VehiclesState s;
    push_loose_piece(s.pieces, {1.0f, 2.0f, 3.0f}, glm::vec3(0.0f), glm::vec3(0.2f), {0.1f, 0.2f, 0.3f});
    std::vector<models::PosedPart> parts;
    draw_vehicles(s, glm::vec3(0.0f), parts);
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].tint, glm::vec4(0.1f, 0.2f, 0.3f, 1.0f));
    EXPECT_NEAR(glm::distance(centre_of(parts[0]), glm::vec3(1.0f, 2.0f, 3.0f)), 0.0f, 1e-5f);
}

}  // namespace
}  // namespace mf::game
