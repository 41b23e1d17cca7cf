#include "audio/place_ambience.h"

#include <algorithm>
#include <cmath>

#include "audio/sound_sites.h"
#include "base/num.h"
#include "world/core/smooth_mode.h"
#include "world/relief/extreme_relief.h"
#include "world/relief/extreme_relief_layout.h"
#include "world/seeds/world_kind.h"
#include "world/stream/sim/world_sim.h"
#include "world/stream/world.h"

namespace mf::audio {
namespace {

constexpr float kLavaRetry = 0.45f;
constexpr int kLavaTries = 4;
constexpr float kRefreshSeconds = 0.5f;
constexpr float kRefreshMove = 6.0f;
constexpr float kSeaReach = 14.0f;

float place_draw(PlaceAmbience& s) {
    s.random = s.random * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<float>(s.random >> 40) * 0x1p-24f;
}

// The slow swell of a landmark loop, from three phases.
float swell(float K, float a, float b, float c) {
    return 0.825f + 0.175f * (0.5f * std::sin(a + 0.083f * K) + 0.3f * std::sin(b + 0.191f * K) +
                              0.2f * std::sin(c + 0.037f * K));
}

void refresh_here(PlaceAmbience& s, const world::World& w, glm::vec3 p) {
    s.landmarks = landmark_ambience(w.seed(), w.kind() == world::WorldKind::Biomes, p.x, p.y, p.z);
    s.refresh_timer = kRefreshSeconds;
    s.last = p;
}

}  // namespace

AmbienceLoops landmark_ambience(uint64_t seed, bool biomes_world, float x, float y, float z) {
    const SiteLevels levels = sound_site_levels(seed, biomes_world, x, y, z);
    float small = levels.small * 0.75f, canyon = 0.0f;
    AmbienceLoops out;
    if (biomes_world && std::isfinite(x) && std::isfinite(z) && world::extreme_relief_allowed(seed)) {
        for (const world::ExtremeFeature& f : world::extreme_relief_layout(seed).features) {
            const float d = std::hypot(f.centre_x - x, f.centre_z - z), R = f.radius;
            const float near = 1.0f - base::smooth01((d - 0.55f * R) / (0.6f * R));
            const float core = 1.0f - base::smooth01(d / (0.6f * R));
            if (!(near > 0.005f)) continue;
            using K = world::ExtremeKind;
            switch (f.kind) {
                case K::TitanTablelands:
                case K::GreatRift:
                    canyon = std::max(canyon, 0.5f * near);
                    break;
                case K::TheAbyss:
                    out.emplace_back("amb_abyss", 0.35f * near + 0.5f * core);
                    break;
                case K::TheCataract:
                    break;  // its falls are sound sites
                case K::NeedleForest:
                    canyon = std::max(canyon, 0.32f * near);
                    break;
                case K::Caldera:
                    out.emplace_back("amb_caldera", 0.3f * near + 0.55f * core);
                    break;
                case K::SkyArches:
                    out.emplace_back("amb_sea_arches", 0.45f * near);
                    break;
                case K::CascadeTerraces:
                    small = std::max(small, 0.55f * near);
                    break;
            }
        }
    }
    out.emplace_back("amb_canyon_wind", canyon);
    out.emplace_back("amb_waterfall_small", std::min(small, 0.85f));
    out.emplace_back("amb_waterfall_giant", levels.giant * 0.95f);
    out.emplace_back("amb_waterfall_crevasse", levels.crevasse * 0.8f);
    out.emplace_back("", levels.duck);
    return out;
}

float sea_life_nearness(PlaceAmbience& s, uint64_t seed, glm::vec3 p) {
    const int64_t tx = base::floor_div<int64_t>(base::floor_to<int64_t>(p.x), world::kSeaLifeTile);
    const int64_t tz = base::floor_div<int64_t>(base::floor_to<int64_t>(p.z), world::kSeaLifeTile);
    if (!s.sea_tile || *s.sea_tile != std::pair{tx, tz} || s.sea_seed != seed) {
        s.sea_tile = std::pair{tx, tz};
        s.sea_seed = seed;
        s.sea_life.clear();
        const int64_t reach = static_cast<int64_t>(kSeaReach) / world::kSeaLifeTile + 1;
        for (int64_t x = tx - reach; x <= tx + reach; ++x)
            for (int64_t z = tz - reach; z <= tz + reach; ++z)
                for (const auto& piece :
                     world::sea_life_of_tile(seed, static_cast<int32_t>(x), static_cast<int32_t>(z)))
                    if (!piece.meadow)
                        s.sea_life.emplace_back(piece.position[0], piece.position[1], piece.position[2]);
    }
    float best = 0.0f;
    for (const glm::vec3& q : s.sea_life) {
        const glm::vec3 d = q - p;
        best = std::max(best, 1.0f - std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) / kSeaReach);
    }
    return best;
}

