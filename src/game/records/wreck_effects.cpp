#include "game/records/wreck_effects.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "base/hash.h"
#include "game/records/tick_step.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

constexpr float kChunkGravity = 16.0f;  // blocks a second²
constexpr float kChunkDrag = 0.995f;    // a tick

// A draw in −1..1 from the record's counter.
float draw(WreckEffects& e) {
    const uint64_t v = base::splitmix64(++e.counter);
    return static_cast<float>(v >> 40) / static_cast<float>(1u << 23) - 1.0f;
}

template <class T>
void keep_newest(std::vector<T>& list, size_t most) {
    if (list.size() > most) list.erase(list.begin(), list.end() - static_cast<std::ptrdiff_t>(most));
}

}  // namespace

float wreck_cull_radius(float far_view_distance) {
    return std::max(320.0f + far_view_distance, 1500.0f);
}

void add_wreck_burst(WreckEffects& e, const WreckBurst& b) {
    const float r = std::clamp(b.radius, 0.5f, 40.0f);
    for (uint32_t i = 0; i < b.chunks; ++i) {
        WreckChunk c;
        c.position = b.centre + 0.4f * r * glm::vec3(draw(e), 0.5f * draw(e) + 0.5f, draw(e));
        c.size = glm::vec3(0.12f * r) *
                 glm::vec3(1.0f + 0.5f * draw(e), 0.6f + 0.3f * draw(e), 1.0f + 0.5f * draw(e));
        c.tint = b.tint * (0.85f + 0.15f * draw(e));
        c.velocity = glm::vec3(6.0f * draw(e), 7.0f + 4.0f * draw(e), 6.0f * draw(e));
        c.spin = glm::vec3(3.0f * draw(e), 3.0f * draw(e), 3.0f * draw(e));
        e.chunks.push_back(c);
    }
    for (uint32_t i = 0; i < b.fire; ++i)
        e.puffs.push_back({b.centre + 0.5f * r * glm::vec3(draw(e), 0.3f * draw(e), draw(e)),
                           std::max(0.35f * r * (1.0f + 0.3f * draw(e)), 0.3f),
                           -0.05f * static_cast<float>(i), 0});
    for (uint32_t i = 0; i < b.smoke; ++i) {
        const float start =
            b.smoke > 1 ? 2.0f * static_cast<float>(i) / static_cast<float>(b.smoke - 1) : 0.0f;
        e.puffs.push_back({b.centre + 0.3f * r * glm::vec3(draw(e), 0.5f, draw(e)),
                           std::max(0.5f * r * (1.0f + 0.3f * draw(e)), 0.4f), -start, 1});
    }
    keep_newest(e.chunks, kMaxWreckChunks);
    keep_newest(e.puffs, kMaxWreckPuffs);
}

void advance_wreck_effects(WreckEffects& e, const world::World& world) {
    for (WreckChunk& c : e.chunks) {
        c.age += kTick;
        if (c.resting) continue;
        c.velocity.y -= kChunkGravity * kTick;
        c.velocity *= kChunkDrag;
        const glm::vec3 next = c.position + c.velocity * kTick;
        if (world::solid_at_point(world, next.x, next.y, next.z)) {
            c.velocity *= -0.25f;
            if (glm::length(c.velocity) < 1.5f) c.resting = 1;
            continue;
        }
        c.position = next;
        const float theta = glm::length(c.spin) * kTick;
        if (theta > 0.0f) {
            const glm::quat q(c.rotation[3], c.rotation[0], c.rotation[1], c.rotation[2]);
            const glm::quat turned = glm::normalize(glm::angleAxis(theta, glm::normalize(c.spin)) * q);
            c.rotation = {turned.x, turned.y, turned.z, turned.w};
        }
    }
    for (WreckPuff& p : e.puffs) {
        p.age += kTick;
        if (p.age > 0.0f) p.position.y += (p.smoke ? 0.25f * p.scale + 1.0f : 2.5f) * kTick;
    }
    std::erase_if(e.chunks, [](const WreckChunk& c) { return c.age >= kWreckChunkLife; });
    std::erase_if(e.puffs,
                  [](const WreckPuff& p) { return p.age >= (p.smoke ? kWreckSmokeLife : kWreckFireLife); });
}

}  // namespace mf::game
