#include "probe/weather/rain.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

#include "base/num.h"
#include "gpu/frame/renderer.h"
#include "probe/shared/settle.h"
#include "probe/shared/view.h"
#include "probe/weather/rain_shots.h"
#include "sky/lightning.h"
#include "sky/weather.h"
#include "sky/weather_commands.h"
#include "world/core/block.h"
#include "world/gen/trees/tree_layout.h"
#include "world/stream/feeds/tree_feed.h"
#include "world/stream/sim/weather_map.h"
#include "world/stream/world.h"

namespace mf::probe {
namespace {

using base::json::Value;
using world::Block;

constexpr float kStep = 0.05f;

void place(world::World& world, int32_t x, int32_t y, int32_t z, Block b) {
    world::put_block(world, {x, y, z}, b, 0);
}

std::optional<double> number_at(const Value::Object& o, std::string_view key) {
    const auto it = o.find(key);
    return it == o.end() ? std::nullopt : it->second.as_number();
}

const Value::Object* object_at(const Value::Object& o, std::string_view key) {
    const auto it = o.find(key);
    return it == o.end() ? nullptr : it->second.as_object();
}

// A bed's volume at a listening spot, or none.
std::optional<double> bed_at(const Value::Object& sound, std::string_view spot, std::string_view bed) {
    const Value::Object* s = object_at(sound, spot);
    const Value::Object* beds = s ? object_at(*s, "beds") : nullptr;
    return beds ? number_at(*beds, bed) : std::nullopt;
}

sky::WeatherUpdateInput step_at(const glm::vec3& p) {
    sky::WeatherUpdateInput in;
    in.eye = in.listener = p;
    in.dt = kStep;
    in.weather_option = true;
    in.applies_here = true;
    in.running = true;
    in.underwater = false;
    return in;
}

const world::WeatherCell* map_cell(const world::WeatherMap& map, int32_t ix, int32_t iz) {
    const int64_t i = int64_t(ix) - map.origin_x, k = int64_t(iz) - map.origin_z;
    if (i < 0 || k < 0 || i >= world::kWeatherMapSide || k >= world::kWeatherMapSide) return nullptr;
    const size_t index = size_t(i) + size_t(world::kWeatherMapSide) * size_t(k);
    return index < map.cells.size() ? &map.cells[index] : nullptr;
}

}  // namespace

RainFixture rain_fixture_at(const world::World& world) {
    const std::array<float, 3> s = world.spawn_point();
    RainFixture f;
    f.hx = int32_t(
        std::min<int64_t>(int64_t(base::floor_to<int32_t>(s[0])) + 14, std::numeric_limits<int32_t>::max()));
    f.hz = base::floor_to<int32_t>(s[2]);
    int32_t highest = std::numeric_limits<int32_t>::min();
    for (int32_t dz = -7; dz <= 7; ++dz)
        for (int32_t dx = -7; dx <= 7; ++dx)
            highest = std::max(highest, world::world_height_at(world, f.hx + dx, f.hz + dz));
    f.floor = highest < 5 ? 5 : highest + 1;
    f.cx = float(f.hx) + 0.5f;
    f.cz = float(f.hz) + 0.5f;
    return f;
}

void build_rain_fixture(world::World& world, const RainFixture& f) {
    const int32_t F = f.floor;
    for (int32_t dz = -7; dz <= 7; ++dz)
        for (int32_t dx = -7; dx <= 7; ++dx) {
            const int32_t x = f.hx + dx, z = f.hz + dz;
            const int32_t h = world::world_height_at(world, x, z);
            for (int32_t y = std::min(F - 2, h - 1); y <= F - 1; ++y)
                place(world, x, y, z, Block::Stone);
            for (int32_t y = F; y <= F + 11; ++y)
                place(world, x, y, z, Block::Air);
        }
    for (int32_t dz = -3; dz <= 3; ++dz)
        for (int32_t dx = -3; dx <= 3; ++dx) {
            if (std::abs(dx) != 3 && std::abs(dz) != 3) continue;
            if (dx == 3 && dz == 0) continue;  // the doorway
            for (int32_t y = F; y <= F + 3; ++y)
                place(world, f.hx + dx, y, f.hz + dz, Block::Planks);
        }
    place(world, f.hx + 3, F + 3, f.hz, Block::Planks);  // the lintel
    for (int32_t dz = -4; dz <= 4; ++dz)
        for (int32_t dx = -4; dx <= 4; ++dx)
            place(world, f.hx + dx, F + 4, f.hz + dz, Block::Planks);
    for (const auto [dx, dz] : {std::pair{6, 4}, {6, 5}, {5, 4}, {5, 5}})
        place(world, f.hx + dx, F - 1, f.hz + dz, Block::Air);
    clear_rain_site(world, f);
}

size_t clear_rain_site(world::World& world, const RainFixture& f) {
    // Model trees are no blocks: the clearance leaves them standing unless they are felled.
    std::vector<world::PlacedTree> trees = world::tree_feed_of(world).standing;
    std::vector<world::PlacedTree> gathered = trees;
    std::vector<world::CrownCylinder> crowns;
    world::crown_cylinders(gathered, crowns);
    size_t count = 0;
    const float x0 = float(f.hx - 7), x1 = float(f.hx + 8), z0 = float(f.hz - 7), z1 = float(f.hz + 8);
    for (size_t i = 0; i < crowns.size() && i < trees.size(); ++i) {
        const world::CrownCylinder& c = crowns[i];
        const float r = std::max(c.radius, 0.5f);
        const float nx = std::clamp(c.x, x0, x1) - c.x, nz = std::clamp(c.z, z0, z1) - c.z;
        if (nx * nx + nz * nz > r * r) continue;
        if (world::remove_tree_at(world, {trees[i].cell_x, trees[i].cell_z})) ++count;
    }
    return count;
}

float rain_reach(const sky::WeatherState& state, int32_t ix, int32_t iz, float y) {
    const world::WeatherMap& map = state.map;
    const int64_t i = int64_t(ix) - map.origin_x, k = int64_t(iz) - map.origin_z;
    if (i < 0 || k < 0 || i >= world::kWeatherMapSide || k >= world::kWeatherMapSide) return 1.0f;
    const world::WeatherCell* c = map_cell(map, ix, iz);
    if (!c || !c->valid) return 1.0f;
    if (c->roof - 0.02f > y) return 0.0f;
    if (c->canopy > y) return 1.0f - c->density;
    return 1.0f;
}

sky::Stored rain_sky() {
    sky::Stored sky;
    sky.blend = {0.25f, 0.0f, 0.0f, 0.0f};
    sky.solar = 0.0;
    sky.cycle = 1440.0;
    sky.day = 0;
    sky.fade = 0.8f;
    sky.meteo = {};
    sky.weather = sky::WeatherKind::Fair;
    sky.paused = false;
    (void)sky::weather_status_text(sky, uint32_t(sky::WeatherKind::Rain) << 8);
    sky.solar = 288.0;
    sky.weather = sky::WeatherKind::Rain;
    sky.paused = true;
    sky.blend = {0.85f, 0.85f, 0.35f, 0.0f};
    sky.meteo.wet = 1.0f;
    sky.meteo.puddles = 0.75f;
    return sky;
}

std::array<RainSpot, 3> rain_spots(const RainFixture& f) {
    const float ff = float(f.floor);
    return {RainSpot{"inside", {f.cx - 1.5f, ff + 1.6f, f.cz - 1.5f}},
            RainSpot{"doorway", {f.cx + 2.6f, ff + 1.6f, f.cz}},
            RainSpot{"yard", {f.cx + 6.5f, ff + 1.7f, f.cz - 4.5f}}};
}

Value::Object survey_rain_shelter(sky::WeatherState& state, sky::Stored& sky, const world::World& world,
                                  const RainFixture& f) {
    using Clock = std::chrono::steady_clock;
    double update_ms = 0.0;
    auto step = [&](const glm::vec3& p) {
        const auto t0 = Clock::now();
        sky::WeatherAmbience a = sky::update_weather(state, sky, world, step_at(p));
        update_ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        return a;
    };
    for (int i = 0; i < 40; ++i)
        (void)step({f.cx, 0.0f, f.cz});

    const float ff = float(f.floor);
    const float y = ff + 0.05f;
    auto column = [](float v) { return base::floor_to<int32_t>(v); };
    auto puddle = [&](int32_t ix, int32_t iz) {
        const world::WeatherCell* c = map_cell(state.map, ix, iz);
        return c ? c->puddle : 0.0f;
    };
    const auto eaves = sky::find_eave_drips(state.map, {f.cx, ff + 2.0f, f.cz}, 9.0f, 64);
    Value::Object rain_map;
    rain_map.emplace("reach_inside", Value(double(rain_reach(state, column(f.cx - 1.0f), column(f.cz), y))));
    rain_map.emplace("reach_yard",
                     Value(double(rain_reach(state, column(f.cx + 6.0f), column(f.cz - 5.0f), y))));
    rain_map.emplace("reach_under_eave",
                     Value(double(rain_reach(state, column(f.cx + 3.6f), column(f.cz + 2.0f), y))));
    rain_map.emplace("puddle_capacity_pit", Value(double(puddle(f.hx + 5, f.hz + 4))));
    rain_map.emplace("puddle_capacity_flat_yard", Value(double(puddle(f.hx + 6, f.hz - 5))));
    rain_map.emplace("eaves_near_house", Value(uint64_t(eaves.size())));

    Value::Object sound;
    for (const RainSpot& spot : rain_spots(f)) {
        sky::WeatherAmbience last;
        for (int i = 0; i < 60; ++i)
            last = step(spot.at);
        const sky::Surroundings s = sky::listener_surroundings(state.map, spot.at);
        Value::Object exposure;
        exposure.emplace("sky", finite_or_null(s.sky));
        exposure.emplace("around", finite_or_null(s.side));
        exposure.emplace("roof", finite_or_null(s.roof));
        exposure.emplace("canopy", finite_or_null(s.leaves));
        Value::Object beds;
        for (const sky::WeatherLayer& bed : last.layers)
            beds.emplace(std::string(bed.name), finite_or_null(bed.volume));
        Value::Object here;
        here.emplace("exposure", Value(std::move(exposure)));
        here.emplace("beds", Value(std::move(beds)));
        sound.emplace(std::string(spot.name), Value(std::move(here)));
    }
    rain_map.emplace("build_ms", finite_or_null(state.map.last_ms));

    Value::Object out;
    out.emplace("rain_map", Value(std::move(rain_map)));
    out.emplace("sound", Value(std::move(sound)));
    out.emplace("update_ms", finite_or_null(update_ms));
    return out;
}

std::optional<std::string> rain_shelter_failure(const Value::Object& summary) {
    const Value::Object none;
    const Value::Object* map = object_at(summary, "rain_map");
    const Value::Object* sound = object_at(summary, "sound");
    if (!map) map = &none;
    if (!sound) sound = &none;
    auto f32 = [](std::optional<double> v) { return v ? std::optional<float>(float(*v)) : std::nullopt; };
    auto message = [&](std::string_view text) {
        return std::string(text) + base::json::to_compact(Value(summary));
    };

    const auto inside = f32(number_at(*map, "reach_inside"));
    if (!(inside && *inside == 0.0f)) return message("rain reaches the floor inside the house: ");
    const auto yard = f32(number_at(*map, "reach_yard"));
    if (!(yard && *yard == 1.0f)) return message("the open yard gets no rain: ");
    const auto pit = f32(number_at(*map, "puddle_capacity_pit"));
    if (!(pit && *pit > 0.9f)) return message("the pit holds no puddle: ");
    const auto eaves = number_at(*map, "eaves_near_house");
    if (!(eaves && *eaves >= 8.0)) return message("no water pours off the eaves: ");
    const auto yl = f32(bed_at(*sound, "yard", "rain_light")), yh = f32(bed_at(*sound, "yard", "rain_heavy"));
    const auto il = f32(bed_at(*sound, "inside", "rain_light")),
               ih = f32(bed_at(*sound, "inside", "rain_heavy"));
    const auto roof = f32(bed_at(*sound, "inside", "rain_roof"));
    if (!(yl && yh && il && ih && roof && (*yl + *yh) * 0.25f > *il + *ih && *roof > 0.4f))
        return message("indoors still sounds like outdoors: ");
    return std::nullopt;
}

Result<Value> run_rain_probe(ProbeContext& ctx) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    if (!ctx.world) return fail("The rain scene needs the probe world");
    world::World& world = *ctx.world;
    const RainFixture f = rain_fixture_at(world);
    build_rain_fixture(world, f);
    for (int pass = 0; pass < 3; ++pass) {
        auto settled = settle_habitat_streaming(world, {f.cx, 0.0f, f.cz});
        if (!settled) return fail(std::move(settled.error()));
        gpu::merge_streaming_update(ctx.harvest, std::move(*settled));
    }
    sky::Stored sky = rain_sky();
    sky::WeatherState state;
    Value::Object summary = survey_rain_shelter(state, sky, world, f);
    Value::Object shots;
    auto render = take_rain_shots(ctx, f, state.gpu_bytes, shots);
    if (!render) return fail(std::move(render.error()));
    summary.emplace("render", Value(std::move(*render)));
    summary.emplace("shots", Value(std::move(shots)));
    Value::Object house;
    house.emplace("centre", Value(Value::Array{Value(f.hx), Value(0), Value(f.hz)}));
    house.emplace("floor_y", Value(f.floor));
    summary.emplace("house", Value(std::move(house)));
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    summary.emplace("ms", Value(int64_t(ms)));
    if (auto failed = rain_shelter_failure(summary)) return fail(std::move(*failed));
    if (auto failed = rain_render_failure(summary)) return fail(std::move(*failed));
    return Value(std::move(summary));
}

}  // namespace mf::probe
