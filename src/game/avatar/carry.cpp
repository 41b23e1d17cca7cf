#include "game/avatar/carry.h"

#include <algorithm>
#include <cmath>

#include "base/num.h"
#include "game/avatar/avatar_state.h"

namespace mf::game {

GunCarry gun_carry(const AvatarState& avatar, Slot held, float gun_aim, float clock) {
    return {held, gun_aim, avatar.speed, avatar.gait_phase, avatar.gait_weight, clock};
}

float climb_eye_dip(float rise, uint8_t kind, float time) {
    const float duration = kind == 0 ? (rise > 1.5f ? 0.49f : 0.24f) : kind == 1 ? 0.72f : 0.86f;
    const float depth = rise > 1.5f ? 0.19f : 0.07f;
    return std::sin(std::min(time / duration, 1.0f) * base::kPi) * depth;
}

GunFooting gun_footing(const AvatarState& a) {
    const float climb_dip =
        a.climb ? climb_eye_dip(a.climb->end.y - a.climb->start.y, a.climb->kind, a.climb->time) : 0.0f;
    return {a.on_deck != 0, a.swim_weight, climb_dip};
}

}  // namespace mf::game