std::optional<SoundCue> update_place_ambience(PlaceAmbience& s, const world::World& w, glm::vec3 p,
                                              const PlaceInput& in, std::vector<LoopRequest>& loops) {
    const float dt = std::isnan(in.dt) ? 0.0f : std::clamp(in.dt, 0.0f, 0.5f);
    const float e = in.gain;
    s.elapsed += dt;
    s.refresh_timer -= dt;
    const bool moon = w.kind() == world::WorldKind::Moon;

    if (world::fluids_enabled() && !s.worker.started() && s.worker.start()) refresh_here(s, w, p);
    const glm::vec3 moved = p - s.last;
    const bool due = s.refresh_timer <= 0.0f ||
                     moved.x * moved.x + moved.y * moved.y + moved.z * moved.z > kRefreshMove * kRefreshMove;
    if (!s.worker.started()) {
        if (due) refresh_here(s, w, p);
    } else {
        if (auto answer = s.worker.poll()) {
            s.landmarks = std::move(*answer);
            s.pending = false;
        }
        if (!s.pending && due) {
            s.pending = s.worker.request({w.seed(), w.kind() == world::WorldKind::Biomes, p.x, p.y, p.z});
            s.refresh_timer = kRefreshSeconds;
            s.last = p;
        }
    }

    float G = 0.0f;
    if (!moon) {
        const float q = std::clamp((p.y - 700.0f) / 300.0f, 0.0f, 1.0f);
        G = q * q * (3.0f - 2.0f * q);
    }
    float duck = 1.0f;
    if (!s.landmarks.empty()) {
        const float K = s.elapsed;
        const float sea = swell(K, 2.2f, 5.06f, 1.54f), canyon = swell(K, 4.1f, 9.43f, 2.87f),
                    abyss = swell(K, 1.3f, 2.99f, 0.91f);
        for (const auto& [name, gain] : s.landmarks) {
            if (name.empty()) {
                duck = gain;
                continue;
            }
            const float F = name == "amb_sea_arches"    ? sea
                            : name == "amb_canyon_wind" ? canyon
                            : name == "amb_abyss"       ? abyss
                                                        : 1.0f;
            const float g = gain * F * (1.0f - G) * (1.0f - G) * (in.under_water ? 0.25f : 1.0f);
            if (g > 0.002f) loops.push_back({std::string(name), g * e, 0.0f});
        }
    }
    if (in.under_water && !moon) {
        const float algae = sea_life_nearness(s, w.seed(), p) * 0.62f;
        if (algae > 0.002f) loops.push_back({"amb_underwater_algae", algae * e, 0.0f});
        if (in.lantern_held) loops.push_back({"amb_underwater_lantern", 0.42f * e, 0.0f});
    }
    if (moon || G > 0.01f) {
        const float wgt = moon ? 1.0f : G;
        const float breath = 0.3f * wgt * (0.9f + 0.1f * std::sin(0.31f * s.elapsed));
        const float hum = 0.18f * wgt;
        const float drift = moon ? 0.14f : 0.48f * G;
        if (breath > 0.002f) loops.push_back({"amb_suit_breath", breath * e, 0.0f});
        if (hum > 0.002f) loops.push_back({"amb_suit_hum", hum * e, 0.0f});
        if (drift > 0.002f) loops.push_back({"amb_space_drift", drift * e, 0.0f});
    }
    for (LoopRequest& r : loops)
        if (r.name == "amb_waterfall") r.gain *= duck;

    if (in.under_water || !in.in_play || moon) return std::nullopt;
    s.lava_timer -= dt;
    if (s.lava_timer > 0.0f) return std::nullopt;
    s.lava_timer = kLavaRetry;
    const int32_t y = base::floor_to<int32_t>(p.y) - 3;
    for (int i = 0; i < kLavaTries; ++i) {
        const float angle = base::kTwoPi * place_draw(s);
        const float radius = 12.0f * place_draw(s) + 2.0f;
        const int32_t x = base::floor_to<int32_t>(p.x + std::cos(angle) * radius);
        const int32_t z = base::floor_to<int32_t>(p.z + std::sin(angle) * radius);
        const auto hit = world::find_lava_surface(w, x, y, z, 9);
        if (!hit) continue;
        s.lava_timer = 1.6f * place_draw(s) + 0.5f;
        const float pitch = std::clamp(0.3f * place_draw(s) + 0.85f, 0.45f, 2.4f);
        const float loud = 0.55f * e;
        SoundCue cue;
        cue.kind = 1;
        cue.position = glm::vec3(static_cast<float>(hit->x) + 0.5f, static_cast<float>(hit->y) + 1.0f,
                                 static_cast<float>(hit->z) + 0.5f);
        cue.name = "lava_pop";
        cue.volume = std::isnan(loud) ? 0.0f : std::clamp(loud, 0.0f, 2.0f);
        cue.pitch = pitch;
        return cue;
    }
    return std::nullopt;
}

}  // namespace mf::audio
