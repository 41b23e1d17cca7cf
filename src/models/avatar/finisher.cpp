#include "models/avatar/finisher.h"

#include <algorithm>
#include <cmath>
#include <glm/mat4x4.hpp>

#include "base/num.h"
#include "base/panic.h"
#include "models/posing.h"

namespace mf::models {
namespace {

const std::array<FinishScript, 6>& finish_scripts() {
    static const std::array<FinishScript, 6> table = {{
        {{{"attack_combo", 0.0f, 2.1f, 1.0f}},
         {{0.33f, 0}, {0.79f, 0}, {1.3f, 2}},
         0.33f,
         1.3f,
         2.15f,
         0.0f,
         1.24f,
         0.35f,
         0.33f},
        {{{"attack", 0.0f, 0.42f, 1.0f},
          {"thrust", 0.12f, 0.44f, 1.0f},
          {"thrust", 0.44f, 0.47f, 0.1f},
          {"thrust", 0.47f, 0.7f, 1.0f}},
         {{0.38f, 0}, {0.64f, 1}, {1.04f, 2}},
         0.38f,
         0.64f,
         1.62f,
         0.12f,
         0.58f,
         0.4f,
         0.38f},
        {{{"attack_combo", 0.0f, 0.46f, 1.0f}, {"attack_combo", 0.96f, 2.1f, 1.0f}},
         {{0.33f, 1}, {0.8f, 2}},
         0.33f,
         0.8f,
         1.75f,
         0.0f,
         0.74f,
         0.35f,
         0.33f},
        {{{"attack_combo", 0.46f, 2.1f, 1.0f}},
         {{0.33f, 0}, {0.84f, 2}},
         0.33f,
         0.84f,
         1.8f,
         0.0f,
         0.78f,
         0.35f,
         0.33f},
        {{{"attack_combo", 0.46f, 0.8f, 1.0f}, {"lunge", 0.0f, 1.05f, 1.0f}},
         {{0.33f, 0}, {0.74f, 1}, {0.96f, 2}},
         0.33f,
         0.74f,
         1.7f,
         0.12f,
         0.68f,
         0.35f,
         0.33f},
        {{{"attack_combo", 0.0f, 0.5f, 1.0f}, {"plunge", 0.0f, 1.3f, 1.0f}},
         {{0.33f, 2}, {1.12f, 3}},
         0.33f,
         1.12f,
         1.95f,
         0.0f,
         1.06f,
         0.35f,
         0.33f},
    }};
    return table;
}

constexpr std::array<float, 6> kFinisherRelease = {1.85f, 1.32f, 1.45f, 1.5f, 1.4f, 1.65f};

}  // namespace

const FinishScript& finish_script(uint8_t sequence) {
    if (sequence >= finish_scripts().size()) panic("finish sequence " + std::to_string(sequence));
    return finish_scripts()[sequence];
}

FinishSample finisher_segment_at(uint8_t sequence, float t) {
    const FinishScript& s = finish_script(sequence);
    if (s.segments.empty()) panic("internal error: entered unreachable code: a script has segments");
    size_t i = 0;
    float begin = 0.0f;
    for (; i + 1 < s.segments.size(); ++i) {
        const FinishSegment& g = s.segments[i];
        const float end = begin + (g.end - g.start) / g.speed;
        if (end > t) break;
        begin = end;
    }
    FinishSample out;
    out.segment = s.segments[i];
    const float x = t - begin;
    out.clip_time = std::min(out.segment.start + std::max(x, 0.0f) * out.segment.speed, out.segment.end);
    if (i > 0 && x < 0.08f) {
        out.previous = s.segments[i - 1];
        out.weight = base::smooth01(x / 0.08f);
    }
    return out;
}

Pose finisher_pose(uint8_t sequence, float t) {
    const Model& ranger = *player_rig().model;
    const FinishSample s = finisher_segment_at(sequence, t);
    Pose now = sample_clip(ranger, clip_named(ranger, s.segment.clip), s.clip_time);
    if (!s.previous) return now;
    Pose before = sample_clip(ranger, clip_named(ranger, s.previous->clip), s.previous->end);
    blend_poses(before, now, s.weight);
    return before;
}

float finisher_release(uint8_t sequence) {
    if (sequence >= kFinisherRelease.size()) panic("finish sequence " + std::to_string(sequence));
    return kFinisherRelease[sequence];
}

float finisher_arm_envelope(uint8_t sequence, float t) {
    const float r = finisher_release(sequence);
    const float e = finish_script(sequence).end;
    return base::smooth01(t / 0.12f) * (1.0f - base::smooth01((t - r) / (e - r)));
}

glm::vec3 avatar_anchor_point(uint8_t sequence, float t, float r) {
    const PlayerRig& rig = player_rig();
    const auto world = pose_world_matrices(*rig.model, finisher_pose(sequence, t), glm::mat4(1.0f));
    return glm::vec3(world[rig.right_item] * glm::vec4(0.0f, 0.0f, -r, 1.0f));
}

}  // namespace mf::models
