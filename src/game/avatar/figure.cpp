#include "game/avatar/figure.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

#include "game/avatar/arms_pose.h"
#include "game/avatar/avatar_state.h"
#include "game/avatar/weapon_poses.h"
#include "game/records/weapon_catalogue.h"
#include "models/finisher.h"
#include "models/posing.h"

namespace mf::game {

models::PlayerMotion player_motion_of(const AvatarState& a, float clock) {
    models::PlayerMotion m;
    m.speed = a.speed;
    m.gait_phase = a.gait_phase;
    m.clock = clock;
    m.eye_height = a.eye_height;
    m.air_weight = a.air_weight;
    m.vertical_speed = a.velocity.y;
    m.land_timer = a.land_timer;
    m.flying = a.flying != 0;
    m.swim_weight = a.swim_weight;
    return m;
}

models::PostureState posture_state_of(const AvatarState& a, float clock) {
    models::PostureState p;
    p.swim_weight = a.swim_weight;
    p.swim_phase = a.stroke_phase;
    p.swim_effort = a.swim_stroke;
    p.stroke_weight = a.crawl_blend;
    p.stroke_phase = a.crawl_phase;
    p.glide_weight = a.flight_weight;
    p.speed = a.speed;
    p.clock = clock;
    if (a.climb) {
        p.climb_kind = a.climb->kind;
        p.climb_from = a.climb->start.y;
        p.climb_to = a.climb->end.y;
        p.climb_time = a.climb->time;
    }
    return p;
}

std::optional<models::SwingState> figure_swing(int32_t item, uint8_t kind, float time, uint8_t chained,
                                               uint8_t prev_kind, float prev_time) {
    if (item < 0) return std::nullopt;
    models::SwingState swing;
    swing.item = static_cast<uint16_t>(item);
    swing.kind = std::min<uint8_t>(kind, 8);
    swing.elapsed = time;
    swing.chained = chained;
    swing.prev_kind = prev_kind < 8 ? prev_kind : 255;
    swing.prev_elapsed = prev_time;
    swing.tool = is_tool_or_weapon(static_cast<Slot>(item));
    return swing;
}

float finish_blend_weight(uint8_t sequence, float time) {
    static constexpr float kStart[6] = {1.85f, 1.32f, 1.45f, 1.5f, 1.4f, 1.65f};
    const float start = kStart[std::min<uint8_t>(sequence, 5)];
    const float end = models::finish_script(sequence).end;
    const auto s = [](float x) { return x * x * (3.0f - 2.0f * x); };
    const float rise = std::clamp(time / 0.12f, 0.0f, 1.0f);
    const float fall = end > start ? std::clamp((time - start) / (end - start), 0.0f, 1.0f) : 1.0f;
    return s(rise) * (1.0f - s(fall));
}

std::vector<glm::mat4> pose_figure(const AvatarState& avatar, float clock, const ArmsPoseInput& arms,
                                   const std::optional<FigureFinish>& finish,
                                   std::vector<models::PosedPart>& parts) {
    const models::PlayerRig& rig = models::player_rig();
    const models::PlayerMotion motion = player_motion_of(avatar, clock);
    models::Pose pose = models::player_locomotion_pose(motion);
    models::player_air_pose(motion, pose);
    models::posture_layers(posture_state_of(avatar, clock), pose);
    if (avatar.hang)
        hang_pose({avatar.hang->time, avatar.hang->shimmy, avatar.hang->shimmy_phase, avatar.hang->strain},
                  clock, pose);
    pose_arms(arms, pose, 1.0f);
    // A paired finish takes the whole body over 0.12 s and gives it back from its release on.
    if (finish) {
        const float w = finish_blend_weight(finish->sequence, finish->time);
        if (w > 0.001f) models::blend_poses(pose, models::finisher_pose(finish->sequence, finish->time), w);
    }
    const glm::mat4 root = glm::rotate(glm::translate(glm::mat4(1.0f), avatar.position), -avatar.body_yaw,
                                       glm::vec3(0.0f, 1.0f, 0.0f));
    const auto world = models::pose_world_matrices(*rig.model, pose, root);
    models::emit_model_instances(*rig.model, world, glm::vec4(1.0f), parts);
    return world;
}

}  // namespace mf::game
