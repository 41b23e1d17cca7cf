#pragma once
// The hands' blows as plain records: the melee swing under way (the hands keep it and run its
// clock), one blow of a weapon or of the bare fists as what it strikes takes it, and what a melee
// strike did, as the creatures answer it.
#include <cstdint>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <optional>

#include "game/records/items/slot.h"

namespace mf::game {

// The melee swing under way; `item` is -1 while none is. `time` is the swing clock (it runs at
// the weapon's speed), `hold` the hit-stop left, `hit` whether the strike has been resolved. A
// swing chained from another keeps that one's kind and clock for the blend of the pose.
struct MeleeSwing {
    int32_t item = -1;
    uint8_t kind = 0;
    float time = 0.0f;
    float yaw = 0.0f;  // the view's yaw at the start: the strike's facing
    float hold = 0.0f;
    uint8_t hit = 0;
    uint8_t chained = 0;
    uint8_t prev_kind = 255;  // 255: not chained
    float prev_time = 0.0f;
};

// One strike of a melee swing: the weapon and the swing kind, the facing (the swing's yaw), the
// strike's damage, reach, weight and sound, and the weapon's terms the struck bodies read.
struct MeleeBlow {
    Slot item = kEmptyHand;
    uint8_t kind = 0;
    float yaw = 0.0f;
    uint16_t damage = 0;
    float reach = 0.0f;
    float arc = 0.0f;  // the cosine of the arc's half-angle
    bool heavy = false;
    float volume = 0.0f;
    float pitch = 1.0f;
    float stagger = 0.24f;
    bool sweeping = false;  // a death fall follows the swing's side...
    float sweep = 0.0f;     // ...this one (−1 or +1)
    bool crushing = false;  // a warhammer or an overhead swing: the killing blow sounds duller
};

// A killing blow on a beast that opens a paired finish instead of the death: the partner, the
// finish kind (0 Rirarod, 1 Thornhound), the point struck, the player's yaw to it and the beast's,
// its health before the blow (it lives on with it), the horizontal distance and its body radius.
struct FinishChance {
    uint64_t beast_id = 0;
    uint8_t kind = 0;
    glm::vec3 aim{0.0f};
    float yaw = 0.0f;
    float beast_yaw = 0.0f;
    uint16_t health = 0;
    float distance = 0.0f;
    float radius = 0.0f;
};

// What a melee strike in front of the player did: whether it hit anything, and the finish its
// first killing blow on a beast opens.
struct MeleeStrike {
    bool hit = false;
    std::optional<FinishChance> finish;
};

// One strike of a bare-fist punch: from `origin` along the horizontal unit `facing` as far as
// `reach`, within the arc cosine `arc`; `side` is the fist's (+1 right, −1 left).
struct FistBlow {
    glm::vec3 origin{0.0f};
    glm::vec2 facing{0.0f, -1.0f};
    uint16_t damage = 0;
    bool heavy = false;
    float reach = 0.0f;
    float arc = 0.0f;
    float knockback = 0.0f;
    float side = 1.0f;
};

}  // namespace mf::game
