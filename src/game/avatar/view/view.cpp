#include "game/avatar/view/view.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

#include "game/avatar/avatar.h"
#include "game/avatar/avatar_state.h"
#include "game/core/player.h"
#include "world/core/terrain_hash.h"

namespace mf::game {
namespace {

// The point a share of the way along start → via → end, by arc length.
glm::vec3 along_path(const FallShot& shot, float share) {
    const float a = glm::length(shot.via - shot.start);
    const float b = glm::length(shot.end - shot.via);
    const float total = a + b;
    if (!(total > 0.0f)) return shot.end;
    const float s = share * total;
    if (s <= a && a > 0.0f) return shot.start + (shot.via - shot.start) * (s / a);
    if (!(b > 0.0f)) return shot.end;
    return shot.via + (shot.end - shot.via) * ((s - a) / b);
}

}  // namespace

PlayerView player_view(const Player& player, const AvatarState& avatar, const world::World& world) {
    const bool quicksand = avatar.sunk_body.state != 2;
    if (avatar.fallen && avatar.fallen->shot && !quicksand && avatar.fallen->cause != FallCause::Quicksand) {
        const FallShot& shot = *avatar.fallen->shot;
        const float share =
            world::smooth01(std::min(1.0f, std::min(1.0f, avatar.fallen->time / kCollapseSeconds) / 0.56f));
        return {player.position + along_path(shot, share), player.position + shot.focus};
    }
    const auto [from, to] = hand_item_transform(player, world);
    return {from, to};
}

}  // namespace mf::game
