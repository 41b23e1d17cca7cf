#include "game/creatures/beasts/hunt.h"

#include <cmath>
#include <glm/geometric.hpp>

#include "game/core/events.h"
#include "game/core/player.h"
#include "game/core/sight/body_box.h"
#include "game/creatures/beasts/hostile.h"
#include "game/creatures/creatures_state.h"
#include "game/records/text.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

struct KindRow {
    const char* growl;
    const char* attack;
    const char* bite;
    float head;
    float step_volume;
    float step_pitch;
    float knock_back;
    FallCause cause;
};

const KindRow& row_of(CreatureKind kind) {
    static constexpr KindRow rirarod{
        "rirarod_growl", "rirarod_attack", "rirarod_impact", 1.2696f, 0.4f, 0.74f, 2.7f, FallCause::Rirarod};
    static constexpr KindRow thornhound{"hound_growl", "hound_attack", "hound_bite", 0.7452f,
                                        0.23f,         1.22f,          1.75f,        FallCause::Thornhound};
    return kind == CreatureKind::Rirarod ? rirarod : thornhound;
}

// Whether the gait phase crossed a whole or a half step.
bool crossed_step(float before, float after) {
    const float a = before - std::floor(before);
    const float b = after - std::floor(after);
    if (b < a) return true;  // wrapped past 1.0
    return a < 0.5f && b >= 0.5f;
}

}  // namespace

glm::vec3 creature_head_pose(bool variant, float phase, glm::vec3 position, float yaw) {
    const BeastClip clip{phase};
    if (variant) return strike_point(CreatureKind::Thornhound, clip, position, yaw);
    const BeastPose pose = creature_body_pose(clip, CreatureKind::Rirarod);
    return position + glm::vec3(0.0f, row_of(CreatureKind::Rirarod).head + pose.rise, 0.0f);
}

BeastBite beast_bite(CreatureKind kind) {
    const KindRow& row = row_of(kind);
    return {row.bite, row.knock_back, row.cause};
}

void advance_hunting_beasts(CreaturesState& creatures, Events& events, const world::World& world,
                            const Player& player, float clock, CreatureTarget target, float body_height,
                            bool muted, const char* (*step_sound)(world::Block),
                            const std::function<void(HostileCreature&, float)>& bite) {
    for (HostileCreature& c : creatures.hostiles) {
        const glm::vec3 d = c.position - player.position;
        const float d2 = glm::dot(d, d);
        // A beast dying from a finishing move neither hunts nor bites, even if the finish was cut short.
        if (d2 > 900.0f || c.health == 0 || c.finish_mark == 1) continue;
        const KindRow& row = row_of(c.kind);
        const uint8_t engaged_before = c.engaged;
        const uint8_t clip_before = c.attack.state;
        const float phase_before = c.stride_phase;
        const glm::vec3 pos_before = c.position;
        const MotionResult step = update_creature_motion(c, world, target, body_height);
        const glm::vec3 head =
            creature_head_pose(c.kind != CreatureKind::Rirarod, c.attack.time, c.position, c.yaw);

        if (!engaged_before && c.engaged && clock >= c.next_growl) {
            c.next_growl = clock + 4.5f;
            if (!muted) push_sound_at(events, row.growl, head, 0.71f, 1.0f);
        }
        bool called = false;
        if (clip_before == 2 && c.attack.state == 0) {
            push_sound_at(events, row.attack, head, 0.77f, 1.0f);
            called = true;
        }
        const glm::vec3 moved = c.position - pos_before;
        const glm::vec3 to_player = c.position - player.position;
        if (!called && c.engaged && glm::dot(moved, moved) > 4.5e-5f &&
            glm::dot(to_player, to_player) <= 196.0f && crossed_step(phase_before, c.stride_phase)) {
            const float hw = creature_half_width(c.kind);
            const float h = creature_height(c.kind);
            if (stands_on_ground(hw, h, world, c.position)) {
                const world::Block under =
                    world::block_at(world, {static_cast<int32_t>(std::floor(c.position.x)),
                                            static_cast<int32_t>(std::floor(c.position.y - 0.1f)),
                                            static_cast<int32_t>(std::floor(c.position.z))});
                push_sound_at(events, step_sound(under), c.position,
                              row.step_volume * (c.engaged ? 1.0f : 0.7f), row.step_pitch);
            }
        }
        if (step.struck) bite(c, step.strength);
    }
}

}  // namespace mf::game
