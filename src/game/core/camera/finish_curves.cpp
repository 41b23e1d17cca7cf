#include "game/core/camera/finish_curves.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "base/num.h"

namespace mf::game {
namespace {

// Per sequence: first event A, contact G, length F, lift B, turn C, forward D, camera height H,
// camera distance I, lateral start J and end K.
struct FinishRow {
    float a, g, f, lift, turn, forward, height, distance, lateral0, lateral1;
};
constexpr std::array<FinishRow, 6> kFinishRows = {{
    {0.33f, 1.3f, 2.15f, 0.04f, 0.2f, -0.16f, 1.22f, 3.25f, -0.7f, 0.45f},
    {0.38f, 0.64f, 1.62f, 0.03f, -0.3f, -0.14f, 1.1f, 3.05f, 0.55f, -0.35f},
    {0.33f, 0.8f, 1.75f, 0.05f, 0.26f, -0.22f, 1.25f, 3.3f, -0.45f, 0.6f},
    {0.33f, 0.84f, 1.8f, -0.04f, -0.28f, -0.12f, 0.78f, 3.0f, -0.6f, 0.4f},
    {0.33f, 0.74f, 1.7f, 0.04f, 0.24f, -0.12f, 0.7f, 2.95f, 0.5f, -0.45f},
    {0.33f, 1.12f, 1.95f, -0.06f, 0.18f, -0.1f, 0.55f, 2.85f, -0.3f, 0.55f},
}};

const FinishRow& finish_row(const Finish& f) {
    return kFinishRows[std::min<size_t>(static_cast<size_t>(f.sequence), kFinishRows.size() - 1)];
}

}  // namespace

float finish_length(const Finish& f) {
    return finish_row(f).f;
}

VictimOffsets finish_victim_offsets(const Finish& f) {
    const FinishRow& r = finish_row(f);
    const float t = f.time;
    const float w1 = base::smooth01((t - (r.a - 0.02f)) / 0.10f) *
                     (1.0f - base::smooth01((t - (r.a + 0.12f)) / ((r.g - 0.12f) - (r.a + 0.12f))));
    const float w2 =
        base::smooth01((t - (r.g - 0.03f)) / 0.07f) * (1.0f - base::smooth01((t - (r.g + 0.06f)) / 0.28f));
    return {r.forward * w1 - 0.06f * w2, r.turn * w1, r.lift * w2};
}

FinishCamera finish_camera(const Finish& f, glm::vec3 p) {
    const FinishRow& r = finish_row(f);
    const float t = f.time;
    const float q =
        (1.0f - 0.6f * base::smooth01((t - r.g - 0.1f) / 0.6f)) * base::smooth01((t - r.g + 0.3f) / 0.3f);
    const float s2 = base::smooth01(t / r.f);
    const float mx = (f.center.x + p.x) * 0.5f, mz = (f.center.z + p.z) * 0.5f;
    const float y0 = f.center.y < p.y ? f.center.y : p.y;
    FinishCamera cam;
    cam.look_at = {mx, y0 + r.height - 0.16f * q, mz};
    const float d = r.distance - 0.42f * q;
    const float l = r.lateral0 + (r.lateral1 - r.lateral0) * s2;
    const float h = f.sequence == Sequence::Pin ? 0.95f : 0.48f;
    const float c = std::cos(f.yaw), s = std::sin(f.yaw);
    cam.eye = {mx + f.side * d * c + l * s, cam.look_at.y + h + 0.14f * q, mz + f.side * d * s - l * c};
    return cam;
}

float finish_camera_weight(const Finish& f) {
    static constexpr std::array<float, 6> kLetGo = {1.73f, 1.2f, 1.33f, 1.38f, 1.28f, 1.53f};
    const size_t n = std::min<size_t>(static_cast<size_t>(f.sequence), 5);
    const float end = kFinishRows[n].f;
    return base::smooth01(std::min(f.time / 0.24f, 1.0f)) *
           (1.0f - base::smooth01((f.time - kLetGo[n]) / (end - kLetGo[n])));
}

}  // namespace mf::game
