#include "game/creatures/wildlife/wildlife.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/vec2.hpp>
#include <limits>

#include "base/hash.h"
#include "base/num.h"
#include "base/panic.h"
#include "base/switches.h"
#include "base/thread.h"
#include "world/gen/column/column_cache.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

struct KindRow {
    std::string_view name;
    float speed = 0.0f;      // angular speed of the path, rad/s
    float radius = 0.0f;     // path radius along x (0.62 of it along z)
    float bob = 0.0f;        // vertical bob amplitude
    float clearance = 0.0f;  // kept from the floor and the surface, times the size
    float depth = -1.0f;     // fraction of the water depth at spawn; below 0: seeded
};

constexpr std::array<KindRow, kWildKinds> kKinds{{
    {"Atlantic mackerel", 0.61f, 2.5f, 0.15f, 0.32f, -1.0f},
    {"Rainbow wrasse", 0.39f, 1.45f, 0.22f, 0.32f, 0.64f},
    {"Ocean sunfish", 0.15f, 2.15f, 0.34f, 0.74f, -1.0f},
    {"Manta ray", 0.17f, 4.0f, 0.24f, 0.32f, 0.73f},
    {"Hawksbill turtle", 0.19f, 2.65f, 0.44f, 0.32f, 0.21f},
    {"Reef shark", 0.25f, 4.6f, 0.35f, 0.55f, -1.0f},
    {"Bell jellyfish", 0.14f, 0.68f, 0.40f, 0.45f, -1.0f},
    {"Shore crab", 0.20f, 0.62f, 0.0f, 0.0f, 0.97f},
    {"Trail hatchet"},
    {"Forge hammer"},
    {"Boar spear"},
    {"Basalt cobble"},
    {"Mountain boulder"},
    {"Split marble"},
    {"Pumice stone"},
}};

constexpr float kStep = 0.16f;          // seconds between creature updates in one cell
constexpr int32_t kWindow = 3;          // Chebyshev radius of the window of cells
constexpr float kSoundReach2 = 29.16f;  // 5.4²
constexpr float kCloseFish2 = 7.84f;    // 2.8²

// The seeded uniform of a state and a salt: the top 24 bits of the finaliser.
float uniform(uint64_t state, uint64_t salt) {
    return base::unit_float(base::splitmix64(state ^ salt));
}

int32_t cheb(int32_t ax, int32_t az, int32_t bx, int32_t bz) {
    const int64_t dx = std::abs(int64_t(ax) - bx), dz = std::abs(int64_t(az) - bz);
    return int32_t(std::min<int64_t>(std::max(dx, dz), std::numeric_limits<int32_t>::max()));
}

bool in_window(int32_t x, int32_t z, int32_t cx, int32_t cz) {
    return cheb(x, z, cx, cz) <= kWindow;
}

bool has_worker(const Wildlife& w) {
    return w.jobs.has_value() && w.results.has_value();
}

void drop_worker(Wildlife& w) {
    w.jobs.reset();
    w.results.reset();
}

bool is_pending(const Wildlife& w, int32_t x, int32_t z) {
    return std::find(w.pending.begin(), w.pending.end(), std::pair{x, z}) != w.pending.end();
}

void forget_taken(Wildlife& w) {
    std::erase_if(w.creatures, [&](const WildCreature& c) { return w.taken.contains(c.id); });
}

// Takes in every finished cell that is still wanted; a worker whose channel closed is let go so
// that a later cell change can start another.
void drain_results(Wildlife& w, int32_t cx, int32_t cz) {
    for (;;) {
        base::RecvResult<WildCellResult> got = w.results->try_recv();
        if (!got) {
            if (got.error() == base::RecvError::Disconnected) drop_worker(w);
            return;
        }
        const auto it = std::find(w.pending.begin(), w.pending.end(), std::pair{got->x, got->z});
        if (it == w.pending.end() || got->generation != w.generation || !in_window(got->x, got->z, cx, cz))
            continue;
        *it = w.pending.back();
        w.pending.pop_back();
        for (const WildCreature& c : got->creatures)
            if (!w.taken.contains(c.id)) w.creatures.push_back(c);
    }
}

void start_worker(Wildlife& w) {
    auto [job_tx, job_rx] = base::unbounded<WildJob>();
    auto [result_tx, result_rx] = base::unbounded<WildCellResult>();
    w.generation = 0;
    w.pending.clear();
    const world::GroundSampler sampler = w.sampler;
    auto spawned = spawn_named(
        "morrowfen-wildlife-cells",
        [jobs = std::move(job_rx), results = std::move(result_tx), sampler]() mutable {
            wildlife_worker(std::move(jobs), std::move(results), sampler);
        },
        SpawnOptions{.below_normal_priority = true});
    if (!spawned) return;  // inline generation goes on; a later cell change tries again
    spawned->detach();
    w.jobs = std::move(job_tx);
    w.results = std::move(result_rx);
}

