#pragma once
// The weighted candidates of a spawn: the catalogue entries a spawning rule accepts, each with its
// weight for the draw.
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "game/records/catalogues/vehicle_catalogue.h"

namespace mf::game {

struct SpawnCandidate {
    uint64_t index = 0;  // in the catalogue
    float weight = 0.0f;
};

// In catalogue order, one candidate per entry `accept` takes (given its index and the entry), its
// weight the entry's spawn rarity clamped to [0.01, 1]; a NaN rarity stays NaN.
std::vector<SpawnCandidate> weighted_spawn_candidates(
    std::span<const VehicleEntry> catalogue, const std::function<bool(size_t, const VehicleEntry&)>& accept);

}  // namespace mf::game
