#include "probe/gameplay/destruction_probe.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <string>
#include <thread>

#include "base/num.h"
#include "game/destruction/blast.h"
#include "game/destruction/destruction.h"
#include "game/records/tick_step.h"
#include "probe/shared/view.h"
#include "world/core/block.h"
#include "world/gen/structures/settlements.h"
#include "world/seeds/world_kind.h"
#include "world/stream/streaming/streaming.h"
#include "world/stream/world.h"

namespace mf::probe {
namespace {

using base::json::Value;

constexpr std::array<std::array<int32_t, 3>, 4> kRamDirections{
    {{1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1}}};
constexpr float kTruckMass = 12000.0f;
constexpr float kRamSpeed = 18.0f;
constexpr int kMaxSettleSteps = 2700;

bool solid_at(const world::World& world, int32_t x, int32_t y, int32_t z) {
    return world::is_solid(world::block_at(world, {x, y, z}));
}

uint64_t count_solid_in_box(const world::World& world, std::array<int32_t, 3> lo, std::array<int32_t, 3> hi) {
    uint64_t n = 0;
    for (int32_t x = lo[0]; x <= hi[0]; ++x)
        for (int32_t y = lo[1]; y <= hi[1]; ++y)
            for (int32_t z = lo[2]; z <= hi[2]; ++z)
                n += solid_at(world, x, y, z) ? 1 : 0;
    return n;
}

Value point_value(std::array<float, 3> p) {
    Value::Array a;
    for (float c : p)
        a.push_back(finite_or_null(c));
    return Value(std::move(a));
}

bool finite3(const glm::vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
bool finite4(const game::Quat& q) {
    return std::all_of(q.begin(), q.end(), [](float c) { return std::isfinite(c); });
}

bool all_debris_finite(const game::DestructionState& s) {
    for (const game::RubblePiece& p : s.rubble)
        if (!finite4(p.orientation) || !finite3(p.position) || !finite3(p.velocity) || !finite3(p.spin))
            return false;
    for (const game::FallingChunk& c : s.falling)
        if (!finite4(c.orientation) || !finite3(c.position) || !finite3(c.velocity)) return false;
    return true;
}

bool at_rest(const game::DestructionState& s) {
    return s.falling.empty() && s.integrity.empty() &&
           std::all_of(s.rubble.begin(), s.rubble.end(),
                       [](const game::RubblePiece& p) { return p.resting != 0 || p.expiring != 0; });
}

}  // namespace

std::optional<RamWall> find_ram_wall(const std::function<bool(int32_t, int32_t, int32_t)>& solid,
                                     std::array<int32_t, 3> base) {
    const auto [sx, sy, sz] = base;
    std::optional<RamWall> best;
    for (const auto& d : kRamDirections) {
        int32_t i = 1;
        while (i <= 11 && !solid(sx + d[0] * i, sy + 1, sz + d[2] * i))
            ++i;
        if (i > 11) continue;
        for (int32_t j = i + 1; j <= i + 5; ++j) {
            const int32_t x = sx + d[0] * j;
            const int32_t z = sz + d[2] * j;
            if (solid(x, sy + 1, z) || solid(x, sy + 2, z)) continue;
            if (!best || j - i < best->thickness) best = RamWall{d, j - i, {x, sy + 1, z}};
            break;
        }
    }
    return best;
}

float speed_after_ram(float speed, float energy, float absorbed, float blocked) {
    if (blocked >= 0.5f) return 0.0f;
    const float left = (1.0f - blocked) * std::sqrt(2.0f * std::max(energy - absorbed, 0.0f) / kTruckMass);
    if (std::isnan(left)) return speed;
    return std::min(left, speed);
}

float second_ram_speed(float speed_left) {
    return speed_left > 2.0f ? speed_left : kRamSpeed;
}

Result<Value> run_destruction_probe() {
    const uint64_t seed = kDestructionSeed;
    world::GeneratorOptions options;
    options.cities = true;
    world::register_world_settings(seed, options);
    world::World world =
        world::World::create(seed, world::ForestGenerator::Models, world::WorldKind::Biomes, 3, 4);
    const std::optional<std::array<float, 3>> spawn = world::settlement_spawn_point(seed);
    if (!spawn) return fail("no town spawn");

    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        world::stream_world(world, (*spawn)[0], (*spawn)[1], (*spawn)[2]);
        const world::StreamCounts c = world.stream_counts();
        if (c.loaded >= 25 && world::streaming_at_rest(c)) break;
        if (std::chrono::steady_clock::now() - start >= std::chrono::seconds(300))
            return fail("chunks never loaded (" + std::to_string(c.loaded) + " loaded)");
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    const int32_t sx = base::floor_to<int32_t>((*spawn)[0]);
    const int32_t sy = base::floor_to<int32_t>((*spawn)[1]);
    const int32_t sz = base::floor_to<int32_t>((*spawn)[2]);
    const auto wall = find_ram_wall([&](int32_t x, int32_t y, int32_t z) { return solid_at(world, x, y, z); },
                                    {sx, sy, sz});
    if (!wall) return fail("no wall with open ground outside");

    const std::array<int32_t, 3> box_lo{sx - 12, sy - 2, sz - 12};
    const std::array<int32_t, 3> box_hi{sx + 12, sy + 16, sz + 12};
    const uint64_t solid_before = count_solid_in_box(world, box_lo, box_hi);
    std::map<std::string, uint32_t> materials;
    for (int32_t x = sx - 12; x <= sx + 12; ++x)
        for (int32_t z = sz - 12; z <= sz + 12; ++z)
            for (int32_t y = sy; y <= sy + 8; ++y) {
                const world::Block b = world::block_at(world, {x, y, z});
                if (world::is_solid(b)) ++materials[std::string(world::block_name(b))];
            }

    game::DestructionState state;
    const glm::vec3 d(static_cast<float>(wall->direction[0]), static_cast<float>(wall->direction[1]),
                      static_cast<float>(wall->direction[2]));
    const glm::vec3 first(static_cast<float>(wall->open[0]) + 0.5f + 0.5f * d.x,
                          static_cast<float>(sy) + 1.6f,
                          static_cast<float>(wall->open[2]) + 0.5f + 0.5f * d.z);
    Value::Array rams;
    bool any_broken = false;
    float speed = kRamSpeed;
    for (int k = 0; k < 2; ++k) {
        const glm::vec3 at = first + (k == 0 ? 0.0f : static_cast<float>(wall->thickness) + 0.5f) * d;
        const float energy = 0.5f * kTruckMass * speed * speed;
        const game::RamResult r = game::ram_blocks(state, world, at, -d, energy, 1.6f, game::RamKind::Impact);
        const float left = speed_after_ram(speed, r.energy, r.spent, r.resisting);
        any_broken = any_broken || r.broken > 0;
        Value::Object ram;
        ram.emplace("speed", finite_or_null(speed));
        ram.emplace("energy_kj", finite_or_null(r.energy / 1000.0f));
        ram.emplace("absorbed_kj", finite_or_null(r.spent / 1000.0f));
        ram.emplace("broken", Value(r.broken));
        ram.emplace("blocked", finite_or_null(r.resisting));
        ram.emplace("speed_after", finite_or_null(left));
        rams.push_back(Value(std::move(ram)));
        speed = second_ram_speed(left);
    }

    const float blast_energy = 1.5e6f;
    const game::RamResult blast = game::explode_blocks(
        state, world,
        {static_cast<float>(sx) + 0.5f, static_cast<float>(sy) + 2.5f, static_cast<float>(sz) + 0.5f},
        blast_energy, true);

    double worst_us = 0.0;
    double sum_us = 0.0;
    uint64_t debris_peak = 0;
    bool finite = true;
    int steps = 0;
    while (steps < kMaxSettleSteps) {
        game::advance_destruction(state, world, game::kTick);
        ++steps;
        worst_us = std::max(worst_us, double(state.step_micros));
        sum_us += state.step_micros;
        debris_peak = std::max<uint64_t>(debris_peak, state.rubble.size());
        finite = finite && all_debris_finite(state);
        if (steps >= 31 && at_rest(state)) break;
    }
    const bool rested = at_rest(state);
    const uint64_t solid_after = count_solid_in_box(world, box_lo, box_hi);

    Value::Object house;
    for (const auto& [name, n] : materials)
        house.emplace(name, Value(n));
    const uint64_t resting = uint64_t(std::count_if(
        state.rubble.begin(), state.rubble.end(), [](const game::RubblePiece& p) { return p.resting != 0; }));
    Value::Object o;
    o.emplace("seed", Value(seed));
    o.emplace("spawn", point_value(*spawn));
    o.emplace("ram_direction", Value(Value::Array{Value(wall->direction[0]), Value(wall->direction[1]),
                                                  Value(wall->direction[2])}));
    o.emplace("wall_thickness", Value(wall->thickness));
    o.emplace("house_materials", Value(std::move(house)));
    o.emplace("rams", Value(std::move(rams)));
    Value::Object blast_record;
    blast_record.emplace("energy_kj", Value(double(blast_energy) / 1000.0));
    blast_record.emplace("broken", Value(blast.broken));
    o.emplace("blast", Value(std::move(blast_record)));
    o.emplace("blocks_broken", Value(state.blocks_broken));
    o.emplace("collapsed_blocks", Value(state.cells_collapsed));
    o.emplace("collapsed_chunks", Value(state.chunks_made));
    o.emplace("chunks_landed", Value(state.chunks_landed));
    o.emplace("integrity_checks", Value(state.checks_done));
    o.emplace("solid_cells_before", Value(solid_before));
    o.emplace("solid_cells_after", Value(solid_after));
    o.emplace("debris_peak", Value(debris_peak));
    o.emplace("debris_resting", Value(resting));
    o.emplace("debris_left", Value(uint64_t(state.rubble.size())));
    o.emplace("at_rest", Value(rested));
    o.emplace("seconds_to_rest", finite_or_null(double(steps) * (1.0 / 60.0)));
    o.emplace("step_us_worst", finite_or_null(worst_us));
    o.emplace("step_us_mean", finite_or_null(sum_us / double(steps)));
    o.emplace("all_finite", Value(finite));
    Value result(std::move(o));

    const auto failed = [&](const char* what) { return fail(what + base::json::to_compact(result)); };
    if (!finite) return failed("non-finite debris: ");
    if (state.blocks_broken == 0 || !any_broken) return failed("the truck broke nothing: ");
    if (!rested) return failed("debris never came to rest: ");
    if (!(solid_after < solid_before)) return failed("no change to the house: ");
    return result;
}

}  // namespace mf::probe
