#include "game/vehicles/spawn_candidates.h"

#include <algorithm>

namespace mf::game {

std::vector<SpawnCandidate> weighted_spawn_candidates(
    std::span<const VehicleEntry> catalogue, const std::function<bool(size_t, const VehicleEntry&)>& accept) {
    std::vector<SpawnCandidate> out;
    for (size_t i = 0; i < catalogue.size(); ++i)
        if (accept(i, catalogue[i]))
            out.push_back({uint64_t(i), std::clamp(catalogue[i].spawn.rarity, 0.01f, 1.0f)});
    return out;
}

}  // namespace mf::game
