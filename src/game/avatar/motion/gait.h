#pragma once
// The stride of the avatar's walk cycle: how far the body travels in one cycle at a speed, from
// the gait clips' own strides and lengths.
#include <array>

namespace mf::game {

// One gait clip: the ground it covers in a cycle (T) and the cycle's length in seconds (L).
struct GaitEntry {
    float stride = 1.0f;
    float length = 1.0f;
};
// Walk, jog, run and the crouched gait, from the player's rig; built once on first use.
const std::array<GaitEntry, 4>& gait_entries();

struct GaitStride {
    float stride = 0.0f;
    float rate = 1.0f;  // the crouched gait's playback rate (1 for the blended gaits)
};
// The cycle length at a speed (blocks per second): the crouched gait alone when `alternative`,
// else walk, jog and run blended by speed; never under 0.2.
GaitStride gait_stride(const std::array<GaitEntry, 4>& entries, float speed, bool alternative);
GaitStride gait_stride(float speed, bool alternative);

}  // namespace mf::game
