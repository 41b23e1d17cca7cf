#include "game/destruction/integrity.h"

#include <algorithm>
#include <glm/geometric.hpp>

#include "world/core/block_impact.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

constexpr int32_t kLowestValue = -900;
constexpr int32_t kAnchorValue = 64;
constexpr int16_t kUnreached = -32768;
constexpr int32_t kNearReach = 3;
constexpr int32_t kJoinMargin = 4;

size_t region_index(int32_t dx, int32_t dy, int32_t dz) {
    return static_cast<size_t>(dx + kRegionX * dz + kRegionX * kRegionZ * dy);
}

bool inside_region(int32_t dx, int32_t dy, int32_t dz) {
    return dx >= 0 && dx < kRegionX && dy >= 0 && dy < kRegionY && dz >= 0 && dz < kRegionZ;
}

// Reads the next slice of the region into the job.
void scan_slice(IntegrityJob& job, const world::World& world) {
    if (job.progress == 0) {
        job.cells.reserve(kRegionCells);
        job.blocks.reserve(kRegionCells);
    }
    const uint64_t end = std::min(job.progress + kScanSlice, kRegionCells);
    for (uint64_t i = job.progress; i < end; ++i) {
        const int32_t dx = static_cast<int32_t>(i % kRegionX);
        const int32_t dz = static_cast<int32_t>((i / kRegionX) % kRegionZ);
        const int32_t dy = static_cast<int32_t>(i / (kRegionX * kRegionZ));
        const world::BlockPos at{job.origin[0] + dx, job.origin[1] + dy, job.origin[2] + dz};
        const world::Block b = world::block_at(world, at);
        IntegrityCell cell;
        if (world::is_solid(b)) {
            const world::BlockImpactProps props = world::block_impact_props(b);
            const bool face = dy == 0 || dx == 0 || dx == kRegionX - 1 || dz == 0 || dz == kRegionZ - 1;
            if (face || props.material_class == world::ImpactClass::None || at.y < -59) {
                cell.state = kCellAnchor;
            } else {
                cell.state = kCellFree;
                cell.span = props.span;
            }
        }
        job.blocks.push_back(static_cast<uint8_t>(b));
        job.cells.push_back(cell);
    }
    job.progress = end;
}

}  // namespace

IntegrityJob* find_pending_job(std::deque<IntegrityJob>& queue, const IntegrityChange& c) {
    for (IntegrityJob& job : queue) {
        if (job.progress != 0) continue;
        const int32_t dx = c.x - job.origin[0], dy = c.y - job.origin[1], dz = c.z - job.origin[2];
        if (dx >= kJoinMargin && dx <= kRegionX - 1 - kJoinMargin && dy >= kJoinMargin &&
            dy <= kRegionY - 1 - kJoinMargin && dz >= kJoinMargin && dz <= kRegionZ - 1 - kJoinMargin)
            return &job;
    }
    return nullptr;
}

void queue_integrity_check(std::deque<IntegrityJob>& queue, std::span<const IntegrityChange> changes) {
    if (changes.empty()) return;
    if (IntegrityJob* job = find_pending_job(queue, changes.front())) {
        job->changes.insert(job->changes.end(), changes.begin(), changes.end());
        return;
    }
    if (queue.size() >= kMaxIntegrityJobs) queue.pop_front();
    int32_t x0 = changes.front().x, x1 = x0, y0 = changes.front().y, z0 = changes.front().z, z1 = z0;
    for (const IntegrityChange& c : changes) {
        x0 = std::min(x0, c.x), x1 = std::max(x1, c.x);
        y0 = std::min(y0, c.y);
        z0 = std::min(z0, c.z), z1 = std::max(z1, c.z);
    }
    IntegrityJob job;
    job.changes.assign(changes.begin(), changes.end());
    // Halving rounds toward zero, as integer division does.
    job.origin = {static_cast<int32_t>((int64_t(x0) + x1) / 2) - kRegionX / 2, y0 - 8,
                  static_cast<int32_t>((int64_t(z0) + z1) / 2) - kRegionZ / 2};
    queue.push_back(std::move(job));
}