struct Placed {
    glm::vec3 position{0.0f};
    float yaw = 0.0f;
};

// Where the closed path puts a creature at time t, before the ground is consulted.
Placed path_at(const WildCreature& c, float t, glm::vec3 player) {
    if (c.kind >= kFirstWildStone) return {c.base, c.phase};
    if (c.kind > kWildCrab) panic("a wild creature of kind " + std::to_string(c.kind) + " has no path");
    const KindRow& k = kKinds[c.kind];
    const float theta = k.speed * t + c.phase;
    const float s = std::sin(theta), co = std::cos(theta);
    Placed p;
    p.position = {c.base.x + k.radius * co, c.base.y + k.bob * std::sin(1.78f * theta),
                  c.base.z + 0.62f * k.radius * s};
    p.yaw = std::atan2(-s, 0.62f * co);
    if (c.kind == kWildCrab) p.yaw += 1.4f;  // it walks sideways
    if (c.kind <= 1) {
        // Small fish shy away from the player.
        const float d = glm::length(p.position - player);
        const float w = std::clamp(1.0f - d / 2.8f, 0.0f, 1.0f);
        glm::vec2 a{p.position.x - player.x, p.position.z - player.z};
        const float len = glm::length(a);
        a = len > 0.0f ? a / len : glm::vec2(0.0f);
        p.position.x += 0.76f * w * a.x;
        p.position.z += 0.76f * w * a.y;
        p.yaw = std::atan2(w * a.x - s, 0.62f * co + w * a.y);
    }
    return p;
}

// Sets the creature on its ground; whether it is shown, and whether it is in water.
std::pair<bool, bool> settle(WildCreature& c, glm::vec3& at, const WildGround& ground, bool offload) {
    const int32_t ix = base::floor_to<int32_t>(at.x), iz = base::floor_to<int32_t>(at.z);
    if (offload && ground.cell_block(ix, base::floor_to<int32_t>(at.y), iz) == world::kNotLoaded)
        return {false, false};
    float g = c.ground;
    if (ix != c.ground_x || iz != c.ground_z) {
        c.ground_x = ix;
        c.ground_z = iz;
        c.ground = g = float(ground.height(ix, iz));
    }
    const auto water_at = [&](float y) {
        return ground.block(ix, base::floor_to<int32_t>(y), iz) == world::Block::Water;
    };
    if (c.kind < kWildCrab) {
        const float clear = kKinds[c.kind].clearance * c.size;
        const float low = g + clear, high = 3.0f - clear;
        if (!(high > low)) return {false, false};
        at.y = std::min(high, std::max(low, at.y));
        const bool wet = water_at(at.y);
        return {wet, wet};
    }
    if (c.kind == kWildCrab) {
        at.y = g + 0.11f * c.size;
        if (!(g <= 3.0f)) return {false, false};
        const bool wet = water_at(at.y);
        return {wet, wet};
    }
    at.y = g - 0.028f;
    const int32_t y = base::floor_to<int32_t>(g + 0.02f);
    const bool on_rock =
        ground.block(ix, y, iz) == world::Block::Air && world::is_solid(ground.block(ix, y - 1, iz));
    return {on_rock, false};
}

uint64_t whole_seconds(float now) {
    return now > 0.0f ? base::saturating_cast<uint64_t>(now) : 0;
}

}  // namespace

std::string_view wild_kind_name(WildKind kind) {
    return kind < kWildKinds ? kKinds[kind].name : std::string_view{};
}

