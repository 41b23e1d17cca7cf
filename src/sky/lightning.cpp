#include "sky/lightning.h"

#include <algorithm>
#include <cmath>

#include "base/hash.h"
#include "base/num.h"
#include "world/stream/world.h"

namespace mf::sky {

namespace {

uint64_t lcg_next(uint64_t s) {
    return s * 0x5851f42d4c957f2dull + 0x14057b7ef767814full;
}

float unit_clamp(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

float ease3(float v) {
    return v * v * (3.0f - 2.0f * v);
}

const world::WeatherCell* valid_cell(const world::WeatherMap& map, float x, float z) {
    const world::WeatherCell* c = world::weather_cell_at(map, x, z);
    return c && c->valid ? c : nullptr;
}

}  // namespace

Surroundings listener_surroundings(const world::WeatherMap& map, const glm::vec3& p) {
    const world::WeatherCell* here = valid_cell(map, p.x, p.z);
    if (!here) return {};
    const bool outside = here->roof - 0.02f <= p.y || p.y < here->floor - 0.5f;
    float overhead = 0.0f, leaf_start = 0.0f;
    if (outside) {
        if (here->canopy <= p.y) {
            overhead = 2.0f;
        } else {
            overhead = 2.0f * (1.0f - here->density);
            leaf_start = 2.0f * here->density;
        }
    }
    constexpr std::array<float, 3> kSlopes = {2.75f, 1.19f, 0.6f};
    constexpr std::array<float, 3> kWeights = {1.0f, 0.6f, 0.4f};
    float steep_sum = 0.0f, side_sum = 0.0f, leaf_sum = 0.0f, water_count = 0.0f;
    for (int i = 0; i < 12; ++i) {
        const float theta = base::kTwoPi * float(i) / 12.0f + 0.13f;
        const float dx = std::cos(theta), dz = std::sin(theta);
        for (size_t r = 0; r < 3; ++r) {
            bool blocked = false;
            float leaf = 0.0f;
            for (int step = 1; step <= 18 && !blocked; ++step) {
                const float s = 0.5f * float(step);
                const world::WeatherCell* c = valid_cell(map, p.x + dx * s, p.z + dz * s);
                if (!c) continue;
                const float h = p.y + kSlopes[r] * s;
                if ((c->underside - 0.02f <= h && h < c->roof - 0.02f) || h < c->floor - 0.02f)
                    blocked = true;
                else if (c->roof - 0.02f <= h && h < c->canopy)
                    leaf = std::max(leaf, c->density);
            }
            const float score = blocked ? 0.0f : (1.0f - leaf) * kWeights[r];
            if (r == 0) {
                steep_sum += score;
                leaf_sum += leaf;
            } else {
                side_sum += score;
            }
        }
        for (float d : {2.5f, 5.0f, 8.0f}) {
            const world::WeatherCell* c = valid_cell(map, p.x + dx * d, p.z + dz * d);
            if (c && c->fluid && c->roof <= p.y + 0.5f) water_count += 1.0f / 36.0f;
        }
    }
    Surroundings s;
    s.sky = (overhead + steep_sum) / 14.0f;
    s.side = side_sum / 12.0f;
    s.leaves = std::min((leaf_start + leaf_sum) / 14.0f * 1.4f, 1.0f);
    s.water = std::min(1.6f * water_count, 1.0f);
    s.roof = outside ? 0.0f
                     : (1.0f - std::min(std::max((here->roof - p.y - 8.0f) / 12.0f, 0.0f), 1.0f)) *
                           std::min(std::max(1.0f - s.sky, 0.0f), 1.0f);
    s.enclosed = (1.0f - s.side) * unit_clamp((here->roof - p.y - 6.0f) / 10.0f);
    return s;
}

std::vector<EaveDrip> find_eave_drips(const world::WeatherMap& map, const glm::vec3& c, float radius,
                                      size_t max_count) {
    struct Found {
        float distance;
        EaveDrip drip;
    };
    std::vector<Found> found;
    const int32_t reach = int32_t(std::ceil(radius));
    const int32_t fx = base::floor_to<int32_t>(c.x), fz = base::floor_to<int32_t>(c.z);
    constexpr std::array<std::array<int32_t, 2>, 4> kDirs = {{{1, 0}, {-1, 0}, {0, 1}, {0, -1}}};
    for (int32_t gz = fz - reach; gz <= fz + reach; ++gz)
        for (int32_t gx = fx - reach; gx <= fx + reach; ++gx) {
            const world::WeatherCell* cell = valid_cell(map, float(gx), float(gz));
            if (!cell || cell->fluid) continue;
            if (!(cell->underside - cell->floor >= 1.5f && cell->roof - cell->underside <= 6.0f)) continue;
            for (const auto& [dx, dz] : kDirs) {
                const world::WeatherCell* n = valid_cell(map, float(gx + dx), float(gz + dz));
                if (!n || n->roof > cell->underside - 1.0f) continue;
                const float ex = float(gx) + 0.5f + 0.6f * float(dx),
                            ez = float(gz) + 0.5f + 0.6f * float(dz);
                const float top = cell->underside - 0.02f;
                const glm::vec3 d = glm::vec3(ex, top, ez) - c;
                const float distance = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
                if (distance > radius) continue;
                int roofs = 0;
                for (int k = 1; k <= 5; ++k) {
                    const world::WeatherCell* in = valid_cell(map, float(gx - dx * k), float(gz - dz * k));
                    if (!in || in->roof < cell->roof - 1.0f || in->roof <= in->floor + 1.0f) break;
                    ++roofs;
                }
                const float bottom = n->roof - (n->fluid ? 0.1f : 0.0f);
                const int32_t k = base::floor_mod(gx * 73 + gz * 151 + dx * 7 + dz * 13, 17);
                const float j = float(k) / 17.0f - 0.5f;
                found.push_back({distance,
                                 {ex + 0.6f * j * float(dz), top, ez + 0.6f * j * float(dx), bottom,
                                  0.35f + 0.13f * float(roofs)}});
            }
        }
    std::stable_sort(found.begin(), found.end(),
                     [](const Found& a, const Found& b) { return a.distance < b.distance; });
    std::vector<EaveDrip> out;
    for (size_t i = 0; i < found.size() && i < max_count; ++i)
        out.push_back(found[i].drip);
    return out;
}

float drip_level(const std::vector<EaveDrip>& drips, const glm::vec3& p) {
    float level = 0.0f;
    for (const EaveDrip& d : drips) {
        const glm::vec3 q(d.x, std::clamp(p.y, d.bottom, d.top), d.z);
        const glm::vec3 v = q - p;
        const float dist = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        level = std::max(level, unit_clamp(1.0f - dist / 10.0f) * d.strength);
    }
    return level;
}

std::vector<ThunderEvent> advance_lightning(Lightning& L, uint64_t seed, float dt, float storm, float rain,
                                            const glm::vec3& eye, const world::WeatherMap& map,
                                            const world::World& world) {
    if (!L.initialised || L.seed_key != seed) {
        L.initialised = true;
        L.seed_key = seed;
        L.rng = lcg_next(seed ^ 0x11a74e1full);
        L.countdown = 6.0f + 10.0f * base::unit_float(L.rng);
    }
    std::vector<ThunderEvent> heard;
    for (LightningStrike& s : L.strikes) {
        s.age += dt;
        if (!s.heard && s.distance / 343.0f <= s.age) {
            s.heard = true;
            heard.push_back({glm::vec3(s.x, s.y + 40.0f, s.z), s.distance});
        }
    }
    std::erase_if(L.strikes, [](const LightningStrike& s) { return s.heard && s.age >= 1.5f; });
    for (StrikeMark& m : L.marks)
        m.age += (1.0f + 2.0f * rain) * dt;
    std::erase_if(L.marks, [](const StrikeMark& m) { return m.age >= m.life; });

    if (storm < 0.35f) return heard;
    L.countdown -= dt * (storm - 0.25f) / 0.75f;
    if (L.countdown > 0.0f) return heard;

    const uint64_t s1 = lcg_next(L.rng);
    L.countdown = 7.0f + 16.0f * base::unit_float(s1);
    const uint64_t s2 = lcg_next(s1);
    const float angle = base::kTwoPi * base::unit_float(s2);
    const uint64_t s3 = lcg_next(s2), s4 = lcg_next(s3);
    const float u4 = base::unit_float(s4);
    const float d = base::unit_float(s3) < 0.2f ? 25.0f + 125.0f * u4 : 150.0f + 1100.0f * u4 * u4;
    float x = eye.x + std::cos(angle) * d, z = eye.z + std::sin(angle) * d;
    float best = float(world::world_height_at(world, base::floor_to<int32_t>(x), base::floor_to<int32_t>(z)));
    uint64_t state = s4;
    if (d < 150.0f) {
        for (int i = 0; i < 8; ++i) {
            const uint64_t sa = lcg_next(state), sb = lcg_next(sa);
            state = sb;
            const int32_t cx = base::floor_to<int32_t>(x + (base::unit_float(sa) - 0.5f) * 24.0f);
            const int32_t cz = base::floor_to<int32_t>(z + (base::unit_float(sb) - 0.5f) * 24.0f);
            float h;
            if (const world::WeatherCell* c = valid_cell(map, float(cx), float(cz)))
                h = std::max(c->roof, c->canopy);
            else
                h = float(world::world_height_at(world, cx, cz));
            if (h > best) {
                best = h;
                x = float(cx) + 0.5f;
                z = float(cz) + 0.5f;
            }
        }
    }
    const uint64_t s5 = lcg_next(state);
    state = s5;
    const uint32_t bolt = uint32_t(base::unit_float(s5) * 65535.0f);
    const glm::vec3 v = glm::vec3(x, best, z) - eye;
    const float D = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    L.strikes.push_back({x, best, z, std::max(best + 60.0f, 560.0f), 0.0f, bolt, D, false});
    ++L.strike_count;
    if (rain < 0.95f && D < 220.0f) {
        const uint64_t s6 = lcg_next(s5);
        state = s6;
        if (L.marks.size() < kMaxStrikeMarks)
            L.marks.push_back({x, best, z, 30.0f + 30.0f * base::unit_float(s6), 0.0f});
    }
    L.rng = state;
    return heard;
}

std::optional<BrightStrike> brightest_strike(const Lightning& L) {
    std::optional<BrightStrike> best;
    for (const LightningStrike& s : L.strikes) {
        if (!(s.age >= 0.0f && s.age < 1.2f)) continue;
        const float t2 = 0.11f + 0.05f * float(s.seed % 3);
        float b = std::exp(-18.0f * s.age);
        if (s.age >= t2) b += 0.7f * std::exp(-18.0f * (s.age - t2));
        if (s.age >= 0.32f) b += 0.45f * float((s.seed >> 3) & 1u) * std::exp(-18.0f * (s.age - 0.32f));
        b *= std::clamp(1.4f - s.distance / 900.0f, 0.35f, 1.2f);
        if (b <= 0.001f) continue;
        if (!best || b >= best->brightness) best = BrightStrike{&s, b};
    }
    return best;
}

std::vector<WeatherCue> thunder_cues(const std::vector<ThunderEvent>& events, bool underwater, float roof,
                                     const glm::vec3& listener, float factor) {
    std::vector<WeatherCue> cues;
    if (underwater) return cues;
    for (const ThunderEvent& e : events) {
        const glm::vec3 d = e.position - listener;
        const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        const glm::vec3 at = len > 0.0f && std::isfinite(len) ? listener + d / len * 12.0f : listener;
        float volume = std::clamp(1.25f - e.distance / 1400.0f, 0.35f, 1.0f) * factor;
        volume = std::isfinite(volume) ? std::clamp(volume, 0.0f, 2.0f) : 0.0f;
        cues.push_back(
            {at, e.distance < 260.0f && roof < 0.5f ? "thunder_near" : "thunder_far", volume, 1.0f});
    }
    return cues;
}

std::array<float, kWeatherLayers> weather_layer_targets(const Surroundings& s, float rain, float snow,
                                                        float storm, float drip, bool underwater) {
    const float uw = underwater ? 0.3f : 1.0f;
    const float open = 1.0f - s.enclosed;
    const float r = unit_clamp(rain), sn = unit_clamp(snow), st = unit_clamp(storm), dr = unit_clamp(drip);
    const float heavy = ease3(unit_clamp((r - 0.35f) * 2.0f));
    const float roofed = s.roof * (1.0f - s.sky);
    const float exposure =
        (1.0f - 0.55f * s.leaves * (1.0f - s.sky)) * (s.sky + 0.32f * s.side * (1.0f - s.sky));
    const float k = uw * open;
    std::array<float, kWeatherLayers> t = {
        k * ((1.0f - heavy) * std::sqrt(r) * exposure * 0.82f + std::sqrt(sn) * exposure * 0.08f),
        k * std::sqrt(r) * heavy * exposure * 0.92f,
        k * std::sqrt(r) * roofed * (0.55f + 0.45f * heavy) * 0.95f,
        k * s.leaves * (1.0f - roofed) * std::sqrt(r) * 0.9f,
        k * (0.35f + 0.65f * std::max(s.sky, s.side)) * s.water * std::sqrt(r) * 0.8f,
        k * dr * 0.85f,
        k * st * 0.75f * (0.25f + 0.75f * std::max(s.sky, 0.7f * s.side)),
    };
    for (float& v : t)
        v = unit_clamp(v);
    return t;
}

void smooth_weather_layers(std::array<float, kWeatherLayers>& volumes,
                           const std::array<float, kWeatherLayers>& targets, float dt) {
    const float d = std::max(dt, 0.0f);
    const float k = 1.0f - std::exp(-(d > 0.25f ? 0.25f : d) / 0.35f);
    for (size_t i = 0; i < kWeatherLayers; ++i) {
        volumes[i] += k * (targets[i] - volumes[i]);
        if (volumes[i] < 0.0001f) volumes[i] = 0.0f;
    }
}

}  // namespace mf::sky
