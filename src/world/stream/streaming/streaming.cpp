#include "world/stream/streaming/streaming.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <tuple>

#include "base/num.h"
#include "world/core/smooth_mode.h"
#include "world/core/view_range.h"
#include "world/stream/cache/pregen.h"
#include "world/stream/feeds/cave_prop_feed.h"
#include "world/stream/feeds/ground_prop_cells.h"
#include "world/stream/streaming/far_radius.h"
#include "world/stream/world_state.h"

namespace mf::world {
namespace {

constexpr float kFocusLimit = 1048576.0f;
constexpr float kNoneMissing = std::numeric_limits<float>::max();
// Remesh dispatch reaches chunks within this many chunks of the focus chunk, on both axes.
constexpr int64_t kRemeshReach = 3;
constexpr std::size_t kRemeshPerCall = 6;

std::atomic<uint8_t> g_fast_motion{0};

using Clock = std::chrono::steady_clock;

Clock::time_point now(const World& world) {
    const WorldState& ws = state_of(world);
    return ws.stream_clock ? ws.stream_clock() : Clock::now();
}

float ms_between(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<float, std::milli>(b - a).count();
}

int64_t disc_limit(int32_t r) {
    return static_cast<int64_t>(r) * (static_cast<int64_t>(r) + 1);
}

float stream_length(float x, float z) {
    return std::sqrt(x * x + z * z);
}

// Blends the focus movement since the last sample into the smoothed velocity.
void update_velocity(World& world, float x, float y, float z, Clock::time_point t) {
    WorldState& ws = state_of(world);
    if (ws.last_sample) {
        const FocusSample& s = *ws.last_sample;
        const float dt = std::chrono::duration<float>(t - s.at).count();
        // Two calls within a millisecond say nothing about speed.
        if (!(dt >= 0.001f)) return;
        const float vx = (x - s.x) / dt;
        const float vz = (z - s.z) / dt;
        auto& [ux, uz] = ws.velocity;
        if (std::isfinite(vx) && std::isfinite(vz) && dt <= 1.0f && stream_length(vx, vz) <= 400.0f) {
            const float k = std::min(4.0f * dt, 1.0f);
            ux += (vx - ux) * k;
            uz += (vz - uz) * k;
        } else {
            ws.velocity = {0.0f, 0.0f};
        }
    }
    ws.last_sample = FocusSample{x, y, z, t};
}

// The look-ahead in chunks: the velocity over one chunk per second, at most R / 3 chunks.
std::pair<int32_t, int32_t> look_ahead(const World& world) {
    const WorldState& ws = state_of(world);
    float ax = ws.velocity.first / 24.0f;
    float az = ws.velocity.second / 24.0f;
    const auto cap = static_cast<float>(ws.view_radius / 3);
    const float len = stream_length(ax, az);
    if (len > cap) {
        ax = ax / len * cap;
        az = az / len * cap;
    }
    return {base::saturating_cast<int32_t>(std::round(ax)), base::saturating_cast<int32_t>(std::round(az))};
}

int64_t priority_key(int64_t dx, int64_t dz, int64_t limit, float ux, float uz, float w) {
    const auto fx = static_cast<float>(dx);
    const auto fz = static_cast<float>(dz);
    const float d = stream_length(fx, fz);
    const float g = d == 0.0f ? 0.0f : (fx * ux + fz * uz) / d;
    float key = (1.0f + 0.6f * w * std::max(-g, 0.0f)) * (d * (1.0f - 0.55f * w * std::max(g, 0.0f)));
    if (dx * dx + dz * dz > limit) key += 1.0f;
    return base::saturating_cast<int64_t>(key * 1024.0f);
}

float motion_weight(const World& world) {
    const WorldState& ws = state_of(world);
    return std::min(stream_length(ws.velocity.first, ws.velocity.second) / 60.0f, 1.0f);
}

void rebuild_wanted(World& world, int32_t cx, int32_t cz, std::pair<int32_t, int32_t> lead, float fx,
                    float fz, StreamResult& out) {
    WorldState& ws = state_of(world);
    ws.wanted_key = ChunkKey{cx, cz};
    ws.lead = lead;
    const int32_t r = ws.view_radius;
    ws.wanted_order =
        wanted_chunks(cx, cz, r, lead.first, lead.second, ws.velocity.first, ws.velocity.second);
    ws.stream_focus->publish(StreamFocus{1, cx, cz, r, lead.first, lead.second});
    ws.wanted = absl::flat_hash_set<ChunkKey>(ws.wanted_order.begin(), ws.wanted_order.end());
    // Room for every wanted chunk at once: growing moves every loaded Chunk again.
    ws.loaded.reserve(ws.wanted_order.size());

    const auto [vx, vz] = ws.velocity;
    const float speed = stream_length(vx, vz);
    if (speed >= 12.0f) pregen_look_ahead(ws.seed, ws.forest, r, fx, fz, vx, vz, ChunkKey{cx, cz}, ws.wanted);

    for (auto it = ws.loaded.begin(); it != ws.loaded.end();) {
        if (ws.wanted.contains(it->first)) {
            ++it;
            continue;
        }
        out.removed.push_back(it->first);
        ws.loaded.erase(it++);
    }
    std::sort(out.removed.begin(), out.removed.end());
    absl::erase_if(ws.remesh_dirty,
                   [&](const ChunkKey& k) { return !ws.wanted.contains(k) && !ws.in_flight.contains(k); });

    if (fluids_enabled() && speed > 20.0f && ws.kind == WorldKind::Biomes)
        prefetch_rivers_ahead(ws.seed, ws.kind, fx, fz, vx, vz);
}

bool opens_water(const World& world, const BlockPos& p) {
    const Block block = block_at(world, p);
    return opens_water(block, block == Block::Water ? world.aux_at(p) : 0);
}

// Wakes a natural water cell next to an opening so that the fluids flow into it.
void check_water(World& world, const BlockPos& p) {
    WorldState& ws = state_of(world);
    if (is_edited(world, p) || block_at(world, p) != Block::Water) return;
    for (const auto& n : water_exits(p)) {
        if (opens_water(world, n)) {
            schedule_block_update(ws.sim.block_updates, p, ws.sim.block_updates.tick + 5);
            return;
        }
    }
}

ChunkKey key_of(const BuiltChunk& built) {
    return {built.cx, built.cz};
}

void receive_builds(World& world, uint32_t budget, StreamResult& out) {
    WorldState& ws = state_of(world);
    for (uint32_t i = 0; i < budget; ++i) {
        auto message = ws.built_rx.try_recv();
        if (!message) break;
        if (const auto* skipped = std::get_if<ChunkKey>(&*message)) {
            ws.in_flight.erase(*skipped);
            continue;
        }
        auto& build = std::get<ChunkBuild>(*message);
        const ChunkKey key = key_of(build.built);
        ws.in_flight.erase(key);
        const bool was_loaded = ws.loaded.contains(key);
        const bool accept =
            ws.wanted.contains(key) && (!ws.remesh_dirty.contains(key) || (was_loaded && ws.remesh_enabled));
        if (!accept) continue;
        ws.loaded.insert_or_assign(key, std::move(build.chunk));
        out.built.push_back(std::move(build.built));
        for (const auto& p : build.water_checks)
            check_water(world, p);
    }
}

void receive_remeshes(World& world, StreamResult& out) {
    WorldState& ws = state_of(world);
    while (auto message = ws.remesh.remesh_rx.try_recv()) {
        const ChunkKey key = key_of(message->built);
        ws.in_flight.erase(key);
        if (!ws.wanted.contains(key)) continue;
        ws.loaded.insert_or_assign(key, std::move(message->chunk));
        out.built.insert(out.built.begin(), std::move(message->built));
    }
}

void dispatch_remeshes(World& world, int32_t cx, int32_t cz) {
    WorldState& ws = state_of(world);
    if (ws.remesh_dirty.empty() || !ws.remesh_enabled) return;
    struct Candidate {
        int64_t d2;
        ChunkKey key;
    };
    std::vector<Candidate> candidates;
    for (const auto& key : ws.remesh_dirty) {
        if (ws.in_flight.contains(key) || !ws.loaded.contains(key)) continue;
        const int64_t dx = static_cast<int64_t>(key.cx) - cx;
        const int64_t dz = static_cast<int64_t>(key.cz) - cz;
        if (std::abs(dx) > kRemeshReach || std::abs(dz) > kRemeshReach) continue;
        candidates.push_back({dx * dx + dz * dz, key});
    }
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        return std::tie(a.d2, a.key.cx, a.key.cz) < std::tie(b.d2, b.key.cx, b.key.cz);
    });
    if (candidates.size() > kRemeshPerCall) candidates.resize(kRemeshPerCall);
    for (const auto& c : candidates) {
        RemeshJob job{chunk_edits_with_border(world, c.key), ws.loaded.at(c.key)};
        // A failed send leaves the chunk dirty for a later call.
        if (!ws.remesh.remesh_tx || !ws.remesh.remesh_tx->try_send(std::move(job))) continue;
        ws.in_flight.insert(c.key);
        ws.remesh_dirty.erase(c.key);
    }
}

