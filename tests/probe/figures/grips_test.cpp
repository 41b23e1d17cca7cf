// The grip scene's measures: how far the held geometry is from the fist, the reach that counts
// as held, and which camera a swing phase is compared on.
#include "probe/figures/grips.h"

#include <gtest/gtest.h>

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <limits>
#include <vector>

#include "base/num.h"

namespace mf::probe {
namespace {

constexpr uint32_t kAvatar = 7;

models::PosedPart part_at(const glm::mat4& model, uint16_t shape, uint32_t material) {
    models::PosedPart p;
    p.model = model;
    p.shape = shape;
    p.packed_material = material;
    return p;
}

TEST(GripScene, ItemToFistIsTheNearestHeldGeometry) {
    // Shape 1: a rod 1 long across x and 0.2 thick, centred on its origin.
    const std::vector<models::ShapeBox> bounds = {{{0, 0, 0}, {0.5f, 0.5f, 0.5f}},
                                                  {{0, 0, 0}, {0.5f, 0.1f, 0.1f}}};
    const glm::vec3 fist(0.0f, 0.0f, 0.0f);
    const glm::mat4 far_rod = glm::translate(glm::mat4(1.0f), glm::vec3(0.8f, 0.0f, 0.0f));
    const glm::mat4 singular(0.0f);
    struct Case {
        const char* what;
        std::vector<models::PosedPart> parts;
        float distance;
    };
    const std::vector<Case> cases = {
        {"nothing held", {}, std::numeric_limits<float>::infinity()},
        {"the avatar's own parts never count",
         {part_at(glm::mat4(1.0f), 1, kAvatar)},
         std::numeric_limits<float>::infinity()},
        // Its origin is 0.8 away, its near end 0.3.
        {"a shape is measured to the nearest point of its box", {part_at(far_rod, 1, 3)}, 0.3f},
        {"a shape of id 0 is measured to its origin", {part_at(far_rod, 0, 3)}, 0.8f},
        // Turned a quarter about z the rod runs along y: its box no longer reaches toward the fist.
        {"the box turns with the part",
         {part_at(glm::rotate(far_rod, base::kHalfPi, glm::vec3(0, 0, 1)), 1, 3)},
         0.7f},
        {"the nearest of several", {part_at(far_rod, 0, 3), part_at(far_rod, 1, 4)}, 0.3f},
    };
    for (const Case& c : cases) {
        const float d = item_to_fist(c.parts, {}, fist, kAvatar, bounds);
        if (std::isinf(c.distance))
            EXPECT_EQ(d, c.distance) << c.what;
        else
            EXPECT_NEAR(d, c.distance, 1e-5f) << c.what;
    }

    // A part that cannot be inverted has no box distance: its origin still counts.
    glm::mat4 flat = singular;
    flat[3] = glm::vec4(0.0f, 0.2f, 0.0f, 1.0f);
    const std::vector<models::PosedPart> flat_part = {part_at(flat, 1, 3)};
    EXPECT_NEAR(item_to_fist(flat_part, {}, fist, kAvatar, bounds), 0.2f, 1e-6f);

    // A lit item in hand counts like a part, whatever its kind.
    world::ShapeInstance lantern;
    lantern.transform = glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, -0.12f, 0.0f));
    lantern.shape = 1;
    const std::vector<world::ShapeInstance> lit = {lantern};
    EXPECT_NEAR(item_to_fist({}, lit, fist, kAvatar, bounds), 0.02f, 1e-6f);
}

TEST(GripScene, HeldOnlyCloserThanAQuarterMetre) {
    EXPECT_TRUE(held_in_fist(0.2499f));
    EXPECT_FALSE(held_in_fist(0.25f));
    EXPECT_FALSE(held_in_fist(std::numeric_limits<float>::infinity()));
    EXPECT_FALSE(held_in_fist(std::nanf("")));
}

TEST(GripScene, SwingPhasesAreComparedOnTheirCamera) {
    struct Case {
        const char* name;
        std::optional<std::string> key;
    };
    const Case cases[] = {{"cut-wind-first", "first"},
                          {"cut-contact-front", "front"},
                          {"cut-follow-through-front", "front"},
                          {"cut-wind", std::nullopt},
                          {"cut-", std::nullopt}};
    for (const Case& c : cases)
        EXPECT_EQ(phase_camera_key(c.name), c.key) << c.name;
}

}  // namespace
}  // namespace mf::probe
