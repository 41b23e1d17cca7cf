#include "game/avatar/condition/condition.h"

#include <algorithm>
#include <cmath>

#include "base/num.h"
#include "game/avatar/avatar.h"
#include "game/avatar/avatar_state.h"
#include "game/records/tick_step.h"
#include "world/climate/island_climate.h"
#include "world/core/terrain_hash.h"
#include "world/seeds/world_kind.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

// How cold the place is, 0 warm .. 1 glacial: only Biomes worlds have a climate that chills.
float place_coldness(const world::World& world, glm::vec3 feet) {
    if (world::world_kind_of_seed(world.seed()) != world::WorldKind::Biomes) return 0.0f;
    const float x = static_cast<float>(base::floor_to<int32_t>(feet.x));
    const float z = static_cast<float>(base::floor_to<int32_t>(feet.z));
    const float t = world::climate_at(world.seed(), x, z).temperature;
    return 1.0f - world::smooth01((t - 0.08f) / 0.26f);
}

constexpr std::array<float, 4> kRiseRates{0.15351826f, 0.22119921f, 0.28346872f, 0.35165566f};
constexpr std::array<float, 4> kFallRates{0.056664526f, 0.087590754f, 0.076883674f, 0.067606151f};

}  // namespace

ColdStep update_cold_exposure(ColdState cold, const world::World& world, glm::vec3 feet, bool exposed,
                              float dt) {
    const float d = exposed ? place_coldness(world, feet) : 0.0f;
    const float c =
        0.012f * world::smooth01((d - 0.28f) / 0.47f) + 0.006f * world::smooth01((d - 0.55f) / 0.35f);
    ColdStep out;
    if (exposed && c > 0.0f) {
        cold.level = std::min(cold.level + (14.0f * c + 0.22f) * dt, 1.0f);
        cold.shiver_timer -= dt;
        if (cold.shiver_timer <= 0.0f) {
            cold.shiver_timer = 3.2f - 1.4f * cold.level;
            out.shiver = true;
        }
    } else {
        cold.level = std::max(cold.level - 0.11f * dt, 0.0f);
        cold.shiver_timer = 0.6f;
    }
    out.health_loss = exposed ? dt * c : 0.0f;
    return out;
}

void update_pose_weights(AvatarState& avatar, const PoseInputs& in) {
    float& t_land = avatar.pose_land_timer;
    float& u = avatar.body_layer_timers[0];
    float& v = avatar.body_layer_timers[1];
    const bool was_in_water = avatar.pose_was_in_water != 0;
    if (!in.grounded && in.vertical_speed < -5.0f && !in.in_water) {
        avatar.pose_was_in_water = 0;
        if (!in.softened) t_land = 0.66f;
    } else {
        avatar.pose_was_in_water = in.in_water ? 1 : 0;
        if (in.in_water && !was_in_water && in.vertical_speed < -0.8f) t_land = 0.66f;
    }
    const float g = std::max(std::clamp(v / 0.44f, 0.0f, 1.0f), in.health < 0.3f ? 0.57f : 0.0f);
    const float l = in.on_foot ? 0.0f : 1.0f;
    const float b = std::min(std::max(in.ride_blend, l), 1.0f);
    const float free_share = (1.0f - b * (1.0f - g)) * (1.0f - g);
    const float x = free_share * std::clamp(t_land / 0.64f, 0.0f, 1.0f);
    const float y = free_share * std::clamp(u / 0.28f, 0.0f, 1.0f);
    const std::array<float, 4> target{(1.0f - y) * x, b * (1.0f - g), y, g};
    std::array<float, 4>& w = avatar.body_layer_weights;
    for (size_t i = 0; i < 4; ++i)
        w[i] += (target[i] - w[i]) * (w[i] < target[i] ? kRiseRates[i] : kFallRates[i]);
    const float sum = w[0] + w[1] + w[2] + w[3];
    if (sum > 1.0f)
        for (float& wi : w)
            wi /= sum;
    u = std::max(u - kTick, 0.0f);
    v = std::max(v - kTick, 0.0f);
    t_land = std::max(t_land - kTick, 0.0f);
}

}  // namespace mf::game