void populate_wild_cell(uint64_t seed, int32_t cell_x, int32_t cell_z, std::vector<WildCreature>& out,
                        world::GroundSampler sampler) {
    if (!sampler) sampler = &world::sample_column_cached;
    const uint64_t sx = static_cast<uint64_t>(static_cast<int64_t>(cell_x));
    const uint64_t sz = static_cast<uint64_t>(static_cast<int64_t>(cell_z));
    const uint64_t state = base::splitmix64(seed ^ std::rotl(sz, 31) ^ (sx * 515792189ull));
    const auto u = [&](uint64_t k) { return uniform(state, k); };

    const int32_t px = cell_x * 16 + 2 + int32_t(12.0f * u(0));
    const int32_t pz = cell_z * 16 + 2 + int32_t(12.0f * u(1));
    const world::Column column = sampler(seed, px, pz);
    const int32_t H = column.height;
    const uint8_t C = column.terrain_class;
    const int64_t E = 3 - int64_t(H);

    WildKind kind = 0;
    int count = 0;
    float f = 1.7f;
    if (C == 4 || C >= 5 || (C == 1 && state % 3 == 0)) {
        static constexpr WildKind kForest[] = {11, 12, 11, 13}, kRock[] = {12, 13, 11, 12},
                                  kShore[] = {11, 14, 14, 13};
        const WildKind* row = C == 4 ? kForest : C >= 5 ? kRock : kShore;
        kind = row[(state >> 23) & 3];
        count = 2;
        f = 3.0f;
    } else if (E <= 0 || C == 3) {
        return;
    } else if (C == 2 || E < 3) {
        if (state % 3 != 0) {
            kind = 0;
            count = 5;
        } else {
            kind = kWildCrab;
            count = 1;
        }
    } else {
        switch (state % 14) {
            case 0:
            case 1:
            case 2:
                kind = 0, count = 5;
                break;
            case 3:
            case 4:
                kind = 1, count = 3;
                break;
            case 5:
                kind = 2, count = 1;
                break;
            case 6:
                kind = E < 5 ? 7 : 3, count = 1;
                break;
            case 7:
            case 8:
                kind = 4, count = 1;
                break;
            case 9:
                kind = E < 6 ? 7 : 5, count = 1;
                break;
            case 10:
            case 11:
                kind = 6, count = 2;
                break;
            default:
                kind = 7, count = 1;
                break;
        }
    }

    const float angle0 = u(0x2d) * base::kTwoPi;
    float y = float(H);
    if (E > 0) {
        const float h = kKinds[kind].depth >= 0.0f ? kKinds[kind].depth : 0.27f + 0.43f * u(0x38);
        y = 3.0f - std::min(float(E) * h, 7.5f);
    }
    const float cx = float(px) + 0.5f, cz = float(pz) + 0.5f;
    const uint64_t s2 = state ^ 0xac343451dc22ull;
    for (int i = 1; i <= count; ++i) {
        const uint64_t L = base::splitmix64((uint64_t(i) * 0x3458dd53a2dull) ^ s2);
        const auto v = [&](uint64_t k) { return uniform(L, k); };
        WildCreature c;
        c.id = L;
        c.cell_x = cell_x;
        c.cell_z = cell_z;
        c.ground_x = c.ground_z = std::numeric_limits<int32_t>::min();
        c.base = {cx + (v(1) - 0.5f) * f, y + (v(4) - 0.5f) * 0.37f, cz + (v(2) - 0.5f) * f};
        c.phase = angle0 + 0.64f * v(5);
        c.size = 0.83f + 0.29f * v(3);
        c.previous = c.position = c.base;
        c.kind = kind;
        c.fresh = 1;
        c.shown = 0;
        out.push_back(c);
    }
}

