#include "game/avatar/motion/gait.h"

#include <algorithm>
#include <cmath>

#include "models/posing.h"

namespace mf::game {
namespace {

float gait_smooth(float u) {
    u = std::clamp(u, 0.0f, 1.0f);
    return (3.0f - 2.0f * u) * u * u;
}

// The playback rate of a gait: the square root of the speed over its natural speed.
float gait_rate(const GaitEntry& e, float s) {
    return std::clamp(std::sqrt(s / (e.stride / e.length)), 0.72f, 1.45f);
}

}  // namespace

const std::array<GaitEntry, 4>& gait_entries() {
    static const std::array<GaitEntry, 4> entries = [] {
        const models::PlayerRig& rig = models::player_rig();
        return std::array<GaitEntry, 4>{
            GaitEntry{rig.walk_stride, rig.walk->length}, GaitEntry{rig.run_stride, rig.run->length},
            GaitEntry{rig.sprint_stride, rig.sprint->length}, GaitEntry{rig.sneak_stride, rig.sneak->length}};
    }();
    return entries;
}

GaitStride gait_stride(const std::array<GaitEntry, 4>& e, float speed, bool alternative) {
    const float s = std::max(speed, 0.4f);
    if (alternative) {
        const float r3 = gait_rate(e[3], s);
        return {e[3].stride * r3, r3};
    }
    const float jog = gait_smooth((speed - 2.5f) / 1.3f);
    const float run = gait_smooth((speed - 4.9f) / 1.1f);
    const float blended = e[0].stride * gait_rate(e[0], s) * (1.0f - jog) +
                          e[1].stride * gait_rate(e[1], s) * jog * (1.0f - run) +
                          e[2].stride * gait_rate(e[2], s) * run;
    return {std::max(0.2f, blended), 1.0f};
}

GaitStride gait_stride(float speed, bool alternative) {
    return gait_stride(gait_entries(), speed, alternative);
}

}  // namespace mf::game
