#pragma once
// What a loud noise does to the creatures that hear it.
#include <cstddef>
#include <cstdint>
#include <glm/vec3.hpp>
#include <vector>

#include "world/stream/world_fwd.h"

namespace mf::game {

struct CreaturesState;

// A noise of loudness `loudness` at `origin` heard within `radius`: birds take off and flee;
// neutral and passive creatures that have not noticed the player run off for a while (from
// `clock`); hostile ones and swimmers take no notice. Answers how many it startled.
uint64_t startle_creatures(CreaturesState& creatures, float clock, glm::vec3 origin, float radius,
                           float loudness);

// Open leaf tops on rings of radius 3, 6, 9 … up to `max_radius` around `centre` (a ring of
// radius r has max(8, 2r) samples, turned by 0.7 r): for each sampled column the first block below
// 22 above its ground (and 28 above the centre) that is not air, kept when it is a leaf block with
// air above; the point on top of that cell. At most `max_count`, in the order found; none under a
// radius of 3.
std::vector<glm::vec3> find_ground_ring_spots(const world::World& world, glm::vec3 centre, float max_radius,
                                              size_t max_count);

// At most this many birds raised by gunfire live at once.
inline constexpr size_t kRaisedBirdsMax = 24;

// Gunfire of loudness `loudness` heard within `radius` of `origin` raises a flock from the leaf
// tops around it (within min(0.45 radius, 28)): trunc(min(loudness, 1.6) × 10 + 4) birds, fewer
// when raised birds already live or fewer spots are found. Each is seeded from the next `serial`
// and the world's seed: a Crow at night (before 6:15 or from 19:45), by day a Sparrow, a Robin or
// a Crow; it takes off away from the origin, flying at 10. Answers how many rose.
uint64_t raise_birds(CreaturesState& creatures, const world::World& world, glm::vec3 origin, float radius,
                     float loudness, uint64_t& serial, uint64_t world_seed, uint16_t minute_of_day);

}  // namespace mf::game
