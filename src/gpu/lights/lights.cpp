#include "gpu/lights/lights.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <map>

#include "base/num.h"
#include "gpu/lights/light_kinds.h"

namespace mf::gpu {

namespace {

constexpr uint8_t glow_kind = 5;
constexpr int32_t chunk_side = 24;
const glm::vec3 far_cluster_colour(11.197757f, 3.5832822f, 0.7838429f);

float distance2(const glm::vec3& a, const glm::vec3& b) {
    const glm::vec3 d = a - b;
    return glm::dot(d, d);
}

void sort_by_distance(std::vector<LightPoint>::iterator first, std::vector<LightPoint>::iterator last,
                      const glm::vec3& camera) {
    std::stable_sort(first, last, [&](const LightPoint& a, const LightPoint& b) {
        return distance2(a.position, camera) < distance2(b.position, camera);
    });
}

struct Pool {
    glm::vec4 weighted{0.0f};  // Σ l·x, Σ l·y, Σ l·z, Σ l
    glm::vec3 colour{0.0f};
    float reach = 0.0f;
    float weight = 0.0f;
    glm::vec3 lo, hi;
};

struct Candidate {
    const Pool* pool;
    glm::vec3 centre;
    float priority;
};

}  // namespace

FarPoolKey far_light_pool_key(const glm::vec3& p, const glm::vec3& camera) {
    const float d = glm::distance(p, camera);
    const float levels = std::floor(std::log2(std::max(d / 128.0f, 1.0f)));
    const uint8_t level = static_cast<uint8_t>(std::min(levels, 4.0f));
    const float edge = static_cast<float>(4 << level);
    return {level, base::floor_to<int32_t>(p.x / edge), base::floor_to<int32_t>(p.y / edge),
            base::floor_to<int32_t>(p.z / edge)};
}

float luminance(const glm::vec3& c) {
    return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b;
}

std::optional<LightSource> light_source_of_kind(uint8_t kind, const glm::vec3& position, float intensity,
                                                bool unlit) {
    if (kind < 1 || kind > kLightKinds.size()) return std::nullopt;
    const LightKind& k = kLightKinds[kind - 1];
    const glm::vec3 base(k.colour[0], k.colour[1], k.colour[2]);
    const glm::vec3 colour = base / luminance(base) * k.strength * intensity;
    return LightSource{position, colour, unlit ? 0.0f : k.range, 1.0f};
}

ChosenLights choose_frame_lights(std::span<const LightPoint> points, const glm::vec3& camera) {
    std::vector<LightPoint> a, b;
    for (const LightPoint& p : points) {
        if (p.kind == 0) continue;
        if (p.kind == glow_kind) {
            b.push_back(p);
            continue;
        }
        const bool near_other = std::any_of(a.begin(), a.end(), [&](const LightPoint& q) {
            return distance2(p.position, q.position) <= 1.0f;
        });
        if (!near_other) a.push_back(p);
    }
    // The first light is the one the player holds: it keeps its place.
    if (a.size() > 2) sort_by_distance(a.begin() + 1, a.end(), camera);
    sort_by_distance(b.begin(), b.end(), camera);

    ChosenLights out;
    for (size_t i = 0; i < a.size() && out.chosen.size() < max_moving_lights; ++i)
        out.chosen.push_back(a[i]);
    for (const LightPoint& p : b) {
        if (out.chosen.size() >= max_moving_lights) break;
        if (!(distance2(p.position, camera) < 900.0f)) continue;
        const bool crowded = std::any_of(out.chosen.begin(), out.chosen.end(), [&](const LightPoint& q) {
            return !(distance2(p.position, q.position) > 9.0f);
        });
        if (!crowded) out.chosen.push_back(p);
    }
    if (!out.chosen.empty() && out.chosen[0].kind != glow_kind) out.handheld_lantern = out.chosen[0].kind;
    return out;
}

void adjust_lantern_header(std::span<glm::vec4> lanterns, uint8_t handheld_lantern,
                           uint8_t lighting_control) {
    if (handheld_lantern != 0 && lighting_control == 5 && !lanterns.empty()) lanterns[0].w = 0.0f;
}

std::vector<LightSource> gather_light_records(const LightGathering& in) {
    std::vector<LightSource> records;
    for (const LightPoint& p : in.chosen) {
        if (p.kind == glow_kind) continue;
        if (auto s = light_source_of_kind(p.kind, p.position)) records.push_back(*s);
    }
    for (const Lantern& l : in.lanterns) {
        const int32_t cx = base::floor_div(l.x, chunk_side), cz = base::floor_div(l.z, chunk_side);
        if (in.chunk_loaded && in.chunk_loaded(cx, cz)) continue;
        const glm::vec3 at(static_cast<float>(l.x) + 0.5f, static_cast<float>(l.y) + 0.6f,
                           static_cast<float>(l.z) + 0.5f);
        if (auto s = light_source_of_kind(l.kind, at, 1.0f, l.unlit != 0)) records.push_back(*s);
    }
    const float min_distance = 0.93f * in.view_distance;
    for (const FarLightCluster& c : in.clusters) {
        const float dx = c.position.x - in.camera.x, dz = c.position.z - in.camera.z;
        if (!(dx * dx + dz * dz > min_distance * min_distance)) continue;
        const float count = static_cast<float>(std::max<uint32_t>(c.count, 1));
        records.push_back({c.position, std::pow(count, 0.75f) * far_cluster_colour, c.radius + 10.0f, 0.25f});
    }
    return records;
}

FarLightPools build_far_light_pools(const glm::vec3& camera, std::vector<LightSource> lights) {
    std::map<FarPoolKey, Pool> pools;
    for (const LightSource& s : lights) {
        const float l = luminance(s.colour);
        if (!(l > 0.0001f)) continue;
        const glm::vec3& p = s.position;
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) continue;
        auto [it, fresh] = pools.try_emplace(far_light_pool_key(p, camera));
        Pool& pool = it->second;
        if (fresh) pool.lo = pool.hi = p;
        pool.weighted += glm::vec4(p, 1.0f) * l;
        pool.colour += s.colour;
        pool.reach = std::max(pool.reach, s.reach);
        pool.weight = std::max(pool.weight, s.weight);
        pool.lo = glm::min(pool.lo, p);
        pool.hi = glm::max(pool.hi, p);
    }
    std::vector<Candidate> candidates;
    candidates.reserve(pools.size());
    for (const auto& [key, pool] : pools) {
        const glm::vec3 centre = glm::vec3(pool.weighted) / pool.weighted.w;
        const float priority = luminance(pool.colour) / std::max(distance2(centre, camera), 16.0f);
        candidates.push_back({&pool, centre, priority});
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.priority > b.priority; });
    FarLightPools out;
    out.count = static_cast<uint32_t>(std::min(candidates.size(), max_far_light_pools));
    for (uint32_t i = 0; i < out.count; ++i) {
        const Pool& pool = *candidates[i].pool;
        const float radius = pool.reach > 0.0f ? pool.reach + 0.5f * glm::length(pool.hi - pool.lo) : 0.0f;
        out.slots[2 * i] = glm::vec4(candidates[i].centre, radius);
        out.slots[2 * i + 1] = glm::vec4(pool.colour, pool.weight);
    }
    return out;
}

