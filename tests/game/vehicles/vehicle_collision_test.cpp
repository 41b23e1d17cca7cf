// A vehicle's body against blocks, the damage one impact does to the body and to each kind of
// part, and the lift a rotor or a pair of wings still gives.
#include "game/vehicles/vehicle_collision.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "base/num.h"
#include "game/destruction/destruction_state.h"
#include "game/records/catalogues/vehicle_catalogue.h"
#include "game/vehicles/vehicle_life.h"
#include "test_world.h"
#include "vehicle_entries.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

using testing::kAreaX;
using testing::kAreaY;
using testing::kAreaZ;

using testing::entry_of;

// A 4 × 2 body heading +x: its outline's ends lie 1.84 ahead and behind, its sides 0.9 out, and
// its lowest ring of test points 0.35 up with a clearance of 0.3.
TEST(VehicleCollision, TheOutlineIsSampledAtBothEndsAndAlongBothSides) {
    const VehicleEntry e = entry_of(R"({"id": "c", "size": [4, 2, 1.5]})");
    const glm::vec3 at{kAreaX + 0.5f, kAreaY + 1.0f, kAreaZ + 0.5f};
    struct Case {
        const char* what;
        glm::ivec3 block;
        bool hit;
    };
    const Case cases[] = {
        {"the middle of the nose", {kAreaX + 2, kAreaY + 1, kAreaZ}, true},
        {"the middle of the tail", {kAreaX - 2, kAreaY + 1, kAreaZ}, true},
        {"the right side", {kAreaX + 1, kAreaY + 1, kAreaZ + 1}, true},
        {"the left side", {kAreaX, kAreaY + 1, kAreaZ - 1}, true},
        {"inside the outline", {kAreaX + 1, kAreaY + 1, kAreaZ}, false},
        {"beyond the nose", {kAreaX + 3, kAreaY + 1, kAreaZ}, false},
        {"under the clearance", {kAreaX + 2, kAreaY, kAreaZ}, false},
    };
    for (const Case& c : cases) {
        world::World w = testing::make_test_world();
        world::put_block(w, {c.block.x, c.block.y, c.block.z}, world::Block::Stone, 0);
        EXPECT_EQ(vehicle_clearance_hit(w, e, at, base::kHalfPi, 0.3f).has_value(), c.hit) << c.what;
    }
}

// A 4 × 2 body heading −z with a post at each flank beside its middle: the middle points of both
// sides are in blocks, straight beside the centre. A step along the posts draws it away from
// neither, so it is blocked like any other step, forward or back.
TEST(VehicleCollision, ABodyHeldAtBothFlanksIsBlockedAlongThem) {
    const VehicleEntry e = entry_of(R"({"id": "c", "size": [4, 2, 1.5]})");
    world::World w = testing::make_test_world();
    for (const int32_t x : {kAreaX - 1, kAreaX + 1})
        testing::fill(w, x, x, kAreaY + 1, kAreaY + 3, kAreaZ, kAreaZ, world::Block::Stone);
    const glm::vec3 at{kAreaX + 0.5f, kAreaY + 1.0f, kAreaZ + 0.5f};
    for (const float dz : {-0.1f, 0.1f}) {
        Vehicle v = new_vehicle(0, e, at, 0.0f);
        std::vector<VehicleImpact> impacts;
        EXPECT_TRUE(move_vehicle_with_collision(v, w, e, 0.0f, dz, 0.3f, impacts)) << dz;
        EXPECT_EQ(v.position, at) << dz;
    }
}

// One part at the vehicle's origin struck there at speed 7.5 (k = 3.5, damage 0.25 before its
// kind's fragility) by a vehicle without armor.
struct Struck {
    Vehicle v;
    VehicleEvents events;
};
Struck strike(const VehicleEntry& e, Part part, glm::vec3 point = glm::vec3(0.0f),
              glm::vec3 normal = {1.0f, 0.0f, 0.0f}, float speed = 7.5f) {
    Struck s;
    s.v.yaw = base::kHalfPi;  // the vehicle frame is the world's
    s.v.health = e.stats.health;
    s.v.parts.list = {part};
    apply_impact_damage(s.v, e, {point, normal, speed}, s.events);
    return s;
}

