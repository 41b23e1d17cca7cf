// A graviton field's shove on the bodies about it: only those from 0.2 m out to its radius, both
// ends included; a pull of 24 and a push of 30 a second, at the field's remaining strength; a lift
// of 6 that also raises a body 2.4 a second while there is headroom 2.2 m over its feet.
#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

#include "game/records/catalogues/energy_catalogue.h"
#include "game/weapons/energy/energy_shots.h"
#include "game/weapons/weapons_state.h"
#include "quiet_strikes.h"
#include "test_world.h"
#include "world/core/block.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

using testing::kAreaX;
using testing::kAreaY;
using testing::kAreaZ;

// Bodies at the given centres and feet, and the shove each was given.
struct FieldBodies final : QuietStrikes {
    std::vector<std::pair<glm::vec3, glm::vec3>> bodies;
    std::vector<std::optional<BodyShove>> shoves;
    void shove_bodies(const ShoveOf& shove) override {
        for (const auto& [centre, feet] : bodies)
            shoves.push_back(shove(centre, feet));
    }
};

EnergyField field_at(glm::vec3 centre, EnergyEffect effect, float age = 0.0f) {
    return {centre, 3.0f, {1, 1, 1}, age, 1.6f, static_cast<uint8_t>(effect)};
}

TEST(EnergyFields, OnlyTheBodiesFromAFifthOfAMetreToTheRadiusAreShoved) {
    world::World w = testing::make_test_world();
    WeaponsState weapons;
    weapons.energy_fields = {field_at(glm::vec3(0.0f), EnergyEffect::Pull)};
    struct Case {
        float distance;
        bool shoved;
    };
    for (const Case c : {Case{0.19f, false}, Case{0.2f, true}, Case{3.0f, true}, Case{3.01f, false}}) {
        SCOPED_TRACE(c.distance);
        FieldBodies bodies;
        bodies.bodies = {{glm::vec3(c.distance, 0.0f, 0.0f), glm::vec3(c.distance, -1.0f, 0.0f)}};
        act_energy_fields(weapons, w, bodies);
        ASSERT_EQ(bodies.shoves.size(), 1u);
        EXPECT_EQ(bodies.shoves[0].has_value(), c.shoved);
    }
}

TEST(EnergyFields, PullPushAndLiftByTheFieldsStrength) {
    world::World w = testing::make_test_world();
    struct Case {
        EnergyEffect effect;
        float age;     // of 1.6 s
        float toward;  // the change of velocity toward the centre
        float rise;
    };
    const Case cases[] = {
        {EnergyEffect::Pull, 0.0f, 24.0f / 60.0f, 0.0f},
        {EnergyEffect::Pull, 0.8f, 12.0f / 60.0f, 0.0f},
        {EnergyEffect::Push, 0.0f, -30.0f / 60.0f, 0.0f},
        {EnergyEffect::Lift, 0.0f, 6.0f / 60.0f, 2.4f / 60.0f},
        {EnergyEffect::Lift, 1.2f, 1.5f / 60.0f, 0.6f / 60.0f},
    };
    const glm::vec3 feet{kAreaX + 0.5f, kAreaY + 0.7f, kAreaZ + 0.5f};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.effect));
        SCOPED_TRACE(c.age);
        WeaponsState weapons;
        // The body's centre 1 m up and 2 m along x from the field's.
        const glm::vec3 centre = feet + glm::vec3(0.0f, 1.0f, 0.0f);
        weapons.energy_fields = {field_at(centre - glm::vec3(2.0f, 0.0f, 0.0f), c.effect, c.age)};
        FieldBodies bodies;
        bodies.bodies = {{centre, feet}};
        act_energy_fields(weapons, w, bodies);
        ASSERT_TRUE(bodies.shoves.at(0));
        const BodyShove s = *bodies.shoves[0];
        EXPECT_NEAR(-s.velocity.x, c.toward, 1e-5f);
        EXPECT_NEAR(s.velocity.y, 0.0f, 1e-5f);
        EXPECT_NEAR(s.rise, c.rise, 1e-6f);
    }
}

// The headroom is read 2.2 m over the feet: a block whose cell holds that point stops the rise, one
// the point lies just under (or over) does not.
TEST(EnergyFields, ALiftRaisesABodyOnlyWithHeadroomOverItsFeet) {
    const glm::vec3 feet{kAreaX + 0.5f, kAreaY + 0.7f, kAreaZ + 0.5f};  // 2.2 over: y 102.9
    struct Case {
        const char* what;
        int32_t block_y;
        bool rises;
    };
    const Case cases[] = {
        {"open sky", -1, true},
        {"a block round 2.2 m over the feet", kAreaY + 2, false},
        {"a block just above that", kAreaY + 3, true},
        {"a block just below it", kAreaY + 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        world::World w = testing::make_test_world();
        if (c.block_y >= 0) world::put_block(w, {kAreaX, c.block_y, kAreaZ}, world::Block::Stone, 0);
        WeaponsState weapons;
        const glm::vec3 centre = feet + glm::vec3(0.0f, 0.5f, 0.0f);
        weapons.energy_fields = {field_at(centre + glm::vec3(0.0f, 0.0f, 1.0f), EnergyEffect::Lift)};
        FieldBodies bodies;
        bodies.bodies = {{centre, feet}};
        act_energy_fields(weapons, w, bodies);
        ASSERT_TRUE(bodies.shoves.at(0));
        EXPECT_EQ(bodies.shoves[0]->rise > 0.0f, c.rises);
    }
}

}  // namespace
}  // namespace mf::game
