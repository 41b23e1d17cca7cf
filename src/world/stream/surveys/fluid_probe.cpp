#include "world/stream/surveys/fluid_probe.h"

#include <chrono>
#include <thread>

#include "base/json.h"
#include "world/sim/fluids.h"
#include "world/stream/sim/world_sim.h"
#include "world/stream/streaming/streaming.h"
#include "world/stream/world_state.h"

namespace mf::world {

uint64_t count_water_row(const World& world, int32_t y, uint64_t total, int32_t x) {
    for (int32_t z = -12; z <= 12; ++z)
        total += block_at(world, {x, y, z}) == Block::Water ? 1 : 0;
    return total;
}

FluidProbeReport measure_fluid_spread(World& world) {
    for (int32_t z = -12; z <= 12; ++z) {
        for (int32_t x = -12; x <= 12; ++x) {
            put_block(world, {x, 79, z}, Block::Stone, 0);
            for (int32_t y = 80; y <= 83; ++y)
                put_block(world, {x, y, z}, Block::Air, 0);
        }
    }
    pour_fluid_at(world, {0, 80, 0}, false);
    FluidProbeReport r;
    const auto start = std::chrono::steady_clock::now();
    for (uint64_t i = 1; i <= 200; ++i) {
        tick_fluids(world, {0.0f, 80.0f, 0.0f});
        if (state_of(world).sim.block_updates.scheduled.empty()) {
            r.settled_after_ticks = i;
            break;
        }
    }
    r.spread_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    for (int32_t x = -12; x <= 12; ++x)
        r.flat_wet_cells = count_water_row(world, 80, r.flat_wet_cells, x);
    for (int32_t x = 0; x <= 11 && block_at(world, {x, 80, 0}) == Block::Water; ++x)
        r.flat_reach_blocks += 1;
    r.queued = state_of(world).sim.block_updates.scheduled.size();
    r.resident_chunks = state_of(world).loaded.size();
    return r;
}

std::string fluid_report_json(const FluidProbeReport& r, const World& world) {
    const FluidStats& s = state_of(world).sim.block_updates.stats;
    std::string out;
    base::json::Writer w(out, true);
    w.begin_object();
    w.key("flat_wet_cells");
    w.u64(r.flat_wet_cells);
    w.key("flat_reach_blocks");
    w.u64(r.flat_reach_blocks);
    w.key("settled_after_ticks");
    w.u64(r.settled_after_ticks);
    w.key("spread_ms");
    w.f64(r.spread_ms);
    w.key("stats");
    w.begin_object();
    w.key("ticks");
    w.u64(s.ticks);
    w.key("updates");
    w.u64(s.updates);
    w.key("changes");
    w.u64(s.changes);
    w.key("queued");
    w.u64(r.queued);
    w.key("peak_updates_per_tick");
    w.u64(s.peak_updates_per_tick);
    w.key("peak_tick_ms");
    w.f32(s.peak_tick_ms);
    w.key("deferred");
    w.u64(s.deferred);
    w.end_object();
    w.key("budget_per_tick");
    w.u64(kFluidCellBudget);
    w.key("budget_ms");
    w.f64(kFluidStepBudgetMs);
    w.key("resident_chunks");
    w.u64(r.resident_chunks);
    w.key("active_radius_m");
    w.f64(kFluidActiveRadius);
    w.end_object();
    (void)w.finish();
    return out;
}

std::string fluid_stats_report(uint64_t seed) {
    World world = World::create(seed, ForestGenerator::Models, WorldKind::Biomes, 4, 2);
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(120)) {
        stream_world(world, 0.0f, 80.0f, 0.0f);
        if (state_of(world).loaded.size() > 8 && state_of(world).in_flight.empty()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const FluidProbeReport r = measure_fluid_spread(world);
    return fluid_report_json(r, world);
}

}  // namespace mf::world
