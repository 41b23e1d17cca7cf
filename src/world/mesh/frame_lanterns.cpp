#include "world/mesh/frame_lanterns.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/num.h"
#include "world/core/sections.h"

namespace mf::world {
namespace {

constexpr float kMaxPriority = 1024.0f;
constexpr float kBlockedPenalty = 44.0f;
constexpr int32_t kBoxReach = 13;
constexpr std::size_t kCandidateSlots = 17;

struct Candidate {
    float priority = std::numeric_limits<float>::infinity();
    std::array<float, 3> position{};
    uint8_t kind = 0;
};

struct Glow {
    float intensity;
    std::array<float, 3> colour;
    float radius;
};

// Lanterns (lamp kind 0) glow softer and shorter than torches.
Glow lamp_glow(uint32_t lamp_kind) {
    if (lamp_kind == 0) return {18.0f, {1.0f, 0.4f, 0.1f}, 11.0f};
    return {22.0f, {1.0f, 0.34f, 0.065f}, 13.0f};
}

// The column of a cell in a light record's 26 x 26 grid, or -1 outside it.
int64_t column_index(const ChunkLight& light, int32_t x, int32_t z) {
    const int64_t dx = int64_t{x} - light.x0, dz = int64_t{z} - light.z0;
    if (dx < 0 || dx >= kChunkSide || dz < 0 || dz >= kChunkSide) return -1;
    return dz * kChunkSide + dx;
}

using Cell = std::array<int32_t, 3>;

bool blocks(const ResidentLights& r, const Cell& q) {
    return lantern_cell_blocks(r, q[0], q[1], q[2]);
}

// A wall stops the box on axis a: the cell blocks and so does a neighbour on each other axis.
bool is_wall(const ResidentLights& r, Cell q, int a) {
    if (!blocks(r, q)) return false;
    for (const int axis : {(a + 1) % 3, (a + 2) % 3}) {
        Cell lo = q, hi = q;
        --lo[axis];
        ++hi[axis];
        if (!blocks(r, lo) && !blocks(r, hi)) return false;
    }
    return true;
}

void clip_box(const ResidentLights& r, LanternSlot& slot) {
    Cell c;
    for (int a = 0; a < 3; ++a) {
        c[a] = base::floor_to<int32_t>(slot.position[a]);
        slot.box_min[a] = slot.position[a] - float(kBoxReach);
        slot.box_max[a] = slot.position[a] + float(kBoxReach);
    }
    for (int a = 0; a < 3; ++a) {
        for (const int s : {-1, 1}) {
            for (int32_t k = 1; k <= kBoxReach; ++k) {
                Cell q = c;
                q[a] += s * k;
                if (!is_wall(r, q, a)) continue;
                if (s > 0)
                    slot.box_max[a] = float(q[a]);
                else
                    slot.box_min[a] = float(q[a] + 1);
                break;
            }
        }
    }
}

float priority_at(const ResidentLights& r, const LampLight& lamp, const std::array<float, 3>& p,
                  const std::array<float, 3>& camera) {
    const float dx = p[0] - camera[0], dy = p[1] - camera[1], dz = p[2] - camera[2];
    const float d2 = dx * dx + dy * dy + dz * dz;
    const float w = lamp.kind == 0 ? 1.0f : 0.8181818f;
    float v = (d2 + 1.8f * dy * dy) * w;
    if (!(v < kMaxPriority)) return v;
    const float dist = std::max(std::sqrt(d2), 0.001f);
    const int32_t n = base::saturating_cast<int32_t>(std::ceil(dist));
    const float ux = dx / dist, uy = dy / dist, uz = dz / dist;
    for (int32_t i = 1; i < n; ++i) {
        const float t = float(i);
        const Cell q{base::floor_to<int32_t>(camera[0] + ux * t), base::floor_to<int32_t>(camera[1] + uy * t),
                     base::floor_to<int32_t>(camera[2] + uz * t)};
        if (q == lamp.cell) continue;
        if (blocks(r, q)) return v + kBlockedPenalty;
    }
    return v;
}

void insert_candidate(std::array<Candidate, kCandidateSlots>& slots, std::size_t& filled,
                      const Candidate& c) {
    if (c.priority > kMaxPriority || !(c.priority < slots.back().priority)) return;
    std::size_t at = 0;
    while (at < filled && slots[at].priority <= c.priority)
        ++at;
    for (std::size_t i = kCandidateSlots - 1; i > at; --i)
        slots[i] = slots[i - 1];
    slots[at] = c;
    filled = std::min(filled + 1, kCandidateSlots);
}

}  // namespace

const ChunkLight* ResidentLights::find(ChunkKey key) const {
    const auto it = std::lower_bound(chunks.begin(), chunks.end(), key,
                                     [](const auto& entry, ChunkKey k) { return entry.first < k; });
    return it != chunks.end() && it->first == key ? it->second : nullptr;
}

bool lantern_cell_blocks(const ResidentLights& resident, int32_t x, int32_t y, int32_t z) {
    const ChunkLight* light = resident.find(chunk_key_of(x, z));
    if (light == nullptr) return false;
    if (y < kMinY) return true;
    if (y > kMaxY) return false;
    const int64_t column = column_index(*light, x, z);
    if (column < 0) return false;
    const auto level = static_cast<uint32_t>(y - kMinY);
    const uint32_t word = level / 64;
    if (word >= light->words_per_column) return false;
    return (light->blocking[static_cast<std::size_t>(column) * light->words_per_column + word] >>
            (level % 64)) &
           1u;
}

float lamp_priority(const ResidentLights& resident, const LampLight& lamp,
                    const std::array<float, 3>& camera) {
    return priority_at(resident, lamp, lamp_light_position(lamp), camera);
}

std::array<float, 3> lamp_light_position(const LampLight& lamp) {
    if (lamp.kind == 1) {
        return {lamp.base[0] + 0.7f * lamp.direction[0], lamp.base[1] + 0.7f * lamp.direction[1],
                lamp.base[2] + 0.7f * lamp.direction[2]};
    }
    return {lamp.base[0], lamp.base[1] + -0.44830704f, lamp.base[2]};
}

float lantern_reach(uint8_t kind) {
    switch (kind) {
        case 0:
            return 0.0f;
        case 1:
            return 13.0f;
        case 2:
            return 11.0f;
        case 3:
            return 10.0f;
        case 4:
            return 7.0f;
        case 5:
            return 6.0f;
        default:
            return 9.0f;
    }
}

std::vector<std::array<int32_t, 3>> exposed_lava_cells(std::span<const std::array<int32_t, 3>> lava,
                                                       const ChunkLight& light) {
    std::vector<std::array<int32_t, 3>> out;
    for (const auto& cell : lava) {
        const int64_t column = column_index(light, cell[0], cell[2]);
        if (column < 0 || int64_t{cell[1]} + 6 >= light.ceilings[static_cast<std::size_t>(column)])
            out.push_back(cell);
    }
    return out;
}

void select_frame_lanterns(FrameLanterns& out, const ResidentLights& resident,
                           const std::array<float, 3>& camera, std::span<const CallerLight> caller_lights,
                           std::vector<FarLight>& far_lights) {
    std::array<Candidate, kCandidateSlots> slots{};
    std::size_t filled = 0;
    for (const auto& [key, light] : resident.chunks) {
        for (const LampLight& lamp : light->lamps) {
            const auto p = lamp_light_position(lamp);
            const uint8_t kind = lamp.kind == 0 ? 2 : 1;
            insert_candidate(slots, filled, {priority_at(resident, lamp, p, camera), p, kind});
        }
    }

    out = FrameLanterns{};
    const std::size_t nc = std::min(caller_lights.size(), kMaxCallerLights);
    const std::size_t nw = std::min(filled, kFrameLanternSlots - nc);
    // The fade edge: lanterns fade in as they come within reach of the last slot kept.
    const float edge = std::sqrt(std::min(slots[kFrameLanternSlots - nc].priority, kMaxPriority));
    std::size_t n = 0;
    for (std::size_t i = 0; i < nc; ++i) {
        LanternSlot& e = out.entries[n++];
        e.position = caller_lights[i].position;
        e.fade = 1.0f;
        e.kind = float(caller_lights[i].kind);
        e.reach = lantern_reach(caller_lights[i].kind);
    }
    for (std::size_t i = 0; i < nw; ++i) {
        LanternSlot& e = out.entries[n++];
        e.position = slots[i].position;
        e.fade = std::clamp((edge - std::sqrt(slots[i].priority)) / 2.5f, 0.0f, 1.0f);
        e.kind = float(slots[i].kind);
        e.reach = lantern_reach(slots[i].kind);
    }
    for (std::size_t i = 0; i < n; ++i)
        clip_box(resident, out.entries[i]);
    out.count = n;

    for (const auto& [key, light] : resident.chunks) {
        for (const LampLight& lamp : light->lamps) {
            const auto p = lamp_light_position(lamp);
            float fade = 0.0f;
            for (std::size_t i = nc; i < n; ++i) {
                if (out.entries[i].position == p) {
                    fade = out.entries[i].fade;
                    break;
                }
            }
            const Glow g = lamp_glow(lamp.kind);
            const float luma = 0.2126f * g.colour[0] + 0.7152f * g.colour[1] + 0.0722f * g.colour[2];
            FarLight f;
            f.position = p;
            for (int c = 0; c < 3; ++c)
                f.colour[c] = g.colour[c] * g.intensity * (1.0f - fade) / luma;
            f.radius = g.radius;
            const int64_t column = column_index(*light, lamp.cell[0], lamp.cell[2]);
            if (column >= 0 && int64_t{lamp.cell[1]} + 6 < light->ceilings[static_cast<std::size_t>(column)])
                f.radius = 0.0f;
            f.weight = 1.0f;
            far_lights.push_back(f);
        }
        const auto lava = exposed_lava_cells(light->lava_glow, *light);
        if (lava.empty()) continue;
        Cell lo = lava.front(), hi = lava.front();
        for (const Cell& c : lava) {
            for (int a = 0; a < 3; ++a) {
                lo[a] = std::min(lo[a], c[a]);
                hi[a] = std::max(hi[a], c[a]);
            }
        }
        const float glow = std::pow(float(lava.size()), 0.75f);
        const float ex = float(hi[0] - lo[0]), ey = float(hi[1] - lo[1]), ez = float(hi[2] - lo[2]);
        FarLight f;
        f.position = {float(lo[0] + hi[0]) / 2.0f + 0.5f, float(lo[1] + hi[1]) / 2.0f + 1.5f,
                      float(lo[2] + hi[2]) / 2.0f + 0.5f};
        f.colour = {11.197757f * glow, 3.583282f * glow, 0.783843f * glow};
        f.radius = std::sqrt(ex * ex + ey * ey + ez * ez) / 2.0f + 10.0f;
        f.weight = 0.25f;
        far_lights.push_back(f);
    }
}

}  // namespace mf::world
