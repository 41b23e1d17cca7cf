#pragma once
// What the player looks at: one look ray against blocks, beasts, creatures and ground props,
// nearest first, written into the game's aim targets and label each tick. The bodies along the
// ray are the creatures', so the look runs in three steps: the blocks here (`begin_aim`), the
// bodies the creatures answer for (game/core/strike_services.h), the trunks, props and the label
// here again (`finish_aim`).
#include <array>
#include <cstdint>
#include <glm/vec3.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "game/core/core_fwd.h"
#include "game/core/player_pose.h"
#include "game/core/sight/aim.h"
#include "game/core/sight/view_ray.h"
#include "game/records/items/slot.h"
#include "world/core/pos.h"
#include "world/stream/world_fwd.h"

namespace mf::game {

struct LookBodies;

// The nearest block the look ray meets.
struct AimBlockHit {
    world::BlockPos cell;
    std::array<int32_t, 3> normal{};
    float distance = 0.0f;
};
// One look under way: the ray, the block it met and the distance that bounds what comes after.
struct AimPass {
    bool open = false;  // false: nothing is aimed this tick (dead, or in a paired finish)
    glm::vec3 eye{0.0f};
    glm::vec3 origin{0.0f};
    glm::vec3 direction{0.0f};
    std::optional<AimBlockHit> block;
    float best = 0.0f;
};
// The first step of the look: eases the near-wall factor `near_wall` (the avatar's) from the
// `eye`, clears the aim and, for a living player, meets the blocks along `ray`, the aim ray
// (`aim_ray`; `held` decides whether it stops at fluids).
AimPass begin_aim(AimRecord& aim, const Player& player, Slot held, glm::vec3 eye, const ViewRay& ray,
                  float& near_wall, const world::World& world);
// The last step: the tree trunks and the props up to the body's bound, then the label of the
// nearest thing (a prop, a tree, the body, else the block when the eye sees it).
void finish_aim(AimRecord& aim, const AimPass& pass, const BodyAim& body, const world::World& world);
// The whole look along the player's look ray `look`: the blocks, the bodies `bodies` answers for,
// then the trunks, props and the label; eases `near_wall` on the way.
void aim_along(AimRecord& aim, const Player& player, Slot held, const ViewRay& look, float& near_wall,
               LookBodies& bodies, const world::World& world);

// Whether the eye sees the point (a distance under 0.0005 needs no test).
bool visible_from(const world::World& world, glm::vec3 eye, glm::vec3 point);

}  // namespace mf::game
