#include "sky/weather.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <mutex>
#include <utility>

#include "base/hash.h"
#include "base/num.h"
#include "base/panic.h"
#include "base/weighted.h"
#include "models/shared/weather_snapshot.h"
#include "world/climate/island_climate.h"
#include "world/gen/column/column_cache.h"
#include "world/stream/world.h"

namespace mf::sky {

namespace {

float smoothstep(float v) {
    return v * v * (3.0f - 2.0f * v);
}

using base::clamp01;

void put_vec4(std::vector<uint8_t>& bytes, size_t offset, float a, float b, float c, float d) {
    const float v[4] = {a, b, c, d};
    std::memcpy(bytes.data() + offset, v, sizeof v);
}

using K = WeatherKind;

}  // namespace

void publish_weather(const WeatherSnapshot& s) {
    models::write_weather_ambience([&](models::WeatherAmbience& a) {
        a.values = {std::bit_cast<uint32_t>(s.rain), std::bit_cast<uint32_t>(s.snow),
                    std::bit_cast<uint32_t>(s.storm), std::bit_cast<uint32_t>(s.cold)};
    });
}

namespace {
std::mutex& strikes_lock() {
    static std::mutex m;
    return m;
}
std::vector<glm::vec3>& strike_list() {
    static std::vector<glm::vec3> list;
    return list;
}
}  // namespace

void publish_strike(const glm::vec3& point) {
    const std::lock_guard lock(strikes_lock());
    std::vector<glm::vec3>& list = strike_list();
    if (list.size() < kMaxSharedStrikes) list.insert(list.begin(), point);
}

std::vector<glm::vec3> take_strikes() {
    const std::lock_guard lock(strikes_lock());
    return std::exchange(strike_list(), {});
}

WeatherSnapshot weather_snapshot() {
    const models::WeatherAmbience a = models::weather_ambience_snapshot();
    return {std::bit_cast<float>(a.values[0]), std::bit_cast<float>(a.values[1]),
            std::bit_cast<float>(a.values[2]), std::bit_cast<float>(a.values[3])};
}

WeatherRoll roll_weather(uint64_t seed, uint32_t index, WeatherKind current, float h, float t) {
    const uint64_t z = base::splitmix64(seed ^ (uint64_t(index) * 0x9e3779b97f4a7c15ull) ^ 0x3e7e0c11ull);
    const float u1 = base::unit_float(z);
    const float s = smoothstep(clamp01((t - 0.3f) / 0.4f));
    struct Candidate {
        K kind;
        float weight;
    };
    std::array<Candidate, 5> c;
    switch (current) {
        case K::Clear:
            c = {{{K::Fair, 0.7f},
                  {K::Cloudy, 0.3f * h + 0.15f},
                  {K::Fog, 0.12f * h},
                  {K::Clear, 0.25f * (1 - h)},
                  {K::LightRain, 0.0f}}};
            break;
        case K::Fair:
            c = {{{K::Clear, 0.45f * (1 - h) + 0.1f},
                  {K::Cloudy, 0.55f * h + 0.25f},
                  {K::Fog, 0.08f * h},
                  {K::Fair, 0.2f},
                  {K::LightRain, 0.05f * h}}};
            break;
        case K::Cloudy:
            c = {{{K::Fair, 0.65f * (1 - h) + 0.1f},
                  {K::LightRain, 0.7f * h},
                  {K::Rain, 0.25f * h * h},
                  {K::Fog, 0.1f * h},
                  {K::Cloudy, 0.15f}}};
            break;
        case K::Rain:
            c = {{{K::Storm, 0.5f * h * s},
                  {K::LightRain, 0.5f},
                  {K::Cloudy, 0.4f},
                  {K::Rain, 0.2f * h},
                  {K::Fair, 0.0f}}};
            break;
        case K::Storm:
            c = {{{K::Rain, 0.75f},
                  {K::LightRain, 0.3f},
                  {K::Cloudy, 0.15f},
                  {K::Storm, 0.0f},
                  {K::Fair, 0.0f}}};
            break;
        case K::Fog:
            c = {{{K::Fair, 0.6f},
                  {K::Cloudy, 0.4f},
                  {K::LightRain, 0.12f * h},
                  {K::Clear, 0.2f},
                  {K::Fog, 0.0f}}};
            break;
        case K::LightRain:
        case K::Snow:
        default:
            c = {{{K::Rain, 0.45f * h},
                  {K::Cloudy, 0.6f},
                  {K::Fair, 0.15f},
                  {K::LightRain, 0.12f * h},
                  {K::Fog, 0.06f}}};
            break;
    }
    float sum = 0.0f;
    for (Candidate& k : c) {
        k.weight = std::max(k.weight, 0.0f);
        sum += k.weight;
    }
    const auto at = base::weighted_index(c, u1 * sum, [](const Candidate& k) { return k.weight; });
    K chosen = at ? c[*at].kind : c[0].kind;
    const float u2 = base::unit_float(base::splitmix64(z ^ 0x538454127b096493ull));
    const bool wet = chosen == K::Rain || chosen == K::Storm || chosen == K::LightRain;
    if (1.0f - smoothstep(clamp01((t - 0.12f) / 0.14f)) > 0.5f && wet) chosen = K::Snow;
    float seconds;
    switch (chosen) {
        case K::Snow:
        case K::Rain:
        case K::LightRain:
            seconds = (3.0f * u2 + 2.0f) * 60.0f;
            break;
        case K::Storm:
            seconds = (2.0f * u2 + 1.0f) * 60.0f;
            break;
        case K::Fog:
            seconds = (2.0f * u2 + 1.5f) * 60.0f;
            break;
        default:
            seconds = (6.0f * u2 + 3.0f) * 60.0f;
            break;
    }
    return {chosen, seconds};
}

std::pair<float, float> climate_at(WeatherState& st, const world::World& world, float x, float z) {
    const int32_t cx = base::floor_to<int32_t>(x * 0.0625f), cz = base::floor_to<int32_t>(z * 0.0625f);
    if (st.climate_valid && st.climate_cx == cx && st.climate_cz == cz) return {st.humidity, st.temperature};
    const int32_t bx = base::floor_to<int32_t>(x), bz = base::floor_to<int32_t>(z);
    const world::Column column = world::sample_column_cached(world.seed(), bx, bz);
    float temperature = 0.55f, humidity = 0.5f;
    if (world.kind() == world::WorldKind::Biomes) {
        const world::ClimateSample c = world::climate_at(world.seed(), x, z);
        temperature = clamp01(c.temperature);
        humidity = clamp01(c.moisture);
    }
    using B = world::BiomeKind;
    switch (column.biome.kind) {
        case B::River:
        case B::Forest:
        case B::Taiga:
        case B::Valley:
        case B::Mushroom:
            humidity = std::max(humidity, 0.55f);
            break;
        case B::Swamp:
        case B::Jungle:
        case B::Tropical:
        case B::Mangrove:
            humidity = 0.95f;
            break;
        case B::Desert:
        case B::Badlands:
        case B::SaltFlats:
        case B::DuneSea:
            humidity = 0.06f;
            break;
        case B::Savanna:
        case B::Steppe:
        case B::Oasis:
            humidity = 0.25f;
            break;
        default:
            break;
    }
    if ((column.biome.kind == B::Peaks || column.biome.kind == B::Tundra) && temperature >= 0.18f)
        temperature = 0.18f;
    const float h = float(world::world_height_at(world, bx, bz));
    temperature = clamp01(temperature - std::clamp((h - 120.0f) / 520.0f, 0.0f, 0.8f));
    st.climate_valid = true;
    st.climate_cx = cx;
    st.climate_cz = cz;
    st.humidity = humidity;
    st.temperature = temperature;
    return {humidity, temperature};
}

WeatherAmbience update_weather(WeatherState& st, Stored& sky, const world::World& world,
                               const WeatherUpdateInput& in) {
    const float dt = in.running ? std::clamp(in.dt, 0.0f, 0.25f) : 0.0f;
    st.elapsed += dt;
    const auto [h, t] = climate_at(st, world, in.eye.x, in.eye.z);

    std::array<float, 4> blend{};
    bool active = false;
    if (!in.weather_option) {
        if (sky.weather != K::Clear) {
            sky.weather = K::Clear;
            sky.fade = 0.5f;
        }
    } else if (in.applies_here) {
        active = true;
        sky.meteo.left -= dt;
        if (sky.meteo.left <= 0.0f) {
            const WeatherRoll r = roll_weather(world.seed(), sky.meteo.rolls, sky.weather, h, t);
            ++sky.meteo.rolls;
            sky.meteo.left = r.seconds;
            sky.meteo.held = false;
            sky.weather = r.kind;
            sky.fade = r.kind == K::Storm ? 50.0f : r.kind == K::Fog ? 70.0f : 80.0f;
        }
        blend = sky.blend;
    }
    st.active = active;

    // Precipitation split by the cold.
    const float p = smoothstep(clamp01((blend[1] - 0.06f) / 0.94f));
    const float c = clamp01((t - 0.12f) / 0.14f);
    const float cold = std::max(1.0f - smoothstep(c), sky.weather == K::Snow ? 1.0f : 0.0f);
    st.rain = (1.0f - cold) * p;
    st.snow = cold * p;
    st.cloud = blend[0];
    st.precipitation = blend[1];
    st.fog = blend[2];
    st.storm = blend[3];

    // The ground.
    Meteo& m = sky.meteo;
    if (st.rain > 0.02f) {
        m.wet = std::min(m.wet + dt * st.rain / 35.0f, 1.0f);
        if (st.rain > 0.15f) m.puddles = std::min(m.puddles + dt * st.rain / 120.0f, m.wet);
    } else {
        const float k = (1.0f - 0.6f * st.cloud) * dt;
        m.wet = std::max(m.wet - k / 200.0f, 0.0f);
        m.puddles = std::max(m.puddles - k / 420.0f, 0.0f);
    }
    if (st.snow > 0.05f)
        m.snow = std::min(m.snow + dt * st.snow / 150.0f, 1.0f);
    else
        m.snow = std::max(m.snow - smoothstep(clamp01((t - 0.15f) / 0.35f)) * dt / 240.0f, 0.0f);
    if (!active) m.wet = m.puddles = m.snow = 0.0f;

    if (st.rain > st.rain_trail)
        st.rain_trail += (1.0f - std::exp(-dt / 4.0f)) * (st.rain - st.rain_trail);
    else
        st.rain_trail = std::max(st.rain_trail - dt / 400.0f, 0.0f);

    if (in.applies_here) {
        uint64_t r = base::splitmix64(uint64_t(sky.day) * 0x9e3779b97f4a7c15ull ^ world.seed());
        const float u = base::unit_float(r);
        st.aurora = (1.0f - smoothstep(clamp01((t - 0.15f) / 0.3f))) * (0.45f + 0.55f * u);
        st.rainbow = in.weather_option ? (1.0f - smoothstep(clamp01((st.cloud - 0.6f) / 0.35f))) *
                                             (1.0f - smoothstep(clamp01((st.rain - 0.03f) / 0.15f))) *
                                             smoothstep(clamp01((st.rain_trail - 0.12f) / 0.33f))
                                       : 0.0f;
    } else {
        st.aurora = st.rainbow = 0.0f;
    }

    if (st.rain > st.rain_follow)
        st.rain_follow += (1.0f - std::exp(-dt / 3.0f)) * (st.rain - st.rain_follow);
    else
        st.rain_follow = std::max(st.rain_follow - dt / 40.0f, st.rain);

    if (dt > 0.0f && st.last_eye) {
        const glm::vec3 v = (in.eye - *st.last_eye) / dt;
        if (std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z) < 60.0f)
            st.velocity += (1.0f - std::exp(-dt / 0.15f)) * (v - st.velocity);
        else
            st.velocity = glm::vec3(0.0f);
    }
    st.last_eye = in.eye;

