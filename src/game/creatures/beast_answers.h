#pragma once
// The creatures' answers to what the hands ask of the beasts within their own steps
// (game/core/reach/body_reach.h): the wild catch taken, the beasts standing where a block would go,
// and the partner of a paired finish, looked up by id at each call.
#include <cstdint>
#include <glm/vec3.hpp>
#include <optional>
#include <vector>

#include "game/core/reach/body_reach.h"
#include "world/stream/world_fwd.h"

namespace mf::game {

struct CreaturesState;

struct BeastAnswers final : BeastReach {
    CreaturesState& creatures;
    explicit BeastAnswers(CreaturesState& creatures) : creatures(creatures) {}
    std::optional<glm::vec3> take_wild(uint64_t id, float clock) override;
    std::vector<StandingBeast> standing_beasts() override;
    std::optional<float> partner_yaw(uint64_t id) override;
    void turn_partner(uint64_t id, float by) override;
    void partner_struck(uint64_t id, float side) override;
    void partner_dies(uint64_t id) override;
    void partner_ends(uint64_t id, float side) override;
    void step_beside(std::optional<uint64_t> partner, const world::World& world, float x, float z,
                     float height) override;
    void clear_finish_marks() override;
};

}  // namespace mf::game