FarLightPools frame_far_lights(uint8_t lighting_control, const glm::vec3& camera,
                               std::vector<LightSource> lights) {
    if ((lighting_control & 6) == 2) return {};
    return build_far_light_pools(camera, std::move(lights));
}

uint64_t light_list_key(std::span<const std::array<float, 5>> lights) {
    uint64_t hash = empty_light_key;
    for (const auto& light : lights) {
        for (float v : light) {
            const int32_t w = base::saturating_cast<int32_t>(std::round(v * 4.0f));
            hash = (hash ^ static_cast<uint32_t>(w)) * 0x1000000001b3ull;
        }
    }
    return hash;
}

void note_chunk_lanterns(KnownLanterns& known, world::ChunkKey key, const world::ChunkLight& light) {
    std::vector<Lantern> lanterns;
    lanterns.reserve(light.lamps.size());
    for (const world::LampLight& lamp : light.lamps)
        lanterns.push_back({lamp.cell[0], lamp.cell[1], lamp.cell[2], uint8_t(lamp.kind == 0 ? 2 : 1), 0});
    if (lanterns.empty()) {
        if (known.by_chunk.erase(key) == 0) return;
    } else {
        known.by_chunk[key] = std::move(lanterns);
    }
    known.all.clear();
    for (const auto& [k, list] : known.by_chunk)
        known.all.insert(known.all.end(), list.begin(), list.end());
}

FrameLights frame_lights(const FrameLightInput& in) {
    std::vector<LightPoint> points;
    for (const world::ShapeInstance& instance : in.instances) {
        const world::InstanceLight light = world::instance_light(instance);
        if (light.kind != 0) points.push_back({light.position, light.kind, {}});
    }
    const ChosenLights chosen = choose_frame_lights(points, in.camera);
    std::vector<world::CallerLight> callers;
    for (const LightPoint& p : chosen.chosen)
        callers.push_back({{p.position.x, p.position.y, p.position.z}, p.kind});

    static const world::ResidentLights no_chunks;
    const world::ResidentLights& resident = in.resident ? *in.resident : no_chunks;
    world::FrameLanterns lanterns;
    std::vector<world::FarLight> far;
    select_frame_lanterns(lanterns, resident, {in.camera.x, in.camera.y, in.camera.z}, callers, far);

    FrameLights out;
    static_assert(sizeof(lanterns.entries) == sizeof(out.lanterns));
    std::memcpy(out.lanterns.data(), lanterns.entries.data(), sizeof(out.lanterns));
    adjust_lantern_header(out.lanterns, chosen.handheld_lantern, in.lighting_control);
    out.active_lanterns = static_cast<uint32_t>(lanterns.count);
    out.handheld_lantern = chosen.handheld_lantern;

    LightGathering gathering;
    gathering.chosen = chosen.chosen;
    gathering.lanterns = in.known_lanterns;
    gathering.chunk_loaded = [&](int32_t cx, int32_t cz) { return resident.find({cx, cz}) != nullptr; };
    gathering.clusters = in.clusters;
    gathering.camera = in.camera;
    gathering.view_distance = in.view_distance;
    std::vector<LightSource> records = gather_light_records(gathering);
    for (const world::FarLight& f : far) {
        records.push_back({{f.position[0], f.position[1], f.position[2]},
                           {f.colour[0], f.colour[1], f.colour[2]},
                           f.radius,
                           f.weight});
    }
    out.far = frame_far_lights(in.lighting_control, in.camera, std::move(records));
    return out;
}

void light_field_key(LightFieldRequest& request, std::vector<std::array<float, 5>> lights) {
    request.key = light_list_key(lights);
    request.lights = std::move(lights);
}

}  // namespace mf::gpu