void request_builds(World& world, std::size_t cap) {
    WorldState& ws = state_of(world);
    for (const auto& key : ws.wanted_order) {
        if (ws.in_flight.size() >= cap) break;
        if (ws.in_flight.contains(key)) continue;
        if (ws.loaded.contains(key) && !ws.remesh_dirty.contains(key)) continue;
        // A full or closed channel ends the walk; the next call tries again.
        if (!ws.job_tx || !ws.job_tx->try_send(chunk_edits_with_border(world, key))) break;
        ws.in_flight.insert(key);
        ws.remesh_dirty.erase(key);
    }
}

// Blocks from (x, z) to the nearest chunk of the disc around (cx, cz) that is not loaded.
float nearest_missing(const World& world, float x, float z, int32_t cx, int32_t cz) {
    const WorldState& ws = state_of(world);
    const int32_t r = ws.view_radius;
    const int64_t limit = disc_limit(r);
    float best = kNoneMissing;
    for (int32_t dz = -r; dz <= r; ++dz) {
        for (int32_t dx = -r; dx <= r; ++dx) {
            if (static_cast<int64_t>(dx) * dx + static_cast<int64_t>(dz) * dz > limit) continue;
            const ChunkKey key{cx + dx, cz + dz};
            if (ws.loaded.contains(key)) continue;
            const float x0 = static_cast<float>(key.cx) * 24.0f;
            const float z0 = static_cast<float>(key.cz) * 24.0f;
            const float px = std::clamp(x, x0, x0 + 24.0f);
            const float pz = std::clamp(z, z0, z0 + 24.0f);
            best = std::min(best, stream_length(x - px, z - pz));
        }
    }
    return best;
}

}  // namespace

