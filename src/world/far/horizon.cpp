#include "world/far/horizon.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <string>

#include "base/log.h"
#include "base/panic.h"
#include "world/far/far_build.h"
#include "world/far/far_pool.h"
#include "world/gen/column/column_cache.h"

namespace mf::world {

std::vector<float> horizon_row_heights(const FarMeshRing& ring, int32_t b, int32_t n, const FarBake& bake,
                                       float ref_x, float ref_z, uint64_t seed) {
    std::vector<float> row;
    row.reserve(static_cast<size_t>(std::max(n, 0)));
    const int32_t z = ring.z0 + b * ring.cell;
    for (int32_t a = 0; a < n; ++a) {
        const int32_t x = ring.x0 + a * ring.cell;
        if (ring.has_inner && ring.inner_x0 < x && x < ring.inner_x1 && ring.inner_z0 < z &&
            z < ring.inner_z1) {
            row.push_back(0.0f);
            continue;
        }
        if (const auto h =
                far_map_sample_blended(bake, static_cast<float>(x), static_cast<float>(z), ref_x, ref_z)) {
            row.push_back(*h);
            continue;
        }
        const Column col = sample_column_cached(seed, x, z);
        row.push_back(col.height < 3 && col.has_water ? 2.5f : static_cast<float>(col.height) - 0.5f);
    }
    return row;
}

std::vector<std::vector<float>> bake_horizon_rows(const std::vector<int32_t>& rows, size_t threads,
                                                  const FarMeshRing& ring, const FarBake& bake, float ref_x,
                                                  float ref_z, uint64_t seed) {
    if (threads == 0) panic("horizon rows on no thread");
    std::vector<std::vector<float>> out;
    if (rows.empty()) return out;
    const size_t chunk = std::max<size_t>((rows.size() + threads - 1) / threads, 1);
    const int32_t n = (ring.x1 - ring.x0) / ring.cell + 1;
    std::vector<JoinHandle<std::vector<std::vector<float>>>> running;
    for (size_t first = 0; first < rows.size(); first += chunk) {
        const size_t last = std::min(first + chunk, rows.size());
        auto started = spawn_named(
            std::string(),
            [&, first, last] {
                std::vector<std::vector<float>> part;
                part.reserve(last - first);
                for (size_t k = first; k < last; ++k)
                    part.push_back(horizon_row_heights(ring, rows[k], n, bake, ref_x, ref_z, seed));
                return part;
            },
            SpawnOptions{.below_normal_priority = true});
        if (!started) {
            // The scope still waits for the threads already running before the failure leaves.
            for (auto& t : running)
                (void)t.join();
            panic("failed to spawn thread " + started.error().message());
        }
        running.push_back(std::move(*started));
    }
    std::optional<std::string> failure;
    for (auto& t : running) {
        auto part = t.join();
        if (!part) {
            if (!failure) failure = part.error().message();
            continue;
        }
        for (auto& r : *part)
            out.push_back(std::move(r));
    }
    if (failure) panic("horizon cards " + *failure);
    return out;
}

HorizonMesh bake_horizon(uint64_t seed, int32_t x, int32_t z, float far, const FarBake& bake,
                         HorizonCardMap& cards) {
    HorizonMesh mesh;
    const auto rings = far_mesh_rings(x, z, far, bake.near_radius, bake.inner_radius);
    const float ref_x = static_cast<float>(x), ref_z = static_cast<float>(z);
    for (const FarMeshRing& ring : rings) {
        const int32_t columns = (ring.x1 - ring.x0) / ring.cell + 1;
        const int32_t rows = (ring.z1 - ring.z0) / ring.cell + 1;
        std::vector<int32_t> row_list(static_cast<size_t>(rows));
        for (int32_t j = 0; j < rows; ++j)
            row_list[static_cast<size_t>(j)] = j;
        const auto heights = bake_horizon_rows(row_list, far_worker_count(), ring, bake, ref_x, ref_z, seed);
        auto in_hole = [&](int32_t px, int32_t pz) {
            return ring.has_inner && ring.inner_x0 < px && px < ring.inner_x1 && ring.inner_z0 < pz &&
                   pz < ring.inner_z1;
        };
        std::vector<int64_t> index(static_cast<size_t>(columns) * static_cast<size_t>(rows), -1);
        const auto at = [&](int32_t i, int32_t j) { return static_cast<size_t>(j) * columns + i; };
        const float blend = ring.flag && bake.inner_radius > 0.0f ? 1.0f : 0.0f;
        for (int32_t j = 0; j < rows; ++j)
            for (int32_t i = 0; i < columns; ++i) {
                const int32_t px = ring.x0 + i * ring.cell, pz = ring.z0 + j * ring.cell;
                if (in_hole(px, pz)) continue;
                index[at(i, j)] = static_cast<int64_t>(mesh.vertices.size());
                const float h = heights[static_cast<size_t>(j)][static_cast<size_t>(i)];
                MeshVertex v;
                v.x = static_cast<float>(px);
                v.y = h;
                v.z = static_cast<float>(pz);
                v.ny = 1.0f;
                v.u = static_cast<float>(ring.cell) * 0.125f;
                v.v = blend;
                // Open sea is drawn as distant water; everything else samples the far map.
                v.tile = h <= 3.0f ? 20u : kHorizonRingKind;
                // Full sky light: the far map's colours carry the land's own shading.
                v.value = 1.0f;
                mesh.vertices.push_back(v);
            }
        const auto height_at = [&](int32_t i, int32_t j, int32_t fi, int32_t fj) {
            i = std::clamp(i, 0, columns - 1), j = std::clamp(j, 0, rows - 1);
            if (index[at(i, j)] < 0) i = fi, j = fj;
            return heights[static_cast<size_t>(j)][static_cast<size_t>(i)];
        };
        const float two_step = 2.0f * static_cast<float>(ring.cell);
        for (int32_t j = 0; j < rows; ++j)
            for (int32_t i = 0; i < columns; ++i) {
                const int64_t k = index[at(i, j)];
                if (k < 0) continue;
                const float dx = (height_at(i - 1, j, i, j) - height_at(i + 1, j, i, j)) / two_step;
                const float dz = (height_at(i, j - 1, i, j) - height_at(i, j + 1, i, j)) / two_step;
                const float s = 1.0f / std::sqrt(dx * dx + 1.0f + dz * dz);
                MeshVertex& v = mesh.vertices[static_cast<size_t>(k)];
                v.nx = dx * s, v.ny = s, v.nz = dz * s;
                if (i + 1 >= columns || j + 1 >= rows) continue;
                const int32_t qx0 = ring.x0 + i * ring.cell, qz0 = ring.z0 + j * ring.cell;
                if (ring.has_inner && qz0 >= ring.inner_z0 && qx0 + ring.cell <= ring.inner_x1 &&
                    qx0 >= ring.inner_x0 && qz0 + ring.cell <= ring.inner_z1)
                    continue;
                const auto a = static_cast<uint32_t>(k), b = static_cast<uint32_t>(index[at(i + 1, j)]);
                const auto c = static_cast<uint32_t>(index[at(i, j + 1)]);
                const auto d = static_cast<uint32_t>(index[at(i + 1, j + 1)]);
                mesh.indices.insert(mesh.indices.end(), {a, c, b, b, c, d});
            }
    }
    append_horizon_cards(mesh, seed, x, z, far, bake.near_radius, cards);
    return mesh;
}

// ---- The worker ----

namespace {

uint32_t to_u32(float v) {
    if (!(v > 0.0f)) return 0;
    if (v >= 4294967295.0f) return 4294967295u;
    return static_cast<uint32_t>(v);
}

// What the thread hands back: the output, or the note that it was cancelled.
struct BakeOutcome {
    bool cancelled = false;
    FarMapOutput output;
};

}  // namespace

struct HorizonWorker::Running {
    JoinHandle<BakeOutcome> thread;
    std::shared_ptr<std::atomic<bool>> done;
};

HorizonWorker::HorizonWorker() = default;
namespace {

// No bake outlives its worker: it is told to stop and waited for.
void stop_running(HorizonWorker& w) {
    if (!w.running) return;
    w.cancel->cancelled.store(true);
    (void)w.running->thread.join();
    w.running.reset();
}

}  // namespace

HorizonWorker::~HorizonWorker() {
    stop_running(*this);
}
HorizonWorker::HorizonWorker(HorizonWorker&&) noexcept = default;
HorizonWorker& HorizonWorker::operator=(HorizonWorker&& other) noexcept {
    if (this != &other) {
        stop_running(*this);
        published = other.published;
        published_cell_x = other.published_cell_x, published_cell_z = other.published_cell_z;
        published_far = other.published_far, published_near = other.published_near;
        published_inner = other.published_inner;
        wanted_present = other.wanted_present;
        wanted_cell_x = other.wanted_cell_x, wanted_cell_z = other.wanted_cell_z;
        wanted_far = other.wanted_far, wanted_near = other.wanted_near, wanted_inner = other.wanted_inner;
        cancel = std::move(other.cancel);
        other.cancel = std::make_shared<FarBakeCancel>();
        idle = std::move(other.idle);
        running = std::move(other.running);
        jumped = other.jumped, follow_up = other.follow_up;
        far_voxels_active = other.far_voxels_active;
        bakes_started = other.bakes_started;
        bake = other.bake;
    }
    return *this;
}

float horizon_near_radius(float near_distance) {
    return std::ceil((near_distance + 100.0f) * 0.125f) * 8.0f;
}

float horizon_inner_radius(float near_distance) {
    const float v = std::floor((0.64f * near_distance - 88.0f) * 0.125f) * 8.0f;
    return v > 0.0f ? v : 0.0f;
}

bool horizon_settled(const HorizonWorker& w) {
    return w.wanted_present == 1 && w.published == 1 && !w.running && w.follow_up == 0 &&
           w.published_cell_x == w.wanted_cell_x && w.published_cell_z == w.wanted_cell_z &&
           w.published_far == w.wanted_far && w.published_near == w.wanted_near &&
           w.published_inner == w.wanted_inner;
}

std::optional<HorizonUpdate> start_horizon_worker(HorizonWorker& w, uint64_t seed, int32_t cx, int32_t cz,
                                                  float far, float near) {
    const float near_radius = horizon_near_radius(near);
    const float inner_radius = horizon_inner_radius(near);
    w.wanted_cell_x = cx >> 2;
    w.wanted_cell_z = cz >> 2;
    w.wanted_far = to_u32(far);
    w.wanted_near = to_u32(near_radius);
    w.wanted_inner = to_u32(inner_radius);
    w.wanted_present = 1;
    std::optional<HorizonUpdate> out;

    if (w.running) {
        if (!w.running->done->load(std::memory_order_acquire)) return std::nullopt;
        auto joined = w.running->thread.join();
        w.running.reset();
        if (!joined) {
            base::log("[far] horizon bake failed, retrying from scratch: {}", joined.error().message());
            w.idle.reset();
            w.published = 0;
        } else if (joined->cancelled) {
            w.idle.reset();
            w.published = 0;
        } else {
            FarMapOutput& r = joined->output;
            w.idle = FarBakeState{std::move(r.map), std::move(r.cards)};
            if (r.view_distance == w.wanted_far && r.near_radius_blocks == w.wanted_near &&
                r.inner_radius_blocks == w.wanted_inner) {
                w.published = 1;
                w.published_cell_x = r.cell_i, w.published_cell_z = r.cell_j;
                w.published_far = r.view_distance;
                w.published_near = r.near_radius_blocks;
                w.published_inner = r.inner_radius_blocks;
                w.follow_up = w.jumped;
                HorizonUpdate update;
                update.mesh = std::move(r.mesh);
                update.bake = HorizonBake{r.cell_i * 4, r.cell_j * 4, static_cast<float>(r.view_distance),
                                          std::make_shared<const FarBake>(std::move(r.bake))};
                out = std::move(update);
            }
        }
    }
    const bool same_radii = w.published_far == w.wanted_far && w.published_near == w.wanted_near &&
                            w.published_inner == w.wanted_inner;
    if (w.published == 1 && same_radii && w.published_cell_x == w.wanted_cell_x &&
        w.published_cell_z == w.wanted_cell_z && w.follow_up == 0)
        return out;

    FarBakeState state = w.idle ? std::move(*w.idle) : FarBakeState{};
    w.idle.reset();
    bool jump = true;
    if (w.published == 1 && same_radii)
        jump = std::abs(w.published_cell_x - w.wanted_cell_x) > 12 ||
               std::abs(w.published_cell_z - w.wanted_cell_z) > 12;
    if (w.follow_up == 1) {
        w.jumped = 0;
    } else {
        w.jumped = jump || !state.map.built;
        if (w.jumped) state.map.force_full = true;
    }
    w.follow_up = 0;
    w.cancel = std::make_shared<FarBakeCancel>();

    FarMapJob job;
    job.cancel = w.cancel;
    job.map = std::move(state.map);
    job.cards = std::move(state.cards);
    job.seed = seed;
    job.near_radius = near_radius;
    job.inner_radius = inner_radius;
    job.cell_i = w.wanted_cell_x;
    job.cell_j = w.wanted_cell_z;
    job.view_distance = w.wanted_far;
    job.near_radius_blocks = w.wanted_near;
    job.inner_radius_blocks = w.wanted_inner;
    job.skip_horizon = w.far_voxels_active;
    auto done = std::make_shared<std::atomic<bool>>(false);
    const auto bake = w.bake ? w.bake : &far_map_thread;
    auto started = spawn_named("morrowfen-horizon", [job = std::move(job), done, bake]() mutable {
        BakeOutcome outcome;
        try {
            outcome.output = bake(std::move(job));
        } catch (const FarBakeCancelled&) {
            outcome.cancelled = true;
        } catch (...) {
            done->store(true, std::memory_order_release);
            throw;
        }
        done->store(true, std::memory_order_release);
        return outcome;
    });
    if (!started) panic("start horizon worker");
    w.running = std::make_unique<HorizonWorker::Running>(HorizonWorker::Running{std::move(*started), done});
    ++w.bakes_started;
    return out;
}

void adopt_far_map_bake(HorizonWorker& w, int32_t dx, int32_t dz) {
    if (w.running) {
        auto joined = w.running->thread.join();
        w.running.reset();
        if (joined && !joined->cancelled)
            w.idle = FarBakeState{std::move(joined->output.map), std::move(joined->output.cards)};
    }
    if (w.idle) {
        recentre_far_map(w.idle->map, dx, dz);
        // The cards were answered for the old coordinates.
        w.idle->cards.clear();
    }
    w.published = 0;
}

}  // namespace mf::world
