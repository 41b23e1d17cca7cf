#include "game/creatures/living/water_cues.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "game/core/events.h"
#include "game/creatures/creatures_state.h"
#include "game/creatures/species.h"

namespace mf::game {
namespace {

uint64_t droplet_count(float j) {
    const float v = j * 7.0f;
    if (!(v > 0.0f)) return 8;
    if (v >= 18446744073709551615.0f) return std::numeric_limits<uint64_t>::max();
    const uint64_t n = static_cast<uint64_t>(v);
    return n > std::numeric_limits<uint64_t>::max() - 8 ? std::numeric_limits<uint64_t>::max() : n + 8;
}

}  // namespace

std::vector<SplashBurst> water_cues(std::span<const CreatureSplash> splashes, glm::vec3 listener,
                                    Events& events) {
    std::vector<SplashBurst> bursts;
    for (const CreatureSplash& p : splashes) {
        const glm::vec3 d = p.position - listener;
        const float d2 = d.x * d.x + d.y * d.y + d.z * d.z;
        const float pitch = std::min(1.35f, std::max(0.75f, 1.3f - 0.22f * p.size));
        const char* cue = nullptr;
        float volume = 0.0f;
        switch (p.kind) {
            case 0: {
                const float intensity = (0.45f * std::min(p.size, 2.0f) + 0.55f) * p.strength;
                const float j = std::min(intensity, 2.35f);
                bursts.push_back({p.position, j, droplet_count(j)});
                cue = "creature_splash_fall";
                volume = std::min(1.0f, 0.3f * intensity + 0.35f);
                break;
            }
            case 1: {
                const float intensity = 0.45f + 0.25f * std::min(p.size, 2.0f);
                bursts.push_back({p.position, intensity, droplet_count(intensity)});
                cue = "creature_panic_splash";
                volume = 0.62f;
                break;
            }
            case 2:
                cue = "creature_drown_gurgle";
                volume = 0.7f;
                break;
            default:
                break;
        }
        if (cue && d2 < 1600.0f) push_sound_at(events, cue, p.position, volume, pitch);
    }
    return bursts;
}

std::vector<SplashBurst> hear_creature_splashes(CreaturesState& creatures, glm::vec3 listener,
                                                Events& events) {
    std::vector<CreatureSplash> splashes;
    const auto take = [&](WaterState& water, float size) {
        splashes.reserve(splashes.size() + water.events.size());
        for (const WaterEvent& e : water.events)
            splashes.push_back({e.position, e.kind, e.strength, size});
        water.events.clear();
    };
    for (Creature& c : creatures.creatures)
        take(c.water, species_height(c.kind) * c.size);
    for (HostileCreature& c : creatures.hostiles)
        take(c.water, creature_height(c.kind));
    return water_cues(splashes, listener, events);
}

}  // namespace mf::game
