#pragma once
// Putting both hands on their targets without the arms sinking into the trunk: the elbow's bending
// plane is searched in 15° steps (remembered per side from frame to frame), and when the arms
// still cannot clear the trunk or reach, the torso leans by small steps.
#include <array>
#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <span>

#include "game/avatar/figure/pose_memory.h"
#include "models/animated.h"

namespace mf::game {

// One hand to place: the side (0 right, 1 left), the point the fist must reach and the direction
// the elbow should bend toward, in model space.
struct ArmReach {
    uint64_t side = 0;
    glm::vec3 target{0.0f};
    glm::vec3 pole{0.0f, -1.0f, 0.0f};
};

struct ArmFit {
    std::array<glm::vec3, 2> poles{};
    std::array<ElbowMemo, 2> memos{};
};

// What the three steps share: the torso's turn before any lean, the two requests (the first is
// placed first), the pose before fitting and the poles the fit chose.
struct ArmFitContext {
    glm::quat base_turn{1.0f, 0.0f, 0.0f, 0.0f};
    std::array<ArmReach, 2> requests{};
    models::Pose unfitted;
    std::array<glm::vec3, 2> poles{};
};

struct LeanState {
    float cost = 0.0f;
    glm::vec3 lean{0.0f};  // radians about x (forward), y (turn), z (sideways)
    models::Pose pose;
};

// The torso's lean turn: about y, then x, then z.
glm::quat lean_turn(const glm::vec3& lean);

// Leans the torso by `lean` over the base turn, then places each hand, keeping a side's remembered
// elbow plane while its depth grows by no more than 0.001 (or stays within 0.002).
ArmFit fit_arms(const ArmFitContext& ctx, models::Pose& pose, const glm::vec3& lean,
                const std::array<ElbowMemo, 2>& memos);
// How deep the arms and legs sink into the trunk beyond 0.002, plus ten times the larger miss of a
// hand from its target.
float arm_clearance_cost(const ArmFitContext& ctx, const models::Pose& pose);
// From `start`, steps the lean 0.03 along the best of `directions` (x within ±0.15, y within ±0.3,
// z within ±0.15, each lean paying 0.02 per radian) while the cost falls.
LeanState search_torso_lean(std::span<const glm::vec3> directions, const ArmFitContext& ctx, LeanState start);

// The fists layer's use: fits the two requests on `pose` with the lean and elbow planes `kept` from
// the previous call, and leans the torso further when the hands still miss or sink; `kept` takes
// what this fit chose.
void place_both_fists(models::Pose& pose, const std::array<ArmReach, 2>& requests, FistsMemory& kept);

}  // namespace mf::game