    if (in.applies_here &&
        (st.storm > 0.0f || st.rain + st.snow > 0.001f || m.wet > 0.001f || st.rain_follow > 0.001f))
        world::update_weather_map(st.map, world, in.eye.x, in.eye.y, in.eye.z);

    const float storm_amount = active ? st.storm : 0.0f;

    // What the listener hears: surroundings, roof drips, lightning and thunder, the loops.
    WeatherAmbience ambience;
    st.surroundings = listener_surroundings(st.map, in.listener);
    if (st.rain_follow <= 0.01f) {
        st.drips.list.clear();
        st.drips.valid = false;
    } else {
        const std::array<int64_t, 3> key = {int64_t(st.map.revision),
                                            base::floor_to<int64_t>(in.eye.x / 2.0f),
                                            base::floor_to<int64_t>(in.eye.z / 2.0f)};
        if (!st.drips.valid || st.drips.key != key) {
            st.drips.list = find_eave_drips(st.map, in.eye, 16.0f, 40);
            st.drips.key = key;
            st.drips.valid = true;
        }
    }
    st.drip = drip_level(st.drips.list, in.listener) * std::sqrt(std::max(st.rain_follow, 0.0f));
    const uint32_t strikes_before = st.lightning.strike_count;
    const std::vector<ThunderEvent> heard =
        advance_lightning(st.lightning, world.seed(), dt, storm_amount, st.rain, in.eye, st.map, world);
    const uint32_t made =
        std::min<uint32_t>(st.lightning.strike_count - strikes_before, uint32_t(st.lightning.strikes.size()));
    for (uint32_t i = 0; i < made; ++i) {
        const LightningStrike& s = st.lightning.strikes[st.lightning.strikes.size() - made + i];
        publish_strike(glm::vec3(s.x, s.y, s.z));
    }
    ambience.cues = thunder_cues(heard, in.underwater, st.surroundings.roof, in.listener,
                                 1.0f - 0.45f * st.surroundings.roof);
    const auto targets =
        weather_layer_targets(st.surroundings, st.rain, st.snow, storm_amount, st.drip, in.underwater);
    smooth_weather_layers(st.layers, targets, in.dt);
    for (size_t i = 0; i < kWeatherLayers; ++i)
        ambience.layers[i] = {kWeatherLayerNames[i], st.layers[i]};

