#include "game/spacecraft/draw/rocket_sounds.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

#include "game/spacecraft/layout/rocket_pick.h"

namespace mf::game {
namespace {

float smoothstep01(float s) {
    s = std::clamp(s, 0.0f, 1.0f);
    return s * s * (3.0f - 2.0f * s);
}

void add_level(LoopLevels& out, std::string_view name, float level) {
    if (!(level > 0.003f)) return;
    for (auto& [n, l] : out)
        if (n == name) {
            l = std::max(l, level);
            return;
        }
    out.emplace_back(name, level);
}

// The Moon of the home world's sky: its column and height band, where a rocket meets no air.
bool near_sky_moon(glm::vec3 p) {
    return p.y > 5791.84f && p.y < 7440.8f && std::hypot(p.x - 2600.0f, p.z + 3400.0f) < 1301.0f;
}

}  // namespace

LoopLevels rocket_loop_sounds(const SpacecraftState& sc, glm::vec3 listener, bool on_moon) {
    LoopLevels out;
    const std::optional<uint64_t> own = sc.rocket ? sc.rocket : sc.rocket_cabin;
    for (size_t i = 0; i < sc.rockets.size(); ++i) {
        const saved::Vessel& v = sc.rockets[i];
        const float d = glm::length(rocket_local_to_world(v, {0.0f, 22.0f, 0.0f}) - listener);
        if (!(d <= 1500.0f)) continue;
        const bool mine = own && *own == i;
        // Thrust: full up to 700, silent from 1000.
        const float t = 1.0f - smoothstep01((v.position.y - 700.0f) / 300.0f);
        add_level(out, "rocket_loop_thrust",
                  mine ? 1.1f * (0.45f * t + 0.55f) * v.thrust
                       : 1.1f * t * v.thrust / ((d / 90.0f) * (d / 90.0f) + 1.0f));
        // Wind: the air thins with height; none on the Moon or by the sky's Moon.
        const float air = on_moon || near_sky_moon(v.position)
                              ? 0.0f
                              : 30.0f * std::exp(-std::max(v.position.y, 0.0f) / 1400.0f);
        const float speed = smoothstep01((glm::length(v.velocity) - 25.0f) / 160.0f);
        const float w = std::min(smoothstep01(std::min(air, 1.0f)) * speed * 0.8f + 0.6f * v.flame, 1.1f);
        add_level(out, "rocket_loop_wind", mine ? w : w / ((d / 60.0f) * (d / 60.0f) + 1.0f));
        if (v.burning) {
            const float f = 0.6f * v.flame + 0.4f;
            add_level(out, "rocket_loop_fire", mine ? f : f / ((d / 50.0f) * (d / 50.0f) + 1.0f));
        }
    }
    return out;
}

}  // namespace mf::game
