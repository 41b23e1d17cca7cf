#include "audio/place_ambience.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/num.h"
#include "world/seeds/world_kind.h"
#include "world/stream/world.h"
#include "world/stream/world_sim.h"

namespace mf::audio {
namespace {

constexpr float kRetrySeconds = 0.45f;
constexpr int kTries = 4;

float draw(PlaceAmbience& s) {
    s.random = s.random * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<float>(s.random >> 40) * 0x1p-24f;
}

}  // namespace

std::optional<LavaPop> update_place_ambience(PlaceAmbience& s, const world::World& world,
                                             std::array<float, 3> listener, float dt, bool under_water,
                                             bool in_play, float gain) {
    dt = std::isnan(dt) ? 0.0f : std::clamp(dt, 0.0f, 0.5f);
    s.elapsed += dt;
    if (under_water || !in_play || world.kind() == world::WorldKind::Moon) return std::nullopt;

    s.lava_timer -= dt;
    if (s.lava_timer > 0.0f) return std::nullopt;
    s.lava_timer = kRetrySeconds;
    const int32_t y = base::floor_to<int32_t>(listener[1]) - 3;
    for (int i = 0; i < kTries; ++i) {
        const float angle = 2.0f * std::numbers::pi_v<float> * draw(s);
        const float radius = 12.0f * draw(s) + 2.0f;
        const int32_t x = base::floor_to<int32_t>(listener[0] + std::cos(angle) * radius);
        const int32_t z = base::floor_to<int32_t>(listener[2] + std::sin(angle) * radius);
        const auto hit = world::find_lava_surface(world, x, y, z, 9);
        if (!hit) continue;
        s.lava_timer = 1.6f * draw(s) + 0.5f;
        const float pitch = std::clamp(0.3f * draw(s) + 0.85f, 0.45f, 2.4f);
        const float loud = 0.55f * gain;
        return LavaPop{{static_cast<float>(hit->x) + 0.5f, static_cast<float>(hit->y) + 1.0f,
                        static_cast<float>(hit->z) + 0.5f},
                       std::isnan(loud) ? 0.0f : std::clamp(loud, 0.0f, 2.0f),
                       pitch};
    }
    return std::nullopt;
}

}  // namespace mf::audio