std::vector<int16_t> solve_support(std::span<const IntegrityCell> cells) {
    std::vector<int16_t> value(cells.size(), kUnreached);
    std::vector<uint8_t> visited(cells.size(), 0);
    std::vector<std::vector<uint32_t>> buckets(kAnchorValue - kLowestValue + 1);
    for (size_t i = 0; i < cells.size(); ++i) {
        if (cells[i].state != kCellAnchor) continue;
        value[i] = kAnchorValue;
        buckets[kAnchorValue - kLowestValue].push_back(static_cast<uint32_t>(i));
    }
    auto offer = [&](size_t n, int32_t v) {
        if (cells[n].state != kCellFree || v < kLowestValue || v <= value[n]) return;
        value[n] = static_cast<int16_t>(v);
        buckets[static_cast<size_t>(v - kLowestValue)].push_back(static_cast<uint32_t>(n));
    };
    for (int32_t b = static_cast<int32_t>(buckets.size()) - 1; b >= 0; --b) {
        auto& bucket = buckets[static_cast<size_t>(b)];
        while (!bucket.empty()) {
            const size_t i = bucket.back();
            bucket.pop_back();
            if (visited[i]) continue;
            visited[i] = 1;
            const int32_t h = value[i];
            const int32_t dx = static_cast<int32_t>(i % kRegionX);
            const int32_t dz = static_cast<int32_t>((i / kRegionX) % kRegionZ);
            const int32_t dy = static_cast<int32_t>(i / (kRegionX * kRegionZ));
            if (dy < kRegionY - 1 && h >= kLowestValue) offer(region_index(dx, dy + 1, dz), h);
            if (dy >= 1) {
                const size_t n = region_index(dx, dy - 1, dz);
                offer(n, std::min<int32_t>(cells[n].span, h) - 2);
            }
            for (const auto [ox, oz] :
                 {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}}) {
                if (!inside_region(dx + ox, dy, dz + oz)) continue;
                const size_t n = region_index(dx + ox, dy, dz + oz);
                offer(n, std::min<int32_t>(cells[n].span, h) - 1);
            }
        }
    }
    return value;
}

std::optional<std::vector<IntegrityChange>> step_integrity(std::deque<IntegrityJob>& queue,
                                                           const world::World& world) {
    if (queue.empty()) return std::nullopt;
    IntegrityJob& job = queue.front();
    scan_slice(job, world);
    if (job.progress < kRegionCells) return std::nullopt;

    const std::vector<int16_t> now = solve_support(job.cells);
    std::vector<IntegrityCell> before_cells = job.cells;
    std::vector<uint8_t> near(job.cells.size(), 0);
    for (const IntegrityChange& c : job.changes) {
        const int32_t dx = c.x - job.origin[0], dy = c.y - job.origin[1], dz = c.z - job.origin[2];
        if (!inside_region(dx, dy, dz)) continue;
        const world::BlockImpactProps props = world::block_impact_props(c.block);
        IntegrityCell& restored = before_cells[region_index(dx, dy, dz)];
        if (props.material_class != world::ImpactClass::None && restored.state == kCellEmpty)
            restored = {kCellFree, props.span};
        for (int32_t y = std::max(dy - kNearReach, 0); y <= std::min(dy + kNearReach, kRegionY - 1); ++y)
            for (int32_t z = std::max(dz - kNearReach, 0); z <= std::min(dz + kNearReach, kRegionZ - 1); ++z)
                for (int32_t x = std::max(dx - kNearReach, 0); x <= std::min(dx + kNearReach, kRegionX - 1);
                     ++x)
                    near[region_index(x, y, z)] = 1;
    }
    const std::vector<int16_t> before = solve_support(before_cells);

    std::vector<IntegrityChange> loose;
    for (size_t i = 0; i < job.cells.size(); ++i) {
        if (job.cells[i].state != kCellFree || now[i] > 0) continue;
        if (!(now[i] < before[i] || near[i])) continue;
        const int32_t dx = static_cast<int32_t>(i % kRegionX);
        const int32_t dz = static_cast<int32_t>((i / kRegionX) % kRegionZ);
        const int32_t dy = static_cast<int32_t>(i / (kRegionX * kRegionZ));
        loose.push_back({job.origin[0] + dx, job.origin[1] + dy, job.origin[2] + dz,
                         static_cast<world::Block>(job.blocks[i])});
    }
    queue.pop_front();
    return loose;
}

}  // namespace mf::game
