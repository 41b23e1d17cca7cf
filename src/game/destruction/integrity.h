#pragma once
// Support checks: which solid blocks around a group of broken cells lost their hold. Each check
// scans a 32 × 40 × 32 region a slice per tick, then propagates support from anchored blocks.
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <vector>

#include "game/destruction/destruction_state.h"
#include "world/stream/world_fwd.h"

namespace mf::game {

inline constexpr int32_t kRegionX = 32;
inline constexpr int32_t kRegionY = 40;
inline constexpr int32_t kRegionZ = 32;
inline constexpr uint64_t kRegionCells = uint64_t(kRegionX) * kRegionY * kRegionZ;
inline constexpr uint64_t kScanSlice = 6000;

inline constexpr uint16_t kCellEmpty = 0;
inline constexpr uint16_t kCellAnchor = 1;
inline constexpr uint16_t kCellFree = 2;

// Records a group of broken cells for checking: it joins a pending job that holds its first cell
// well inside, else starts a new job (dropping the oldest of 12).
void queue_integrity_check(std::deque<IntegrityJob>& queue, std::span<const IntegrityChange> changes);
// The oldest pending job whose region holds the cell at least 4 cells inside.
IntegrityJob* find_pending_job(std::deque<IntegrityJob>& queue, const IntegrityChange& cell);
// Advances the oldest job by one slice; once it completes, removes it and returns the cells
// that lost their support, in increasing cell index.
std::optional<std::vector<IntegrityChange>> step_integrity(std::deque<IntegrityJob>& queue,
                                                           const world::World& world);
// The support value of every cell of a region.
std::vector<int16_t> solve_support(std::span<const IntegrityCell> cells);

}  // namespace mf::game