bool fast_motion() {
    return g_fast_motion.load(std::memory_order_relaxed) != 0;
}

void set_fast_motion(bool fast) {
    g_fast_motion.store(fast ? 1 : 0, std::memory_order_relaxed);
}

std::vector<ChunkKey> wanted_chunks(int32_t cx, int32_t cz, int32_t radius, int32_t lx, int32_t lz, float vx,
                                    float vz) {
    const int64_t limit = disc_limit(radius);
    const bool leading = lx != 0 || lz != 0;
    const int64_t m = std::max(std::abs(static_cast<int64_t>(lx)), std::abs(static_cast<int64_t>(lz)));
    const int64_t span = radius + m;

    const float speed = stream_length(vx, vz);
    const float inv = 1.0f / speed;
    const bool heading = std::isfinite(inv) && inv > 0.0f;
    const float ux = heading ? vx * inv : 0.0f;
    const float uz = heading ? vz * inv : 0.0f;
    const float w = std::min(speed / 60.0f, 1.0f);

    struct Entry {
        int64_t priority;
        int64_t dz;
        int64_t dx;
    };
    std::vector<Entry> entries;
    for (int64_t dz = -span; dz <= span; ++dz) {
        for (int64_t dx = -span; dx <= span; ++dx) {
            const bool in_disc = dx * dx + dz * dz <= limit;
            const bool ahead = leading && (lx - dx) * (lx - dx) + (lz - dz) * (lz - dz) <= limit;
            if (in_disc || ahead) entries.push_back({priority_key(dx, dz, limit, ux, uz, w), dz, dx});
        }
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return std::tie(a.priority, a.dz, a.dx) < std::tie(b.priority, b.dz, b.dx);
    });
    std::vector<ChunkKey> out;
    out.reserve(entries.size());
    for (const auto& e : entries)
        out.push_back({static_cast<int32_t>(cx + e.dx), static_cast<int32_t>(cz + e.dz)});
    return out;
}

