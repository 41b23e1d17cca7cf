#include "audio/sound_sites.h"

#include <algorithm>
#include <cmath>

#include "base/num.h"
#include "world/core/smooth_mode.h"
#include "world/core/thread_modes.h"
#include "world/gen/waters/crevasse_falls.h"
#include "world/relief/extreme_relief.h"
#include "world/relief/extreme_relief_layout.h"
#include "world/water/waterfall_sites.h"

namespace mf::audio {
namespace {

constexpr float kReliefMargin = 300.0f;
constexpr int32_t kGroupTop = 3;
constexpr float kGroupReach = 150.0f;
constexpr int32_t kChunk = 24;

float drop_of(const SoundSite& s) {
    return static_cast<float>(std::max(s.top_level - s.bottom_level, 0));
}

// The nearest cascade of the relief features near (x, z) and the group it falls with.
std::optional<std::pair<SoundSite, SoundSite>> relief_entry(uint64_t seed, float x, float z) {
    if (!world::extreme_relief_allowed(seed)) return std::nullopt;
    const auto& features = world::extreme_relief_layout(seed).features;
    std::vector<SoundSite> near, all;
    for (const auto& f : features) {
        const bool close = std::hypot(f.centre_x - x, f.centre_z - z) <= f.radius + kReliefMargin;
        for (const auto& fall : f.falls) {
            const SoundSite s = world::extreme_fall_waterfall(fall);
            if (close) near.push_back(s);
            all.push_back(s);
        }
    }
    return relief_fall_group(near, all, x, z);
}

struct CrevasseCache {
    bool filled = false;
    uint64_t seed = 0;
    int32_t cx = 0, cz = 0;
    std::vector<SoundSite> sites;
};

}  // namespace

std::optional<std::pair<SoundSite, SoundSite>> relief_fall_group(std::span<const SoundSite> near,
                                                                 std::span<const SoundSite> all, float x,
                                                                 float z) {
    std::optional<SoundSite> nearest;
    float best = 0.0f;
    for (const SoundSite& s : near) {
        const float d = std::hypot(s.top_x - x, s.top_z - z);
        if (!nearest || d < best) {
            nearest = s;
            best = d;
        }
    }
    if (!nearest) return std::nullopt;
    // Falls whose brinks lie within three levels and 150 blocks of the nearest one sound as one.
    float flow = 0.0f;
    int32_t bottom = nearest->bottom_level;
    for (const SoundSite& s : all) {
        if (std::abs(s.top_level - nearest->top_level) > kGroupTop) continue;
        if (!(std::hypot(s.top_x - nearest->top_x, s.top_z - nearest->top_z) < kGroupReach)) continue;
        flow += s.half_width;
        bottom = std::min(bottom, s.bottom_level);
    }
    SoundSite span = *nearest;
    span.half_width = std::max(flow, nearest->half_width);
    span.bottom_level = bottom;
    return std::pair{span, *nearest};
}

float site_magnitude(const SoundSite& span) {
    return std::sqrt(span.half_width / 3.0f) * std::sqrt(drop_of(span) / 20.0f);
}

float site_distance(const SoundSite& n, float x, float y, float z) {
    const float h = std::hypot(x - n.top_x, z - n.top_z);
    const float a = std::max(h - 0.8f * n.half_width, 0.0f);
    const float mid = static_cast<float>(n.top_level + n.bottom_level) / 2.0f;
    const float b = std::max(std::fabs(y - mid) - 0.5f * drop_of(n), 0.0f);
    return std::sqrt(a * a + b * b);
}

void add_site_entry(SiteLevels& levels, const SoundSite& span, const SoundSite& nearest, float x, float y,
                    float z) {
    const float m = site_magnitude(span);
    const float V = site_distance(nearest, x, y, z);
    const float small_share = 1.0f - base::smooth01((m - 0.45f) / 0.4f);
    const float small =
        std::pow(5.0f / std::max(V, 5.0f), 1.1f) * (1.0f - base::smooth01((V - 27.5f) / 22.5f)) * small_share;
    const float duck = small > 0.01f ? 1.0f - 0.65f * small_share : 1.0f;
    const float G = base::smooth01((m - 1.1f) / 1.1f);
    const float r = 18.0f + 12.0f * G, R = 180.0f + 200.0f * G;
    const float giant =
        G * std::pow(r / std::max(V, r), 1.1f) * (1.0f - base::smooth01((V - 0.55f * R) / (0.45f * R)));
    levels.small = std::max(levels.small, small);
    levels.duck = std::min(levels.duck, duck);
    levels.giant = std::max(levels.giant, giant);
}

float crevasse_level(const SoundSite& c, float x, float y, float z) {
    const float m = std::clamp(site_magnitude(c), 0.4f, 1.5f);
    const float V = site_distance(c, x, y, z);
    const float r = 4.0f * m + 6.0f, R = 50.0f * m + 50.0f;
    return std::min(m, 1.0f) * std::pow(r / std::max(V, r), 1.1f) *
           (1.0f - base::smooth01((V - 0.55f * R) / (0.45f * R)));
}

SiteLevels sound_site_levels(uint64_t seed, bool biomes_world, float x, float y, float z) {
    SiteLevels levels;
    if (!biomes_world) return levels;
    world::WaterfallSite water;
    if (world::fluids_enabled()) {
        const world::ScopedThreadMode lookup_only(world::ThreadMode::NoWaitRivers);
        water = world::nearest_river_node(seed, x, z);
    } else {
        water = world::nearest_river_node(seed, x, z);
    }
    if (water.found) add_site_entry(levels, water.fall, water.fall, x, y, z);
    if (const auto relief = relief_entry(seed, x, z))
        add_site_entry(levels, relief->first, relief->second, x, y, z);
    const int32_t cx = base::floor_div(base::floor_to<int32_t>(x), kChunk);
    const int32_t cz = base::floor_div(base::floor_to<int32_t>(z), kChunk);
    for (const SoundSite& c : crevasse_sound_sites(seed, cx, cz))
        levels.crevasse = std::max(levels.crevasse, crevasse_level(c, x, y, z));
    return levels;
}

std::vector<SoundSite> crevasse_sound_sites(uint64_t seed, int32_t cx, int32_t cz) {
    thread_local CrevasseCache cache;
    if (!cache.filled || cache.seed != seed || cache.cx != cx || cache.cz != cz) {
        const float x0 = static_cast<float>(kChunk * cx - kChunk),
                    z0 = static_cast<float>(kChunk * cz - kChunk);
        cache.sites =
            world::crevasse_waterfalls_in_rect(seed, x0, z0, x0 + 3.0f * kChunk, z0 + 3.0f * kChunk);
        cache.filled = true;
        cache.seed = seed;
        cache.cx = cx;
        cache.cz = cz;
    }
    return cache.sites;
}

}  // namespace mf::audio
