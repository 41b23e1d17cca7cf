#include "game/spacecraft/play/rocket_cabin.h"

#include <array>
#include <cmath>
#include <glm/geometric.hpp>

#include "game/core/player.h"
#include "game/records/saved/world_objects.h"
#include "game/spacecraft/layout/rocket_pick.h"
#include "game/spacecraft/spacecraft_state.h"

namespace mf::game {

std::optional<RocketPick> pick_rocket_along(const SpacecraftState& spacecraft, glm::vec3 eye, glm::vec3 o,
                                            glm::vec3 d) {
    const std::vector<saved::Vessel>& rockets = spacecraft.rockets;
    // The reach ends 5.9 beyond the eye however far behind it the camera stands.
    const float reach = glm::length(o - eye) + 5.4f + 0.5f;
    std::optional<RocketPick> pick;
    float best = 0.0f;
    for (size_t i = 0; i < rockets.size(); ++i) {
        const saved::Vessel& v = rockets[i];
        const glm::vec3 middle = rocket_local_to_world(v, {0.0f, 22.0f, 0.0f});
        if (glm::length(middle - o) > 40.0f + reach) continue;
        const glm::vec3 lo = rocket_world_to_local(v, o), ld = rocket_world_to_local_direction(v, d);
        const auto t = ray_hits_rocket_solids(lo, ld, reach);
        if (!t || (pick && !(*t < best))) continue;
        best = *t;
        pick = RocketPick{i, lo + ld * *t};
    }
    return pick;
}

std::optional<uint64_t> rocket_cabin_of(const SpacecraftState& spacecraft, const Player& player) {
    if (player.flying) return std::nullopt;
    const glm::vec3 feet = player.position;
    const std::vector<saved::Vessel>& rockets = spacecraft.rockets;
    for (size_t i = 0; i < rockets.size(); ++i) {
        const saved::Vessel& v = rockets[i];
        const glm::vec3 off = v.position - feet;
        if (glm::dot(off, off) > 3600.0f) continue;
        const glm::vec3 f = rocket_world_to_local(v, feet);
        if (!(f.y > -1.2f && f.y < 46.0f && std::sqrt(f.x * f.x + f.z * f.z) < 11.5f)) continue;
        // The first vessel around the feet decides; later ones are not tried.
        const glm::vec3 g = rocket_world_to_local(v, feet + glm::vec3(0.0f, 1.0f, 0.0f));
        if (!(g.y > 7.47f && g.y < 42.0f)) return std::nullopt;
        for (const std::array<float, 4>& c : load_rocket_vessel().cabins)
            if (c[0] < g.x && g.x < c[1] && c[2] < g.z && g.z < c[3]) return i;
        return std::nullopt;
    }
    return std::nullopt;
}

bool player_in_rocket_cabin(const SpacecraftState& spacecraft, const Player& player) {
    return spacecraft.rocket.has_value() || rocket_cabin_of(spacecraft, player).has_value();
}

}  // namespace mf::game
