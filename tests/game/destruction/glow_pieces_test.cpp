// The drawn form of the glowing pieces the energy weapons and the gadgets build.
#include <gtest/gtest.h>

#include <glm/mat4x4.hpp>
#include <vector>

#include "game/destruction/effect_boxes.h"

namespace mf::game {
namespace {

models::PosedPart piece(uint32_t material, float alpha) {
    models::PosedPart p;
    p.model = glm::mat4(2.0f);
    p.tint = {1.0f, 0.5f, 0.25f, alpha};
    p.packed_material = material;
    return p;
}

// A lamp marker is a piece of the glow material whose tint alpha rounds to a lamp kind, 6 to 11;
// drawn, it becomes a light-giving instance of that kind and leaves the parts. Every other glowing
// piece shines whole; a piece of another material is a plain box.
TEST(GlowPieces, LampKindsBecomeLightsAndTheRestShinesOrStaysPlain) {
    struct Case {
        const char* what;
        uint32_t material;
        float alpha;
        bool lamp;
        uint32_t drawn;  // the part's surface when it is no lamp
    };
    const Case cases[] = {
        {"a glowing box", kLampGlowMaterial, 1.0f, false, world::kShineSurface},
        {"below the first lamp kind", kLampGlowMaterial, 5.0f, false, world::kShineSurface},
        {"rounding up to the first", kLampGlowMaterial, 5.5f, true, 0},
        {"the first lamp kind", kLampGlowMaterial, 6.0f, true, 0},
        {"the last lamp kind", kLampGlowMaterial, 11.0f, true, 0},
        {"rounding down to the last", kLampGlowMaterial, 11.4f, true, 0},
        {"beyond the last", kLampGlowMaterial, 12.0f, false, world::kShineSurface},
        {"a lamp kind on a plain piece", kPlainSurface, 8.0f, false, kPlainSurface},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const models::PosedPart p = piece(c.material, c.alpha);
        EXPECT_EQ(is_lamp_marker(p), c.lamp);
        std::vector<models::PosedPart> parts;
        std::vector<world::ShapeInstance> instances;
        draw_glow_pieces({p}, parts, instances);
        ASSERT_EQ(instances.size(), c.lamp ? 1u : 0u);
        ASSERT_EQ(parts.size(), c.lamp ? 0u : 1u);
        if (c.lamp) {
            EXPECT_EQ(instances[0].kind, kLampGlowMaterial);
            EXPECT_EQ(instances[0].shape, 0u);
            EXPECT_EQ(instances[0].params, p.tint);
            EXPECT_EQ(instances[0].transform, p.model);
        } else {
            EXPECT_EQ(parts[0].packed_material, c.drawn);
            EXPECT_EQ(parts[0].tint, p.tint);
        }
    }
}

}  // namespace
}  // namespace mf::game
