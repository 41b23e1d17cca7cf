#include "audio/ambience.h"

#include <algorithm>
#include <cmath>

#include "base/num.h"
#include "world/core/block.h"
#include "world/core/smooth_mode.h"
#include "world/gen/column/column_cache.h"
#include "world/stream/world.h"
#include "world/water/waterfall_sites.h"

namespace mf::audio {
namespace {

constexpr float kSurveySeconds = 0.55f;
constexpr float kFastMoverWait = 0.45f;

void survey(AmbienceSurvey& s, const world::World& w, glm::vec3 p) {
    const uint64_t seed = w.seed();
    const int32_t X = base::floor_to<int32_t>(p.x), Y = base::floor_to<int32_t>(p.y),
                  Z = base::floor_to<int32_t>(p.z);
    struct Sample {
        int32_t dx, dz;
        float weight;
    };
    static constexpr Sample kSamples[9] = {
        {0, 0, 1.0f / 3.0f},     {6, 0, 0.125f},          {-6, 0, 0.125f},
        {0, 6, 0.125f},          {0, -6, 0.125f},         {16, 12, 1.0f / 24.0f},
        {-16, 12, 1.0f / 24.0f}, {16, -12, 1.0f / 24.0f}, {-16, -12, 1.0f / 24.0f},
    };
    s.water = s.shore = s.river = s.meadow = s.forest = s.other = 0.0f;
    for (int i = 0; i < 9; ++i) {
        const world::Column c = world::sample_column_cached(seed, X + kSamples[i].dx, Z + kSamples[i].dz);
        if (i == 0) s.ground = static_cast<float>(c.height);
        float* slot[7] = {&s.water, &s.shore, &s.river, &s.meadow, &s.forest, &s.other, &s.other};
        *slot[std::min<uint8_t>(c.terrain_class, 6)] += kSamples[i].weight;
    }
    s.roof = 0.0f;
    static constexpr int32_t kRoof[5][2] = {{0, 0}, {-1, 0}, {1, 0}, {0, 1}, {0, -1}};
    for (const auto& [dx, dz] : kRoof)
        for (int32_t y = Y + 1; y <= Y + 10; ++y)
            if (!open_to_sky(world::world_cell_block(w, {X + dx, y, Z + dz}))) {
                s.roof += 0.2f;
                break;
            }
    s.cave = std::clamp((s.ground - p.y - 1.0f) / 5.0f, 0.0f, 1.0f) * s.roof;
    s.lantern = 0.0f;
    for (int32_t x = X - 2; x <= X + 2; ++x)
        for (int32_t y = Y - 2; y <= Y + 2; ++y)
            for (int32_t z = Z - 2; z <= Z + 2; ++z) {
                if (world::world_cell_block(w, {x, y, z}) != static_cast<uint8_t>(world::Block::Lantern))
                    continue;
                const glm::vec3 d = glm::vec3(x, y, z) - (p - glm::vec3(0.5f));
                const float dist = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
                s.lantern = std::max(s.lantern, std::clamp(1.0f - 0.25f * dist, 0.0f, 1.0f));
            }
    s.waterfall = world::waterfall_loudness(seed, p.x, p.y, p.z);
    s.position = p;
    s.timer = kSurveySeconds;
}

}  // namespace

bool open_to_sky(uint8_t block) {
    using B = world::Block;
    if (block == world::kNotLoaded) return true;
    switch (static_cast<B>(block)) {
        case B::Air:
        case B::Leaves:
        case B::GoldLeaves:
        case B::Water:
        case B::Lantern:
        case B::Ladder:
        case B::Shutter:
        case B::HangingIron:
        case B::Rug:
        case B::Branch:
        case B::BirchBranch:
        case B::Root:
        case B::Twig:
        case B::GoldTwig:
        case B::WheatSprout:
        case B::WheatGreen:
        case B::WheatRipe:
        case B::Torch:
        case B::Lava:
            return true;
        default:
            return false;
    }
}

AmbienceGains mix_ambience(const AmbienceSurvey& s, float y, const AmbienceInput& in) {
    const float I = in.under_water ? 0.04f : 1.0f;
    const float lantern = in.under_water ? 0.0f : std::max(s.lantern, in.lantern_held ? 0.84f : 0.0f) * 0.36f;
    const float underwater = in.under_water ? 0.91f : 0.0f;
    const float shore_mix = s.shore + 1.8f * std::min(s.water, 1.0f - s.water);
    const float h = std::max(0.0f, (y - std::max(s.ground, 3.0f) - 2.0f) / 30.0f);
    const float H = std::min(h, 1.0f);
    const float S = std::min(std::max(shore_mix, 0.0f), 1.0f);
    const float A = (1.0f - 0.82f * s.roof) * I;
    const float B = (1.0f - 0.84f * H) * A;
    const float D =
        std::clamp(3.4f * std::sin(base::kTwoPi * (static_cast<float>(in.minute) - 360.0f) / 1440.0f) + 0.5f,
                   0.0f, 1.0f);
    const float E = (1.0f - 0.86f * in.snow) * B;
    const float P = in.rain, W = in.cold;
    const float u = in.gain;
    return {{
        {"amb_wind", (0.17f + 0.23f * s.other + 0.12f * P + 0.16f * W + 0.23f * H) * A * u},
        {"amb_forest_day", E * D * s.forest * 0.77f * u},
        {"amb_meadow", E * D * (s.meadow + 0.24f * s.other + 0.16f * s.river) * 0.62f * u},
        {"amb_night", (1.0f - D) * E * (s.forest + s.meadow + 0.5f * s.river + 0.2f * s.other) * 0.74f * u},
        {"amb_surf", S * B * 0.81f * u},
        {"amb_open_water", (0.4f + 0.14f * W) * s.water * B * u},
        {"amb_river", s.river * B * 0.8f * u},
        {"amb_underwater", underwater * u},
        {"amb_rain", 0.0f},
        {"amb_flight", in.flying ? (0.36f * H + 0.3f) * A * u : 0.0f},
        {"amb_cave", s.cave * I * 0.67f * u},
        {"amb_waterfall", s.waterfall * std::max(I, 0.25f) * 0.95f * u},
        {"amb_lantern", lantern * u},
    }};
}

AmbienceGains select_ambience(AmbienceSurvey& s, const world::World& w, glm::vec3 p,
                              const AmbienceInput& in) {
    const float dt = std::isnan(in.dt) ? 0.0f : std::clamp(in.dt, 0.0f, 0.5f);
    s.timer -= dt;
    const glm::vec3 d = p - s.position;
    if (!s.initialised || s.seed != w.seed()) {
        s.initialised = true;
        s.seed = w.seed();
        survey(s, w, p);
    } else if (d.x * d.x + d.y * d.y + d.z * d.z > 25.0f) {
        if (s.timer <= kFastMoverWait || !world::fluids_enabled()) survey(s, w, p);
    } else if (s.timer <= 0.0f) {
        survey(s, w, p);
    }
    return mix_ambience(s, p.y, in);
}

}  // namespace mf::audio
