#include "game/effects/water_drops.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "base/hash.h"
#include "base/num.h"
#include "game/records/tick_step.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

constexpr float kDropGravity = 9.81f;
constexpr uint32_t kSprayMaterial = 63;
constexpr size_t kDropsShed = 14;

constexpr std::array<glm::vec4, 4> kDropColours{{{0.105f, 0.38f, 0.46f, 1.0f},
                                                 {0.19f, 0.56f, 0.63f, 1.0f},
                                                 {0.39f, 0.71f, 0.74f, 1.0f},
                                                 {0.62f, 0.83f, 0.84f, 1.0f}}};

struct SpotPlace {
    float sideways;
    float limit;
    float along;
};

// Where a clinging drop sits at spot `spot` after sliding `t`, with wobble `w`.
SpotPlace spot_place(uint8_t spot, float t, float w) {
    switch (spot) {
        case 0:
            return {0.13f * t + 0.195f, 1.48f, -0.09f};
        case 1:
            return {0.21f * t + 0.252f, 1.16f, 0.03f * w - 0.055f};
        case 2:
            return {-0.14f * t + 0.318f, 0.98f, 0.07f * w - 0.105f};
        case 3:
            return {0.184f, 0.72f, -0.036f * w - 0.112f};
        default:
            return {0.146f, 0.37f, -0.086f * w - 0.109f};
    }
}

world::BlockPos drop_cell(glm::vec3 p) {
    return {base::floor_to<int32_t>(p.x), base::floor_to<int32_t>(p.y), base::floor_to<int32_t>(p.z)};
}

// A value in [0, 1) from 10 bits of a hash.
float drop_unit(uint64_t v, int shift) {
    return static_cast<float>((v >> shift) & 1023) / 1024.0f;
}

}  // namespace

void shed_water_drops(EffectsState& effects, glm::vec3 feet) {
    for (size_t i = 0; i < kDropsShed && effects.water_drops.size() < kMaxWaterDrops; ++i) {
        effects.drop_counter += 1;
        const uint64_t r = base::splitmix64(effects.drop_counter ^ 0x57A7E4D0ull);
        WaterDrop d;
        d.spot = static_cast<uint8_t>(i % 5);
        d.side = (i % 2 == 0 ? 1.0f : -1.0f) * (0.8f + 0.4f * drop_unit(r, 0));
        d.release = 0.2f + 0.5f * drop_unit(r, 10);
        d.top = spot_place(d.spot, 0.0f, 0.0f).limit;
        d.colour = (r >> 20) & 3;
        d.position = feet + glm::vec3(0.0f, d.top, 0.0f);
        d.life = 1.2f + 1.2f * drop_unit(r, 30);
        d.size = 0.035f + 0.02f * drop_unit(r, 40);
        d.spin = base::kTwoPi * drop_unit(r, 50);
        effects.water_drops.push_back(d);
    }
}

bool step_water_drop(glm::vec3 feet, float body_yaw, float walk_phase, float speed_factor, glm::vec3 velocity,
                     const world::World& world, WaterDrop& d) {
    d.age += kTick;
    if (d.age >= d.life) return false;
    if (d.state == 1) {
        d.slide += (1.65f * d.age + 0.13f) / 60.0f;
        const float w = std::sin(base::kTwoPi * walk_phase) * d.side * speed_factor;
        const SpotPlace s = spot_place(d.spot, d.slide, w);
        float h = std::min(s.limit - d.slide, d.top - d.slide);
        if (std::isnan(h)) h = s.limit - d.slide;
        const float x = d.side * s.sideways, z = s.along;
        const float c = std::cos(body_yaw), sn = std::sin(body_yaw);
        d.position = feet + glm::vec3(x * c - z * sn, h, x * sn + z * c);
        if (d.slide >= d.release) {
            d.state = 0;
            d.velocity = {0.44f * velocity.x, 0.44f * velocity.y - (kDropGravity * 0.24f * d.age + 0.18f),
                          0.44f * velocity.z};
        }
        return true;
    }
    d.velocity.y -= kDropGravity / 60.0f;
    const glm::vec3 next = d.position + d.velocity / 60.0f;
    const world::BlockPos cell = drop_cell(next);
    if (cell != drop_cell(d.position)) {
        const world::Block b = world::block_at(world, cell);
        if (world::is_solid(b)) return false;
        if (b == world::Block::Water && d.velocity.y < 0.0f) return false;
    }
    d.position = next;
    d.spin += 0.045f;
    return true;
}

void step_water_drops(EffectsState& effects, glm::vec3 feet, float body_yaw, float walk_phase,
                      glm::vec3 velocity, const world::World& world) {
    const float k = std::min(0.24f * std::hypot(velocity.x, velocity.z), 1.0f);
    std::erase_if(effects.water_drops, [&](WaterDrop& d) {
        return !step_water_drop(feet, body_yaw, walk_phase, k, velocity, world, d);
    });
}

void water_drop_instances(std::span<const WaterDrop> drops, std::vector<models::PosedPart>& parts) {
    for (const WaterDrop& d : drops) {
        const float g = d.state == 1 ? std::min(2.0f * d.age + 0.65f, 1.0f) : 1.0f;
        const float m = std::min(7.0f * (d.life - d.age), 1.0f) * d.size * g;
        const glm::quat turn = glm::angleAxis(d.spin, glm::vec3(0.0f, 1.0f, 0.0f)) *
                               glm::angleAxis(0.47f * d.spin, glm::vec3(0.0f, 0.0f, 1.0f));
        models::PosedPart p;
        p.model =
            glm::scale(glm::translate(glm::mat4(1.0f), d.position) * glm::mat4_cast(turn), glm::vec3(m));
        p.tint = kDropColours[d.colour & 3];
        p.packed_material = kSprayMaterial;
        p.shape = 0;
        parts.push_back(p);
    }
}

}  // namespace mf::game
