#include "models/props/props.h"

#include <bit>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <map>
#include <tuple>

#include "base/num.h"
#include "base/panic.h"
#include "models/animated.h"
#include "models/bones.h"
#include "models/posing.h"
#include "models/shapes.h"

namespace mf::models {

namespace {

using TileKey = std::tuple<uint64_t, int32_t, int32_t>;

// Per-thread caches of the seaside searches; emptied when they grow past 4096 entries.
template <class V>
struct TileCache {
    std::map<TileKey, std::optional<V>> entries;
    const std::optional<V>& get(const TileKey& key, const std::function<std::optional<V>()>& compute) {
        if (auto it = entries.find(key); it != entries.end()) return it->second;
        auto value = compute();
        if (entries.size() > 4096) entries.clear();
        return entries.insert_or_assign(key, std::move(value)).first->second;
    }
};

int32_t tile_of(float v, float size) {
    return base::saturating_cast<int32_t>(std::floor(v / size));
}

float u24(uint64_t r, int bit) {
    return float((r >> bit) & 0xFFFFFF) / 16777216.0f;
}

}  // namespace

uint64_t prop_position_hash(int32_t a, int32_t b, int32_t c) {
    const uint64_t h0 = uint64_t(int64_t(a)) * 0x517cc1b727220a95ull ^
                        uint64_t(int64_t(b)) * 0xc4ceb9fe1a85ec53ull ^
                        uint64_t(int64_t(c)) * 0x9e3779b97f4a7c15ull;
    return h0 ^ (h0 >> 30);
}

uint64_t prop_mix(uint64_t h, uint64_t salt) {
    uint64_t m = (h ^ salt) * 0xbf58476d1ce4e5b9ull;
    m ^= m >> 27;
    m *= 0x94d049bb133111ebull;
    m ^= m >> 31;
    return m;
}

void draw_crops_and_gulls(const PropWorld& world, const glm::vec3& v, float t,
                          std::vector<PosedPart>& parts) {
    const int32_t xi = base::saturating_cast<int32_t>(std::floor(v.x));
    const int32_t zi = base::saturating_cast<int32_t>(std::floor(v.z));
    const int32_t cx = base::floor_div<int32_t>(xi, 24);
    const int32_t cz = base::floor_div<int32_t>(zi, 24);
    if (world.for_each_edit) {
        const uint32_t fixture = first_shape_ids().first_fixture_shape;
        for (int32_t dz = -3; dz <= 3; ++dz) {
            for (int32_t dx = -3; dx <= 3; ++dx) {
                world.for_each_edit(
                    cx + dx, cz + dz, [&](int32_t x, int32_t y, int32_t z, world::Block block) {
                        int stage;
                        switch (block) {
                            case world::Block::WheatSprout:
                                stage = 0;
                                break;
                            case world::Block::WheatGreen:
                                stage = 1;
                                break;
                            case world::Block::WheatRipe:
                                stage = 2;
                                break;
                            default:
                                return;
                        }
                        const float ey = float(y) - v.y, ex = float(x) + 0.5f - v.x,
                                    ez = float(z) + 0.5f - v.z;
                        if (ey * ey + ex * ex + ez * ez > 5184.0f) return;
                        const uint64_t h = prop_position_hash(x, y, z);
                        const int q = int(prop_mix(h, 0xc509) & 3);
                        const float s = 0.94f + 0.12f * float(prop_mix(h, 0xc50a) % 100) / 100.0f;
                        glm::mat4 m =
                            glm::translate(glm::mat4(1.0f), {float(x) + 0.5f, float(y), float(z) + 0.5f});
                        m = glm::rotate(m, float(q) * base::kHalfPi, {0.0f, 1.0f, 0.0f});
                        m = glm::scale(m, {1.0f, s, 1.0f});
                        PosedPart p;
                        p.model = m;
                        p.packed_material = 251;
                        p.shape = uint16_t(fixture + uint32_t(stage));
                        parts.push_back(p);
                    });
            }
        }
    }
    if (world.kind != 9) return;

    static thread_local TileCache<GullSite> sites;
    static thread_local TileCache<GullPerch> perches;
    const uint32_t fixture = first_shape_ids().first_fixture_shape;
    const int32_t tx = tile_of(v.x, 288.0f), tz = tile_of(v.z, 288.0f);
    for (int32_t dz = -2; dz <= 2; ++dz) {
        for (int32_t dx = -2; dx <= 2; ++dx) {
            const auto& site = sites.get({world.seed, tx + dx, tz + dz},
                                         [&] { return world.seaside_spawn(world.seed, tx + dx, tz + dz); });
            if (!site) continue;
            if (std::hypot(site->x - v.x, site->z - v.z) > site->r + 760.0f) continue;
            const float A = t * site->w / site->r + site->c;
            const glm::vec3 g{site->x + site->r * std::cos(A), 2.58f + 0.06f * std::sin(1.3f * t + site->c),
                              site->z + site->r * std::sin(A)};
            const float d = glm::length(g - v);
            if (d > 760.0f || d < 12.0f) continue;
            const float sg = site->w < 0.0f ? -1.0f : 1.0f;
            const float yaw = std::atan2(sg * std::sin(A), -sg * std::cos(A));
            const float bank = 0.06f * sg + 0.05f * std::sin(0.9f * t + site->c);
            const float pitch = 0.025f * std::cos(1.1f * t + 2.0f * site->c);
            const glm::quat q = glm::angleAxis(yaw, glm::vec3(0, 1, 0)) *
                                glm::angleAxis(bank, glm::vec3(0, 0, 1)) *
                                glm::angleAxis(pitch, glm::vec3(1, 0, 0));
            PosedPart p;
            p.model = glm::translate(glm::mat4(1.0f), g) * glm::mat4_cast(q);
            p.tint = {1.0f, 1.0f, 1.0f, 0.0f};
            p.packed_material = 251;
            p.shape = uint16_t(fixture + 3);
            parts.push_back(p);
        }
    }

    const Model& gull = animated_model("seagull");
    const Clip& fly = clip_named(gull, "fly");
    const Clip& glide = clip_named(gull, "glide");
    const int32_t px = tile_of(v.x, 144.0f), pz = tile_of(v.z, 144.0f);
    for (int32_t dz = -2; dz <= 2; ++dz) {
        for (int32_t dx = -2; dx <= 2; ++dx) {
            const auto& perch = perches.get({world.seed, px + dx, pz + dz}, [&] {
                return world.seaside_perch(world.seed, px + dx, pz + dz);
            });
            if (!perch) continue;
            if (std::hypot(perch->position.x - v.x, perch->position.z - v.z) > 240.0f) continue;
            const float dir = (perch->hash & 2) ? -1.0f : 1.0f;
            const glm::mat4 flock_bank = glm::rotate(glm::mat4(1.0f), -0.35f * dir, {0.0f, 0.0f, 1.0f});
            for (uint32_t i = 0; i < perch->count; ++i) {
                const uint64_t r = std::rotl(perch->hash, int(9 * i + 1));
                const float e = 6.0f + 12.0f * u24(r, 27);
                const float speed = 6.0f + 3.0f * u24(r, 19);
                const float R = 9.0f + 15.0f * u24(r, 40);
                const float phi = 6.28f * u24(r, 7);
                const float th = t * dir * speed / R + phi;
                const float k = 1.0f + 0.18f * std::sin(0.21f * t + float(i));
                const glm::vec3 pos{perch->position.x + k * R * std::cos(th),
                                    perch->position.y + e + 1.5f * std::sin(1.7f * float(i) + 0.5f * t),
                                    perch->position.z + k * R * std::sin(th)};
                if (glm::length(pos - v) > 240.0f) continue;
                const float g = float(std::rotl(r, 41) >> 40) / 16777216.0f;
                const Clip& clip = std::sin(0.13f * t + 7.0f * g) > -0.2f ? glide : fly;
                const float j = float(std::rotl(r, 47) >> 40) / 16777216.0f;
                const Pose pose = sample_clip(gull, clip, t + j * clip.length);
                const float yaw = std::atan2(dir * std::sin(th), -dir * std::cos(th));
                const glm::mat4 root =
                    glm::rotate(glm::translate(glm::mat4(1.0f), pos), yaw, {0.0f, 1.0f, 0.0f}) * flock_bank;
                const auto bones = pose_world_matrices(gull, pose, root);
                push_bone_instances(gull, bones, parts, glm::vec4(1.0f), BoneFilter::all());
            }
        }
    }
}

}  // namespace mf::models
