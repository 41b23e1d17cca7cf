#include "game/creatures/startle.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/vec2.hpp>
#include <limits>

#include "base/hash.h"
#include "base/num.h"
#include "game/creatures/creatures_state.h"
#include "game/creatures/living/creature.h"
#include "game/creatures/living/rig.h"
#include "game/creatures/species.h"
#include "world/core/block.h"
#include "world/stream/world.h"

namespace mf::game {

uint64_t startle_creatures(CreaturesState& creatures, float clock, glm::vec3 origin, float radius,
                           float loudness) {
    const glm::vec3 O = origin;
    const float L = loudness;
    uint64_t startled = 0;
    for (Creature& c : creatures.creatures) {
        if (c.health == 0 || !(glm::length(c.position - O) <= radius)) continue;
        const SpeciesRecord& sp = species_of(c.kind);
        if (sp.family == 5) {
            glm::vec2 away(c.position.x - O.x, c.position.z - O.z);
            away = glm::length(away) > 0.0f ? glm::normalize(away) : glm::vec2(1.0f, 0.0f);
            c.speed = std::max(c.speed, 8.0f);
            c.goal = {O.x + 95.0f * away.x, O.y, O.z + 95.0f * away.y};
            const uint8_t st = c.state;
            if (st == kIdle || st == kIdleVariant || st == kWalk || st == kHurt || st == kPerched ||
                st == kLanding) {
                c.yaw = std::atan2(away.x, -away.y);
                if (const auto takeoff = rig_of_kind(c.kind).takeoff) cross_fade(c, *takeoff);
                c.state = kTakeOff;
                c.state_time = 0.0f;
                c.stuck_time = 0.0f;
            }
            startled += 1;
        } else if (sp.family != 6 && (sp.temper == 1 || sp.temper == 2) && !c.engaged) {
            c.state = kFlee;
            c.state_time = clock + 3.0f + 4.0f * L;
            if (sp.temper == 2) c.speed = std::max(c.speed, 3.0f * L + 4.0f);
            startled += 1;
        }
    }
    return startled;
}

std::vector<glm::vec3> find_ground_ring_spots(const world::World& world, glm::vec3 centre, float max_radius,
                                              size_t max_count) {
    std::vector<glm::vec3> spots;
    const int32_t cx = base::floor_to<int32_t>(centre.x), cz = base::floor_to<int32_t>(centre.z);
    const int64_t y_limit = int64_t(base::floor_to<int32_t>(centre.y)) + 30;
    if (!(max_radius >= 3.0f) || max_count == 0) return spots;
    for (int32_t r = 3; float(r) <= max_radius; r += 3) {
        const int32_t k = std::max(8, 2 * r);
        for (int32_t s = 0; s < k; ++s) {
            const float a = base::kTwoPi * float(s) / float(k) + 0.7f * float(r);
            const int32_t x = cx + int32_t(float(r) * std::cos(a));
            const int32_t z = cz + int32_t(float(r) * std::sin(a));
            const int64_t g = world::world_height_at(world, x, z);
            for (int64_t y = std::min(g + 24, y_limit) - 2; y >= g - 1; --y) {
                const world::Block b = world::block_at(world, {x, int32_t(y), z});
                if (b == world::Block::Air) continue;
                if ((b == world::Block::Leaves || b == world::Block::GoldLeaves) &&
                    world::block_at(world, {x, int32_t(y + 1), z}) == world::Block::Air)
                    spots.push_back({float(x) + 0.5f, float(y + 1), float(z) + 0.5f});
                break;
            }
            if (spots.size() >= max_count) return spots;
        }
        if (r > std::numeric_limits<int32_t>::max() - 3) break;
    }
    return spots;
}

uint64_t raise_birds(CreaturesState& creatures, const world::World& world, glm::vec3 origin, float radius,
                     float loudness, uint64_t& serial, uint64_t world_seed, uint16_t minute_of_day) {
    const glm::vec3 O = origin;
    const size_t living =
        size_t(std::count_if(creatures.creatures.begin(), creatures.creatures.end(),
                             [](const Creature& c) { return c.health != 0 && c.raised_by_gunfire; }));
    const size_t room = living >= kRaisedBirdsMax ? 0 : kRaisedBirdsMax - living;
    const size_t wanted = std::min(room, size_t(std::trunc(std::min(loudness, 1.6f) * 10.0f + 4.0f)));
    if (wanted == 0) return 0;
    const std::vector<glm::vec3> spots =
        find_ground_ring_spots(world, O, std::min(0.45f * radius, 28.0f), wanted);
    const bool night = minute_of_day < 375 || minute_of_day >= 1185;
    for (size_t k = 0; k < spots.size(); ++k) {
        const glm::vec3 spot = spots[k];
        serial += 1;
        const uint64_t x = base::splitmix64((serial * 0x2545F4914F6CDD1Dull) ^ world_seed);
        const uint64_t seed = (x >> 2) | (uint64_t(1) << 62);
        const uint16_t kind = night ? 21 : seed % 7 < 3 ? 23 : seed % 7 < 5 ? 24 : 21;
        glm::vec2 away(spot.x - O.x, spot.z - O.z);
        away = glm::length(away) > 0.0f ? glm::normalize(away)
                                        : glm::vec2(std::cos(float(k)), std::sin(float(k)));
        Creature bird = new_creature(seed, kind, spot, std::atan2(away.x, -away.y));
        bird.raised_by_gunfire = 1;
        bird.speed = 10.0f;
        bird.goal = {O.x + 95.0f * away.x, O.y, O.z + 95.0f * away.y};
        if (const auto takeoff = rig_of_kind(kind).takeoff) cross_fade(bird, *takeoff);
        bird.state = kTakeOff;
        bird.state_time = 0.0f;
        bird.stuck_time = 0.0f;
        // The flock does not flap in step.
        bird.clip_time += 0.02f * float(k);
        creatures.creatures.push_back(std::move(bird));
    }
    return spots.size();
}

}  // namespace mf::game
