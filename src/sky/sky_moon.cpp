#include "sky/sky_moon.h"

#include <algorithm>
#include <cmath>

#include "base/num.h"
#include "sky/sky_bodies.h"
#include "world/core/block.h"

namespace mf::sky {
namespace {

// Squared horizontal distance from the axis at and beyond which there is no ground: (0.97 R)².
constexpr float kDiscLimit = 1019243.8125f;
constexpr float kRadiusSquared = 1083264.75f;
constexpr float kCellSize = 36.0f;
constexpr float kPresence = 0.55f;
constexpr float kFadeStart = 0.55f;
constexpr float kFadeSpan = 0.34999996f;

constexpr uint32_t kPresenceSalt = 0x8dbae5d9u;
constexpr uint32_t kRadiusSalt = 0x505b1893u;
constexpr uint32_t kCentreXSalt = 0xba25b255u;
constexpr uint32_t kCentreZSalt = 0x85406574u;

}  // namespace

uint32_t site_cell_hash(int32_t i, int32_t j) {
    return (static_cast<uint32_t>(i) * 0x8da6b343u) ^ (static_cast<uint32_t>(j) * 0xd8163841u);
}

float site_cell_unit(uint32_t hash, uint32_t salt) {
    uint32_t v = hash ^ salt;
    v ^= v >> 13;
    v *= 0x5bd1e995u;
    return static_cast<float>((v & 0xffffffu) ^ (v >> 15)) * (1.0f / 16777216.0f);
}

bool site_cell_has_crater(int32_t i, int32_t j) {
    return site_cell_unit(site_cell_hash(i, j), kPresenceSalt) <= kPresence;
}

std::optional<int32_t> site_cell_feature(int32_t x, int32_t z) {
    const float cx = (static_cast<float>(x) + 0.5f) - 2600.0f;
    const float cz = (static_cast<float>(z) + 0.5f) + 3400.0f;
    const float d = cx * cx + cz * cz;
    if (!(d < kDiscLimit)) return std::nullopt;
    const auto i0 = base::saturating_cast<int32_t>(std::floor(cx / kCellSize));
    const auto j0 = base::saturating_cast<int32_t>(std::floor(cz / kCellSize));
    float m = 0.0f;
    for (int32_t dj = -1; dj <= 1; ++dj) {
        for (int32_t di = -1; di <= 1; ++di) {
            const int32_t i = i0 + di;
            const int32_t j = j0 + dj;
            const uint32_t h = site_cell_hash(i, j);
            if (site_cell_unit(h, kPresenceSalt) > kPresence) continue;
            const float u = site_cell_unit(h, kRadiusSalt);
            const float rc = 13.0f * u * u + 5.0f;
            const float ox =
                kCellSize * ((static_cast<float>(i) + 0.2f) + 0.6f * site_cell_unit(h, kCentreXSalt));
            const float oz =
                kCellSize * ((static_cast<float>(j) + 0.2f) + 0.6f * site_cell_unit(h, kCentreZSalt));
            const float ex = cx - ox;
            const float ez = cz - oz;
            const float t = std::sqrt(ex * ex + ez * ez) / rc;
            // The bowl, then the rim that peaks at the crater's edge (added however far away).
            if (t < 1.0f) m = m + 0.22f * rc * (t * t - 1.0f);
            const float e = (t - 1.0f) / 0.3f;
            m = m + (0.22f * rc) * 0.35f * std::exp(-(e * e));
        }
    }
    // The craters fade out towards the rim of the cap.
    const float n = std::clamp((std::sqrt(d) / kSkyMoonRadius - kFadeStart) / kFadeSpan, 0.0f, 1.0f);
    const float s = (3.0f - 2.0f * n) * n * n;
    const float height = std::sqrt(kRadiusSquared - d) + 6000.0f + (1.0f - s) * m;
    return base::saturating_cast<int32_t>(std::round(height));
}

std::optional<float> site_surface_at(float x, float z) {
    const auto h = site_cell_feature(base::floor_to<int32_t>(x), base::floor_to<int32_t>(z));
    if (!h) return std::nullopt;
    return static_cast<float>(*h);
}

bool moon_relief_shown(const MoonReliefView& view) {
    if (view.moon_flag || (view.body_index >= 2 && view.body_index <= 6)) return false;
    if (!view.globe_position || !view.relief_baked) return false;
    const auto zone = site_zone_at(*view.globe_position, 4000.0f);
    return zone && zone->body == 10;
}

void moon_surface_patch(const glm::vec3& viewpoint, std::vector<models::PosedPart>& parts,
                        bool relief_shown) {
    if (relief_shown) return;
    const auto cx = base::floor_to<int32_t>(viewpoint.x);
    const auto cz = base::floor_to<int32_t>(viewpoint.z);
    const auto below = site_cell_feature(cx, cz);
    if (!below || viewpoint.y - static_cast<float>(*below) > kPatchHeight) return;
    const uint32_t gravel = world::block_face_tile(world::Block::Gravel, 1, 1);
    const uint32_t andesite = world::block_face_tile(world::Block::Andesite, 0, 1);
    constexpr int32_t r = kPatchReach;
    for (int32_t dz = -r; dz <= r; ++dz) {
        for (int32_t dx = -r; dx <= r; ++dx) {
            if (dx * dx + dz * dz > r * r) continue;
            const int32_t x = cx + dx;
            const int32_t z = cz + dz;
            const auto h = site_cell_feature(x, z);
            if (!h) continue;
            // The lowest neighbour on the disc; one off the disc never lowers it.
            std::optional<int32_t> lowest;
            for (const auto& [nx, nz] :
                 {std::pair{x + 1, z}, std::pair{x - 1, z}, std::pair{x, z + 1}, std::pair{x, z - 1}}) {
                const auto nh = site_cell_feature(nx, nz);
                if (nh && (!lowest || *nh < *lowest)) lowest = nh;
            }
            int32_t box = lowest ? *h - std::min(*h - 1, *lowest) : 1;
            box = std::clamp(box, 1, 4);
            const auto shade_step = (static_cast<uint32_t>(x) ^ (7u * static_cast<uint32_t>(z))) & 7u;
            const float k = 0.8f + static_cast<float>(shade_step) * 0.2f / 7.0f;
            const auto fh = static_cast<float>(box);
            models::PosedPart part;
            part.model = glm::mat4(1.0f);
            part.model[1][1] = fh;
            part.model[3] = glm::vec4(static_cast<float>(x) + 0.5f, static_cast<float>(*h) - fh / 2.0f,
                                      static_cast<float>(z) + 0.5f, 1.0f);
            part.tint = {0.62f * k, 0.61f * k, 0.6f * k, 1.0f};
            part.packed_material =
                ((static_cast<uint32_t>(x) ^ static_cast<uint32_t>(z)) & 3u) == 0 ? gravel : andesite;
            part.shape = 0;
            parts.push_back(part);
        }
    }
}

}  // namespace mf::sky