WorldJob chunk_edits_with_border(const World& world, ChunkKey key) {
    const WorldState& ws = state_of(world);
    WorldJob job;
    job.key = key;
    const int64_t x_lo = static_cast<int64_t>(key.cx) * kChunkSize - 1;
    const int64_t z_lo = static_cast<int64_t>(key.cz) * kChunkSize - 1;
    const int64_t x_hi = x_lo + kChunkSize + 1;
    const int64_t z_hi = z_lo + kChunkSize + 1;
    for (int64_t dz = -1; dz <= 1; ++dz) {
        for (int64_t dx = -1; dx <= 1; ++dx) {
            const int64_t nx = key.cx + dx;
            const int64_t nz = key.cz + dz;
            if (nx < INT32_MIN || nx > INT32_MAX || nz < INT32_MIN || nz > INT32_MAX) continue;
            const auto chunk = ws.edits.find(ChunkKey{static_cast<int32_t>(nx), static_cast<int32_t>(nz)});
            if (chunk == ws.edits.end()) continue;
            for (const auto& [pos, block] : chunk->second) {
                if (pos.x < x_lo || pos.x > x_hi || pos.z < z_lo || pos.z > z_hi) continue;
                job.edits.push_back({pos, block});
            }
        }
    }
    if (!job.edits.empty() && !ws.aux_edits.empty()) {
        for (const auto& e : job.edits) {
            if (const auto a = ws.aux_edits.find(e.pos); a != ws.aux_edits.end())
                job.forms.push_back({e.pos, a->second});
        }
    }
    if (const auto cells = ws.plant_cells.find(key); cells != ws.plant_cells.end()) {
        job.plant_cells.assign(cells->second.begin(), cells->second.end());
        std::sort(job.plant_cells.begin(), job.plant_cells.end());
    }
    return job;
}

std::optional<ClampedFocus> clamp_focus(float x, float y, float z) {
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return std::nullopt;
    ClampedFocus f{std::clamp(x, -kFocusLimit, kFocusLimit), std::clamp(y, -kFocusLimit, kFocusLimit),
                   std::clamp(z, -kFocusLimit, kFocusLimit)};
    f.cx = base::floor_div(base::floor_to<int32_t>(f.x), kChunkSize);
    f.cz = base::floor_div(base::floor_to<int32_t>(f.z), kChunkSize);
    return f;
}

StreamResult stream_world(World& world, float fx, float fy, float fz) {
    WorldState& ws = state_of(world);
    StreamResult out;
    const auto focus = clamp_focus(fx, fy, fz);
    if (!focus) return out;
    const auto [x, y, z, cx, cz] = *focus;
    const auto t0 = now(world);

    if (ws.kind != WorldKind::Hell) far_hand_off(world, x, y, z, cx, cz, out);
    const auto t1 = now(world);
    ws.stage_ms.far_ms = ms_between(t0, t1);

    update_velocity(world, x, y, z, t1);
    const auto lead = look_ahead(world);
    if (!ws.wanted_key || *ws.wanted_key != ChunkKey{cx, cz} || ws.lead != lead || ws.view_radius_changed) {
        ws.view_radius_changed = false;
        rebuild_wanted(world, cx, cz, lead, x, z, out);
    }
    const float w = motion_weight(world);

    const auto workers = static_cast<float>(ws.world_workers.size());
    const float view_distance = view_distance_of(ws.view_radius);
    const auto cap = static_cast<std::size_t>(std::round(w * workers) + 2.0f * workers);
    const float near =
        1.0f - std::clamp(ws.nearest_missing / std::max(view_distance * 0.5f, 1.0f), 0.0f, 1.0f);
    const float urgency = std::isnan(near) ? w : std::max(w, near);
    const auto budget = static_cast<uint32_t>(std::round(urgency * 9.0f)) + 3;
    ws.fast_motion = w > 0.25f;
    set_fast_motion(ws.fast_motion);
    const auto t2 = now(world);
    ws.stage_ms.wanted_ms = ms_between(t1, t2);

    receive_builds(world, budget, out);
    receive_remeshes(world, out);
    dispatch_remeshes(world, cx, cz);
    request_builds(world, cap);
    ws.nearest_missing = nearest_missing(world, x, z, cx, cz);
    out.nearest_missing = ws.nearest_missing;
    const auto t3 = now(world);
    ws.stage_ms.exchange_ms = ms_between(t2, t3);

    // The decoration feeds: ground props, then cave props, sea life and flora props, then trees.
    if (is_overworld(ws.kind)) update_ground_prop_cells(world, x, z);
    const auto t_props = now(world);
    ws.stage_ms.ground_props_ms = ms_between(t3, t_props);
    const auto t_decor = now(world);
    stream_cave_props(world, x, y, z);
    stream_sea_decor(world, x, z);
    stream_sea_life(world, x, z);
    stream_river_life(world, x, z);
    // Flora props: every kind but Islands and the Moon (the feed checks the kind itself).
    update_flora_feed(ws.flora_props, world, x, y, z);
    ws.stage_ms.decor_ms = ms_between(t_decor, now(world));
    const auto t4 = now(world);
    if (ws.forest == ForestGenerator::Models && is_overworld(ws.kind))
        stream_trees(world, {x, y, z}, view_distance);
    ws.stage_ms.trees_ms = ms_between(t4, now(world));
    return out;
}

}  // namespace mf::world
