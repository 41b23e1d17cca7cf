#pragma once
// What a loud noise does to the creatures that hear it.
#include <cstdint>
#include <glm/vec3.hpp>

namespace mf::game {

struct CreaturesState;

// A noise of loudness `loudness` at `origin` heard within `radius`: birds take off and flee;
// neutral and passive creatures that have not noticed the player run off for a while (from
// `clock`); hostile ones and swimmers take no notice. Answers how many it startled.
uint64_t startle_creatures(CreaturesState& creatures, float clock, glm::vec3 origin, float radius,
                           float loudness);

}  // namespace mf::game
