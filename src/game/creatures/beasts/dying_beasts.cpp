#include "game/creatures/beasts/dying_beasts.h"

#include <algorithm>
#include <cmath>

#include "base/num.h"
#include "game/core/sight/body_box.h"
#include "game/core/sight/world_probes.h"
#include "game/creatures/beasts/hostile.h"
#include "game/creatures/living/water_state.h"
#include "game/records/headings.h"
#include "game/records/saved/player_values.h"
#include "game/records/tick_step.h"

namespace mf::game {
namespace {}  // namespace

void step_beast(HostileCreature& beast, const world::World& world, float player_x, float player_z,
                float player_height) {
    if (beast.health == 0) return;
    const float dx = player_x - beast.position.x;
    const float dz = player_z - beast.position.z;
    const float q = dx * dx + dz * dz;
    // The attack clip's rest state is the beast's idle state.
    if (beast.attack.state == 2 && q <= 25.0f &&
        stands_on_ground(creature_half_width(beast.kind), creature_height(beast.kind), world,
                         beast.position)) {
        beast.engaged = 0;
        beast.gait *= 0.78f;
        count_down(beast.stun);
        count_down(beast.hurt_flash);
        if (q > 0.04f) beast.yaw += std::clamp(wrap_pi(std::atan2(dx, -dz) - beast.yaw), -0.0275f, 0.0275f);
        return;
    }
    update_creature_motion(beast, world, CreatureTarget{}, player_height);
}

void sink_dying_beast(HostileCreature& beast, const world::World& world) {
    const float height = creature_height(beast.kind);
    WaterState& water = beast.water;
    update_water_state(water, world, beast.position, height, beast.fall_speed);
    const bool submerged = water.in_water && water.water_level >= beast.position.y + 0.5f * height;
    if (!water.in_water || !submerged) return;
    float v = beast.fall_speed;
    if (v < -1.4f) v += (-1.4f - v) * 0.1f;
    v = (v > 0.0f ? v * 0.9f : v) - 0.0708333f;
    v = std::max(v, -16.0f);
    if (move_body_axis(creature_half_width(beast.kind), height, world, beast.position, 1, v / 60.0f))
        v = 0.0f;
    beast.fall_speed = v;
}

void age_dying_beasts(std::vector<HostileCreature>& beasts, const world::World& world,
                      const std::optional<Finish>& paired_finish) {
    size_t kept = 0;
    for (size_t i = 0; i < beasts.size(); ++i) {
        HostileCreature& b = beasts[i];
        const bool dying = b.health == 0 || b.finish_mark == 1;
        if (dying) {
            sink_dying_beast(b, world);
            b.fall.time += kTick;
            const bool victim = paired_finish && paired_finish->creature_id == b.id;
            if (!(b.fall.time < 2.8f) && !victim) continue;
        }
        if (kept != i) beasts[kept] = std::move(b);
        ++kept;
    }
    beasts.resize(kept);
}

}  // namespace mf::game