TEST(VehicleDamage, EachKindOfPartTakesItsFragilityAndRaisesItsEvent) {
    const VehicleEntry e =
        entry_of(R"({"id": "c", "size": [4, 2, 1.5], "stats": {"armor": 0, "health": 1000}})");
    using K = VehiclePartKind;
    using E = PartEventKind;
    struct Case {
        K kind;
        float fragility;
        float from;              // health before the blow
        std::optional<E> event;  // raised by this blow
    };
    const Case cases[] = {
        {K::Body, 0.5f, 1.0f, std::nullopt},        {K::Body, 0.5f, 0.01f, std::nullopt},
        {K::Engine, 0.7f, 1.0f, std::nullopt},      {K::Engine, 0.7f, 0.5f, E::EngineDamaged},
        {K::Engine, 0.7f, 0.01f, E::EngineDead},    {K::FuelTank, 0.6f, 1.0f, std::nullopt},
        {K::FuelTank, 0.6f, 0.6f, E::TankLeak},     {K::FuelTank, 0.6f, 0.4f, std::nullopt},
        {K::Glass, 2.2f, 1.0f, std::nullopt},       {K::Glass, 2.2f, 0.5f, E::GlassBroken},
        {K::Light, 2.6f, 1.0f, std::nullopt},       {K::Light, 2.6f, 0.6f, E::LightBroken},
        {K::Door, 1.1f, 1.0f, std::nullopt},        {K::Door, 1.1f, 0.7f, E::BodyDent},
        {K::Door, 1.1f, 0.2f, E::DoorTornOff},      {K::Tyre, 0.8f, 1.0f, std::nullopt},
        {K::Tyre, 0.8f, 0.15f, E::TyreBurst},       {K::Track, 0.4f, 0.05f, std::nullopt},
        {K::Rotor, 1.6f, 1.0f, std::nullopt},       {K::Rotor, 1.6f, 0.3f, E::RotorBroken},
        {K::Propeller, 1.6f, 0.3f, E::RotorBroken}, {K::Wing, 0.9f, 1.0f, std::nullopt},
        {K::Wing, 0.9f, 0.2f, E::WingBroken},
    };
    for (const Case& c : cases) {
        const glm::vec3 local{0.0f, 0.0f, 0.0f};
        const Struck s = strike(e, Part{c.kind, 3, local, 0.4f, c.from});
        SCOPED_TRACE(::testing::Message() << int(c.kind) << " from " << c.from);
        EXPECT_NEAR(s.v.parts.list[0].health, std::max(c.from - 0.25f * c.fragility, 0.0f), 1e-6f);
        ASSERT_EQ(s.events.part_events.size(), c.event ? 1u : 0u);
        if (c.event) {
            EXPECT_EQ(s.events.part_events[0].kind, *c.event);
            EXPECT_EQ(s.events.part_events[0].index, 3);
            EXPECT_EQ(s.events.part_events[0].point, local);
        }
    }
    // The body loses 1.3 × (3.5/26)² of its full health.
    const Struck s = strike(e, Part{K::Body, 0, {}, 0.4f, 1.0f});
    EXPECT_NEAR(s.v.health, 1000.0f * (1.0f - 1.3f * (3.5f / 26.0f) * (3.5f / 26.0f)), 1e-3f);
    EXPECT_EQ(s.v.flash, 1.0f);
}

// A part 2 beyond the impact along its normal takes only 0.35 of the blow, unless it is the body;
// one 2 to the side, or 1.4 beyond, takes it all.
TEST(VehicleDamage, PartsBeyondTheBlowAreShieldedButNotTheBody) {
    const VehicleEntry e = entry_of(R"({"id": "c", "size": [4, 2, 1.5], "stats": {"armor": 0}})");
    using K = VehiclePartKind;
    struct Case {
        K kind;
        glm::vec3 local;
        float shield;
    };
    const Case cases[] = {
        {K::Engine, {2.0f, 0.0f, 0.0f}, 0.35f}, {K::Body, {2.0f, 0.0f, 0.0f}, 1.0f},
        {K::Engine, {0.0f, 0.0f, 2.0f}, 1.0f},  {K::Engine, {-2.0f, 0.0f, 0.0f}, 1.0f},
        {K::Engine, {1.4f, 0.0f, 0.0f}, 1.0f},
    };
    const float fragility = 0.7f, body_fragility = 0.5f;
    for (const Case& c : cases) {
        // radius 0.9: the falloff exp(−(d/2)²)
        const Struck s = strike(e, Part{c.kind, 0, c.local, 0.9f, 1.0f});
        const float d = glm::length(c.local);
        const float f = std::exp(-(d / 2.0f) * (d / 2.0f)) * c.shield;
        EXPECT_NEAR(s.v.parts.list[0].health,
                    1.0f - f * 0.25f * (c.kind == K::Body ? body_fragility : fragility), 1e-6f)
            << c.local.x << " " << c.local.z;
    }
}

TEST(VehicleDamage, TheMainRotorsHealthSetsTheLift) {
    const auto rotor = [](float h) {
        return std::vector<Part>{Part{VehiclePartKind::Rotor, 0, {}, 1.0f, h}};
    };
    for (const auto& [h, f] : {std::pair{1.0f, 1.0f}, {0.5f, 0.75f}, {0.05f, 0.525f}, {0.0f, 0.0f}})
        EXPECT_NEAR(airframe_lift(rotor(h)).first, f, 1e-6f) << h;
    // Wings at 0.5 and 0.25 give 0.8 and 0.7, the roll their difference.
    const std::vector<Part> both = {Part{VehiclePartKind::Rotor, 0, {}, 1.0f, 0.5f},
                                    Part{VehiclePartKind::Wing, 0, {}, 1.0f, 0.5f},
                                    Part{VehiclePartKind::Wing, 1, {}, 1.0f, 0.25f}};
    EXPECT_NEAR(airframe_lift(both).first, 0.75f * (0.8f + 0.7f) / 2.0f, 1e-6f);
    EXPECT_NEAR(airframe_lift(both).second, 0.25f, 1e-6f);
}

// A piece exactly at the centre goes straight up to the surface, measured from 0.0001.
TEST(VehicleDamage, RubbleAtTheCentreRisesToTheSurface) {
    std::vector<RubblePiece> pieces(1);
    pieces[0].position = {3.0f, 2.0f, 1.0f};
    pieces[0].half_size = 0.2f;
    EXPECT_EQ(push_rubble_from_sphere(pieces, {3.0f, 2.0f, 1.0f}, 1.0f, glm::vec3(0.0f)), 1u);
    EXPECT_NEAR(pieces[0].position.y, 2.0f + 1.2f - 0.0001f, 2e-6f);
    EXPECT_EQ(pieces[0].position.x, 3.0f);
    EXPECT_EQ(pieces[0].velocity, glm::vec3(0.0f));
}

}  // namespace
}  // namespace mf::game