std::optional<WildSound> tick_wildlife(Wildlife& w, const WildGround& ground, uint64_t seed, glm::vec3 player,
                                       float now, const WildStreaming& streaming) {
    const int32_t cx = base::floor_to<int32_t>(player.x) >> 4;
    const int32_t cz = base::floor_to<int32_t>(player.z) >> 4;
    const bool strained = streaming.fast_travel || streaming.loaded_margin < 48.0f;
    const bool offload = streaming.fluids_on && strained;

    // T1: how this call stands to the last window.
    const bool reset = !(w.has_cell && cx == w.last_cell_x && cz == w.last_cell_z && now >= w.last_update);
    const bool keep = w.has_cell && now >= w.last_update && streaming.fluids_on;
    const bool rebuild = !keep;

    // T2: finished cells.
    if (has_worker(w) && w.has_cell) drain_results(w, cx, cz);

    bool sound_due = false;
    if (!reset) {
        // T3: at most one update per 0.16 s in the same cell.
        if (now - w.last_update < kStep) return std::nullopt;
        sound_due = now >= w.next_sound;
    } else {
        // T4: what of the old window stays.
        if (keep) {
            std::erase_if(w.creatures,
                          [&](const WildCreature& c) { return !in_window(c.cell_x, c.cell_z, cx, cz); });
        } else {
            w.creatures.clear();
            if (has_worker(w)) {
                ++w.generation;
                w.pending.clear();
            }
        }
        // T5: the worker and where the new cells are made.
        if (keep && offload && !has_worker(w)) start_worker(w);
        if (has_worker(w))
            std::erase_if(w.pending,
                          [&](const auto& cell) { return !in_window(cell.first, cell.second, cx, cz); });
        const bool inline_cells = !has_worker(w) || rebuild || !offload;
        // T6: the cells of the window not asked for before.
        for (int32_t dz = -kWindow; dz <= kWindow; ++dz)
            for (int32_t dx = -kWindow; dx <= kWindow; ++dx) {
                const int32_t x = cx + dx, z = cz + dz;
                if (keep && in_window(x, z, w.last_cell_x, w.last_cell_z)) continue;
                if (inline_cells) {
                    populate_wild_cell(seed, x, z, w.creatures, w.sampler);
                    continue;
                }
                if (is_pending(w, x, z)) continue;
                if (w.jobs->send(WildJob{seed, x, z, w.generation})) w.pending.emplace_back(x, z);
            }
        forget_taken(w);
        w.has_cell = true;
        w.last_cell_x = cx;
        w.last_cell_z = cz;
    }

    // T7, T8: every creature along its path, and the nearest one that may speak.
    const float t = now + kStep;
    std::optional<WildSound> sound;
    float best = kSoundReach2;
    for (WildCreature& c : w.creatures) {
        Placed p = path_at(c, t, player);
        const auto [shown, wet] = settle(c, p.position, ground, offload);
        c.shown = shown ? 1 : 0;
        if (c.fresh) {
            c.previous = p.position;
            c.previous_yaw = p.yaw;
        } else {
            c.previous = c.position;
            c.previous_yaw = c.yaw;
        }
        c.position = p.position;
        c.yaw = p.yaw;
        c.fresh = 0;

        if (!sound_due || !wet || c.kind > 10) continue;
        const glm::vec3 to = c.position - player;
        const float d2 = glm::dot(to, to);
        if (!(d2 < best)) continue;
        const glm::vec3 moved = c.position - c.previous;
        const float m2 = glm::dot(moved, moved);
        const bool close_fish = c.kind < 2 && d2 < kCloseFish2;
        std::string_view name;
        if (close_fish && m2 > 0.001f)
            name = "reef_rustle";
        else if (c.kind == kWildCrab && m2 > 0.00017f)
            name = "crab_scuttle";
        else if (c.kind != kWildCrab && m2 > 0.004f)
            name = "reef_rustle";
        else
            continue;
        sound = WildSound{std::string(name), c.position, close_fish ? 0.31f : 0.20f};
        best = d2;
        w.next_sound = now + 3.1f + 2.8f * uniform(c.id, whole_seconds(now));
    }

    // T9.
    w.last_update = now;
    return sound;
}

std::optional<WildSound> tick_wildlife(Wildlife& wildlife, const world::World& world, glm::vec3 player,
                                       float now, WildStreaming streaming) {
    streaming.fluids_on = base::fluids_on();
    const WildGround ground{
        [&](int32_t x, int32_t z) { return world::world_height_at(world, x, z); },
        [&](int32_t x, int32_t y, int32_t z) {
            return world::block_at(world, {x, y, z});
        },
        [&](int32_t x, int32_t y, int32_t z) {
            return world::world_cell_block(world, {x, y, z});
        },
    };
    return tick_wildlife(wildlife, ground, world.seed(), player, now, streaming);
}

void wildlife_worker(base::Receiver<WildJob> jobs, base::Sender<WildCellResult> results,
                     world::GroundSampler sampler) {
    lower_current_thread_priority();
    while (std::optional<WildJob> job = jobs.recv()) {
        WildCellResult made{job->x, job->z, job->generation, {}};
        populate_wild_cell(job->seed, job->x, job->z, made.creatures, sampler);
        if (!results.send(std::move(made))) return;
    }
}

float wild_blend(const Wildlife& wildlife, float clock) {
    return std::clamp((clock - wildlife.last_update) / kStep, 0.0f, 1.0f);
}

std::optional<glm::vec3> take_wild_creature(Wildlife& wildlife, uint64_t id, float clock) {
    auto& list = wildlife.creatures;
    const auto it = std::find_if(list.begin(), list.end(),
                                 [&](const WildCreature& c) { return c.id == id && c.shown == 1; });
    if (it == list.end()) return std::nullopt;
    const WildCreature taken = *it;
    *it = list.back();
    list.pop_back();
    if (!wildlife.taken.insert(taken.id).second) return std::nullopt;
    const float a = wild_blend(wildlife, clock);
    return taken.previous * (1.0f - a) + taken.position * a;
}

}  // namespace mf::game
