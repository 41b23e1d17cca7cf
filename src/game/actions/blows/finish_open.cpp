#include "game/actions/blows/finish_open.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

#include "game/core/camera/finish_curves.h"
#include "game/core/sight/world_probes.h"
#include "game/records/catalogues/weapon_catalogue.h"
#include "game/records/items/slot.h"
#include "models/avatar/finisher.h"

namespace mf::game {

float finish_blade_reach(uint16_t weapon) {
    if (weapon == item::Hatchet || weapon == item::Warhammer) return 0.42f;
    if (weapon == item::Sword) return 0.62f;
    if (weapon == item::Spear) return 0.95f;
    if (const ArsenalWeapon* w = arsenal_weapon(static_cast<Slot>(weapon)))
        return std::clamp((1.0f - w->fist) * w->length * 0.65f, 0.2f, 1.2f);
    return 0.25f;
}

Finish open_paired_finish(uint64_t creature_id, uint8_t kind, uint32_t counter, uint16_t weapon,
                          glm::vec3 aim_point, float yaw, float creature_yaw, uint16_t creature_health,
                          float distance, float radius, std::optional<Species> beast) {
    Sequence seq;
    if (kind == 0)
        seq = static_cast<Sequence>(counter % 3);
    else if (!beast)
        seq = counter % 2 == 0 ? Sequence::Sidestep : Sequence::Leap;
    else
        seq = static_cast<Sequence>(3 + counter % 3);
    const models::FinishScript& script = models::finish_script(static_cast<uint8_t>(seq));
    const glm::vec3 a =
        models::avatar_anchor_point(static_cast<uint8_t>(seq), script.kill, finish_blade_reach(weapon));
    Finish f;
    f.creature_id = creature_id;
    f.kind = kind == 1 ? CreatureKind::Thornhound : CreatureKind::Rirarod;
    f.sequence = seq;
    f.weapon = static_cast<SavedSlot>(weapon);
    f.center = aim_point;
    f.yaw = yaw;
    f.creature_yaw = creature_yaw;
    f.creature_health = creature_health;
    f.time = 0.0f;
    f.burst = false;
    f.side = counter % 2 == 0 ? 1.0f : -1.0f;
    f.aim = -std::atan2(a.x, -a.z);
    const float keep =
        std::max(std::max(radius, 0.3f) * script.margin / 0.3f + std::hypot(a.x, a.z), radius + 0.42f);
    f.lunge = std::clamp(distance - keep, -0.8f, 1.9f);
    f.beast = beast;
    return f;
}

float finish_room_score(const world::World& world, const Finish& finish, glm::vec3 eye) {
    // The finish camera's line of sight from the eye at five moments of the script, each adding
    // the share of it that is clear.
    const glm::vec3 feet = eye - glm::vec3(0.0f, 1.26f, 0.0f);
    const float length = finish_length(finish);
    float score = 0.0f;
    for (int k = 0; k <= 4; ++k) {
        Finish at = finish;
        at.time = length * static_cast<float>(k) / 4.0f;
        const glm::vec3 d = finish_camera(at, feet).eye - eye;
        const float l = glm::length(d);
        if (!(l > 1e-4f)) {
            score += 1.0f;
            continue;
        }
        const BlockRayHit hit = cast_block_ray(world, eye, d / l, l);
        score += hit.hit ? std::clamp(hit.distance / l, 0.0f, 1.0f) : 1.0f;
    }
    return score;
}

Finish choose_finish_side(const world::World& world, const Finish& opened, glm::vec3 eye) {
    Finish mirrored = opened;
    mirrored.side = -opened.side;
    return finish_room_score(world, mirrored, eye) > finish_room_score(world, opened, eye) + 0.64f ? mirrored
                                                                                                   : opened;
}

}  // namespace mf::game
