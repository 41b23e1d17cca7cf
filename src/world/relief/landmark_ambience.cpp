#include "world/relief/landmark_ambience.h"

#include <algorithm>
#include <cmath>

#include "world/relief/extreme_relief_layout.h"

namespace mf::world {
namespace {

std::string_view loop_of(ExtremeKind kind) {
    switch (kind) {
        case ExtremeKind::TheAbyss:
            return "amb_abyss";
        case ExtremeKind::Caldera:
            return "amb_caldera";
        case ExtremeKind::TheCataract:
            return "amb_waterfall_giant";
        case ExtremeKind::CascadeTerraces:
            return "amb_waterfall_small";
        default:
            return "amb_canyon_wind";
    }
}

}  // namespace

// Stand-in for the audio's ambience of a place: full volume inside a feature, fading to nothing
// 300 m beyond its radius.
AmbienceLoops landmark_ambience(uint64_t seed, bool biomes_world, float x, float, float z) {
    AmbienceLoops out;
    if (!biomes_world || !std::isfinite(x) || !std::isfinite(z) || !extreme_relief_allowed(seed)) return out;
    for (const ExtremeFeature& f : extreme_relief_layout(seed).features) {
        const float dx = f.centre_x - x, dz = f.centre_z - z;
        const float beyond = std::sqrt(dx * dx + dz * dz) - f.radius;
        const float volume = std::clamp(1.0f - beyond / 300.0f, 0.0f, 1.0f);
        if (volume > 0.0f) out.emplace_back(loop_of(f.kind), volume);
    }
    return out;
}

}  // namespace mf::world