    publish_weather({st.rain, st.snow, storm_amount, 1.0f - smoothstep(clamp01((t - 0.15f) / 0.3f))});

    // The shaders' block.
    st.gpu_bytes.resize(kWeatherBlockBytes, 0);
    const float e = st.elapsed;
    const float a = 0.7f + 0.004f * e + 1.3f * std::sin(0.0011f * e);
    const float g = 0.5f + 0.5f * std::sin(0.71f * e) * std::sin(0.23f * e + 1.0f);
    const float cloud0 = clamp01(sky.blend[0]), precip0 = clamp01(sky.blend[1]),
                storm0 = clamp01(sky.blend[3]);
    const float wind = 3.5f + 4.0f * cloud0 + 3.0f * precip0 + 8.0f * storm0;
    const float mm = 0.8f + 0.4f * g * storm0;
    float exposure = 1.0f;
    if (const world::WeatherCell* cell = world::weather_cell_at(st.map, in.eye.x, in.eye.z);
        cell && cell->valid) {
        if (cell->roof - 0.02f > in.eye.y + 0.3f)
            exposure = 0.0f;
        else if (in.eye.y + 0.3f < cell->canopy)
            exposure = 1.0f - cell->density;
    }
    if (active)
        put_vec4(st.gpu_bytes, 0, st.rain, st.snow, m.wet, m.puddles);
    else
        put_vec4(st.gpu_bytes, 0, 0.0f, 0.0f, m.wet, m.puddles);
    put_vec4(st.gpu_bytes, 16, std::cos(a) * wind * mm * 0.45f, g * storm0, std::sin(a) * wind * mm * 0.45f,
             m.snow);
    const std::optional<BrightStrike> flash = active ? brightest_strike(st.lightning) : std::nullopt;
    if (flash) {
        const LightningStrike& s = *flash->strike;
        put_vec4(st.gpu_bytes, 32, flash->brightness, clamp01(1.0f - s.age / 0.45f), float(s.seed),
                 storm_amount);
        put_vec4(st.gpu_bytes, 48, s.x, s.y, s.z, s.top);
    } else {
        put_vec4(st.gpu_bytes, 32, 0.0f, 0.0f, 0.0f, active ? storm_amount : 0.0f);
        put_vec4(st.gpu_bytes, 48, 0.0f, 0.0f, 0.0f, 0.0f);
    }
    put_vec4(st.gpu_bytes, 64, st.velocity.x, st.velocity.y, st.velocity.z,
             active ? exposure * st.rain * 0.6f : 0.0f);
    put_vec4(st.gpu_bytes, 80, float(st.map.origin_x), active ? 128.0f : 0.0f, float(st.map.origin_z), e);
    put_vec4(st.gpu_bytes, 96, st.aurora, st.rainbow, 0.0f, 0.0f);
    if (st.map.words.size() != world::kWeatherMapCells) panic("weather map words");
    std::memcpy(st.gpu_bytes.data() + 112, st.map.words.data(), world::kWeatherMapCells * 4);
    return ambience;
}

std::array<float, 4> shown_weather(const WeatherState& st) {
    return {st.cloud, st.precipitation, st.fog, st.storm};
}

void command_weather(Stored& sky, WeatherKind kind) {
    sky.weather = kind;
    sky.fade = 4.0f;
    sky.meteo.held = true;
    sky.meteo.left = 360.0f;
}

}  // namespace mf::sky
