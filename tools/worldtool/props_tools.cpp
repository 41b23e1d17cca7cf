#include "props_tools.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>
#include <vector>

#include "base/json.h"
#include "base/num.h"
#include "world/biomes/ground_props.h"
#include "world/gen/column/chunk_gen.h"
#include "world/gen/decor/cave_props.h"
#include "world/gen/waters/river_life.h"
#include "world/gen/waters/sea_decor.h"
#include "world/mesh/chunk_build.h"
#include "world/seeds/world_kind.h"
#include "world/stream/edits/game_edits.h"
#include "world/stream/feeds/cave_prop_feed.h"
#include "world/stream/feeds/ground_prop_cells.h"
#include "world/stream/feeds/sea_decor_feed.h"
#include "world/stream/streaming/readiness.h"
#include "world/stream/streaming/streaming.h"
#include "world/stream/surveys/woodland_survey.h"
#include "world/stream/world.h"

namespace mf::tools {

int run_woodland(uint64_t seed, int32_t x, int32_t z, bool flora) {
    world::register_world_kind(seed, world::WorldKind::Biomes);
    const auto started = std::chrono::steady_clock::now();
    base::json::Value::Object report;
    if (flora) {
        report.emplace("flora", base::json::Value::Object{
                                    {"survey", world::survey_flora_placement(seed, float(x), float(z))}});
    } else {
        report.emplace("density_survey", world::survey_woodland_density(seed, x, z));
    }
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    std::printf("%s\n", base::json::to_pretty(base::json::Value(std::move(report))).c_str());
    std::fprintf(stderr, "surveyed in %.0f ms\n", ms);
    return 0;
}

int run_props(uint64_t seed, world::WorldKind kind, float x, float y, float z, int32_t list) {
    constexpr int32_t kRadius = 4;
    world::World w = world::World::create(seed, world::ForestGenerator::Models, kind, kRadius, 2);
    const auto started = std::chrono::steady_clock::now();
    for (;;) {
        world::stream_world(w, x, y, z);
        const auto ready = world::chunks_ready_around(w, x, y, z, kRadius);
        const bool feeds = !world::ground_prop_cells_of(w).busy && !world::cave_prop_feed_of(w).pending &&
                           !world::sea_decor_of(w).pending;
        if (ready.first >= ready.second && feeds) break;
        if (std::chrono::steady_clock::now() - started > std::chrono::seconds(60)) {
            std::fprintf(stderr, "worldtool: streaming not done after 60 s; listing what is in\n");
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Every sixth pass checks each prop against the loaded blocks.
    for (int i = 0; i < 6; ++i)
        world::stream_world(w, x, y, z);

    const world::GroundPropCells& ground = world::ground_prop_cells_of(w);
    const world::CavePropState& cave_feed = world::cave_prop_feed_of(w);
    std::size_t props = 0, standing = 0, snowy = 0;
    for (const auto& [key, cell] : ground.cells) {
        for (const world::GroundProp& p : cell) {
            props += 1;
            standing += p.standing;
            snowy += p.snowy;
        }
    }
    std::printf("ground props: %zu cells, %zu props, %zu standing, %zu solid, %zu on snow\n",
                ground.cells.size(), props, standing, ground.solid_props.size(), snowy);

    std::vector<world::CaveProp> caves;
    for (const auto& [key, cell] : cave_feed.cells)
        caves.insert(caves.end(), cell.begin(), cell.end());
    const auto standing_caves =
        std::count_if(caves.begin(), caves.end(), [](const auto& p) { return p.standing; });
    std::printf("cave props: %zu cells, %zu props, %td standing, %zu solid, %zu in the game's store\n",
                cave_feed.cells.size(), caves.size(), standing_caves, cave_feed.solid_props.size(),
                world::cave_prop_store(w).cells.size());
    std::sort(caves.begin(), caves.end(), [&](const auto& a, const auto& b) {
        return std::hypot(a.x - x, a.y - y, a.z - z) < std::hypot(b.x - x, b.y - y, b.z - z);
    });
    const auto& catalogue = world::cave_prop_catalogue();
    for (std::size_t i = 0;
         i < std::min<std::size_t>(caves.size(), static_cast<std::size_t>(std::max(list, 0))); ++i) {
        const world::CaveProp& c = caves[i];
        const auto held = world::cell_decor_lookup(w, {{c.cell_x, c.cell_z}, c.slot});
        std::printf("  cell (%d, %d) slot %u: %s at (%.1f, %.2f, %.1f) scale %.2f, %zu columns, %s\n",
                    c.cell_x, c.cell_z, c.slot, catalogue[c.entry].name.c_str(), c.x, c.y, c.z, c.scale,
                    c.cells.size(), held ? "standing" : "not standing");
    }

    const world::SeaDecorState& sea = world::sea_decor_of(w);
    std::size_t sea_props = 0, supported = 0;
    const world::SeaDecor* nearest = nullptr;
    for (const auto& [key, cell] : sea.cells) {
        for (const world::SeaDecor& d : cell) {
            sea_props += 1;
            supported += d.supported;
            if (!nearest || std::hypot(d.x - x, d.z - z) < std::hypot(nearest->x - x, nearest->z - z))
                nearest = &d;
        }
    }
    std::printf("sea decoration: %zu cells, %zu props, %zu supported, %zu solid\n", sea.cells.size(),
                sea_props, supported, sea.solid_props.size());
    if (nearest)
        std::printf("  nearest: %s (%s) at (%.1f, %.2f, %.1f) scale %.2f\n",
                    world::sea_decor_catalogue()[nearest->entry].id.c_str(), nearest->habitat.c_str(),
                    nearest->x, nearest->y, nearest->z, nearest->scale);
    return 0;
}

namespace {

// Walks the cells of square rings about (cx, cz), nearest ring first, until `visit` answers true
// or the ring passes `rings`; each ring in a fixed order.
template <class Visit>
bool walk_rings(int32_t cx, int32_t cz, int32_t rings, Visit visit) {
    if (visit(cx, cz)) return true;
    for (int32_t r = 1; r <= rings; ++r) {
        for (int32_t i = -r; i < r; ++i) {
            if (visit(cx + i, cz - r) || visit(cx + r, cz + i) || visit(cx - i, cz + r) ||
                visit(cx - r, cz - i))
                return true;
        }
    }
    return false;
}

// A render camera 5 blocks south of a point and `up` above it, looking down at it toward -z.
base::json::Value camera_over(float x, float y, float z, float up) {
    using base::json::Value;
    const float pitch = -std::atan2(up, 5.0f) * base::kDegreesPerRadian;
    return Value(Value::Object{{"x", Value(double(x))},
                               {"y", Value(double(y + up))},
                               {"z", Value(double(z + 5.0f))},
                               {"yaw", Value(0.0)},
                               {"pitch", Value(double(pitch))}});
}

}  // namespace

int run_locate(uint64_t seed, int32_t x, int32_t z, int32_t radius) {
    using base::json::Value;
    world::register_world_kind(seed, world::WorldKind::Biomes);
    Value::Object report;
    report["seed"] = Value(seed);

    Value reef;
    const auto& decor = world::sea_decor_catalogue();
    walk_rings(
        base::floor_div<int32_t>(x, world::kSeaDecorCell), base::floor_div<int32_t>(z, world::kSeaDecorCell),
        radius / world::kSeaDecorCell, [&](int32_t cx, int32_t cz) {
            const std::vector<world::SeaDecor> props = world::sea_decor_of_cell(seed, cx, cz);
            if (props.empty()) return false;
            const world::SeaDecor& d = props.front();
            Value::Array ids;
            for (const world::SeaDecor& p : props)
                ids.push_back(Value(decor[p.entry].id));
            reef = Value(Value::Object{
                {"cell", Value(Value::Array{Value(int64_t(cx)), Value(int64_t(cz))})},
                {"at", Value(Value::Array{Value(double(d.x)), Value(double(d.y)), Value(double(d.z))})},
                {"habitat", Value(d.habitat)},
                {"props", Value(std::move(ids))},
                {"camera", camera_over(d.x, d.y, d.z, 3.0f)}});
            return true;
        });
    report["sea_decoration"] = reef;

    Value bank;
    const auto& life = world::river_life_catalogue();
    walk_rings(base::floor_div<int32_t>(x, 8), base::floor_div<int32_t>(z, 8), radius / 8,
               [&](int32_t tx, int32_t tz) {
                   const std::vector<world::RiverLifePlacement> pieces =
                       world::river_life_of_tile(seed, tx, tz);
                   const auto on_bank =
                       std::find_if(pieces.begin(), pieces.end(), [&](const world::RiverLifePlacement& p) {
                           return p.kind < life.size() && life[p.kind].bank;
                       });
                   if (on_bank == pieces.end()) return false;
                   Value::Array ids;
                   for (const world::RiverLifePlacement& p : pieces)
                       if (p.kind < life.size()) ids.push_back(Value(life[p.kind].id));
                   const auto& [px, py, pz] = on_bank->position;
                   bank = Value(Value::Object{
                       {"tile", Value(Value::Array{Value(int64_t(tx)), Value(int64_t(tz))})},
                       {"at", Value(Value::Array{Value(double(px)), Value(double(py)), Value(double(pz))})},
                       {"pieces", Value(std::move(ids))},
                       {"camera", camera_over(px, py, pz, 2.5f)}});
                   return true;
               });
    report["river_bank"] = bank;

    // Meadow grass: the first chunk, ring by ring out to 8 chunks, whose build grows at least 48
    // patches; its tallest stand, seen from the meadow close-up (1.5 back, 0.74 up).
    Value meadow;
    walk_rings(
        base::floor_div<int32_t>(x, world::kChunkSize), base::floor_div<int32_t>(z, world::kChunkSize),
        std::min(radius / world::kChunkSize, 8), [&](int32_t cx, int32_t cz) {
            const world::Chunk chunk = world::generate_chunk(seed, world::ForestGenerator::Models, cx, cz);
            const std::vector<world::MeadowPatch> patches = world::meadow_patches(
                seed, {cx * world::kChunkSize, world::lowest_meshed_level(chunk), cz * world::kChunkSize},
                chunk);
            if (patches.size() < 48) return false;
            const auto tallest =
                std::max_element(patches.begin(), patches.end(),
                                 [](const auto& a, const auto& b) { return a.stand < b.stand; });
            meadow = Value(
                Value::Object{{"chunk", Value(Value::Array{Value(int64_t(cx)), Value(int64_t(cz))})},
                              {"patches", Value(uint64_t(patches.size()))},
                              {"at", Value(Value::Array{Value(double(tallest->x)), Value(double(tallest->y)),
                                                        Value(double(tallest->z))})},
                              {"stand_m", Value(double(tallest->stand))},
                              {"camera", Value(Value::Object{{"x", Value(double(tallest->x - 1.5f))},
                                                             {"y", Value(double(tallest->y + 0.74f))},
                                                             {"z", Value(double(tallest->z + 1.62f))},
                                                             {"yaw", Value(42.8)},
                                                             {"pitch", Value(-12.8)}})}});
            return true;
        });
    report["meadow"] = meadow;
    std::printf("%s\n", base::json::to_pretty(Value(std::move(report))).c_str());
    return 0;
}

}  // namespace mf::tools
