#include "probe/terrain/ronde.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "base/num.h"
#include "game/core/player.h"
#include "game/game_states.h"
#include "game/shell.h"
#include "probe/shared/stopwatch.h"
#include "probe/shared/view.h"
#include "world/far/far_build.h"
#include "world/far/far_map.h"
#include "world/gen/column/column_cache.h"
#include "world/relief/finite_map.h"
#include "world/seeds/world_kind.h"
#include "world/stream/streaming/far_radius.h"
#include "world/stream/streaming/streaming.h"
#include "world/stream/world.h"
#include "world/water/column.h"

namespace mf::probe {
namespace {

using base::json::Value;
using Clock = std::chrono::steady_clock;

constexpr uint64_t kPeriod = 16384;
constexpr float kGroundRadius = 48000.0f;
constexpr float kGlobeRadius = float(kPeriod) / base::kTwoPi;
constexpr float kReach = 5120.0f;
constexpr int32_t kCentreZ = 1200;
constexpr int kStreamPasses = 400;
constexpr uint64_t kChunksWanted = 200;

Value vec_value(const glm::vec3& v) {
    return Value(Value::Array{finite_or_null(v.x), finite_or_null(v.y), finite_or_null(v.z)});
}

// A far map built on `map`, timed.
struct FarBuild {
    world::FarBake bake;
    double ms = 0.0;
};
FarBuild far_build(world::FarMap& map, uint64_t seed, int32_t centre_x) {
    const auto start = Clock::now();
    FarBuild b{world::build_far_map(map, seed, centre_x, kCentreZ, kReach, 480.0f, 152.0f), 0.0};
    b.ms = elapsed_ms(start);
    return b;
}

std::span<const uint8_t> cells_of(const world::FarBake& bake) {
    if (!bake.far_layer) return {};
    return {bake.far_layer->data(), bake.far_layer->size()};
}

}  // namespace

float ronde_radius_at(float distance) {
    const float ground = 1.0f / kGroundRadius, globe = 1.0f / kGlobeRadius;
    if (distance <= 1000.0f) return kGroundRadius;
    const float t = std::clamp((distance - 1000.0f) / 1600.0f, 0.0f, 1.0f);
    const float s = t * t * (3.0f - 2.0f * t);
    return 1.0f / (ground + (globe - ground) * s);
}

uint64_t seam_worst_height_step(const std::function<int32_t(int32_t x, int32_t z)>& height) {
    uint64_t worst = 0;
    const auto step = [&](int32_t ax, int32_t az, int32_t bx, int32_t bz) {
        const int64_t d = int64_t(height(ax, az)) - int64_t(height(bx, bz));
        worst = std::max<uint64_t>(worst, uint64_t(d < 0 ? -d : d));
    };
    for (int32_t g = -8192; g < 8192; g += 64) {
        step(8191, g, -8192, g);
        step(g, 8191, g, -8192);
        step(8191, g, 8192, g);
    }
    return worst;
}

uint64_t count_differing_bytes(std::span<const uint8_t> a, std::span<const uint8_t> b) {
    const size_t n = std::min(a.size(), b.size());
    uint64_t differ = 0;
    for (size_t i = 0; i < n; ++i)
        differ += a[i] != b[i] ? 1 : 0;
    return differ;
}

Value run_ronde_probe(world::World& world) {
    const uint64_t seed = world.seed();
    const uint64_t worst = seam_worst_height_step(
        [seed](int32_t x, int32_t z) { return world::sample_column_cached(seed, x, z).height; });
    const bool active =
        world::world_kind_of_seed(seed) == world::WorldKind::Biomes && !world::map_limit_enabled(seed);

    Value::Object survey;
    survey.emplace("seed", Value(seed));
    survey.emplace("active", Value(active));
    survey.emplace("period_m", Value(kPeriod));
    survey.emplace("globe_radius_m", finite_or_null(kGlobeRadius));
    survey.emplace("ground_radius_m", finite_or_null(kGroundRadius));
    survey.emplace("seam_pairs", Value(uint64_t{768}));
    survey.emplace("seam_worst_height_step", Value(worst));
    survey.emplace("seam_floor", Value(int64_t{-27}));
    survey.emplace("horizon_from_2m", finite_or_null(std::sqrt(2.0f * kGroundRadius * 2.0f)));
    survey.emplace("drop_m", Value(Value::Object{{"1km", finite_or_null(10.418027877807617)},
                                                 {"3km", finite_or_null(93.73509979248047)},
                                                 {"5km", finite_or_null(260.2246398925781)},
                                                 {"8km", finite_or_null(665.2357788085938)}}));
    survey.emplace("radius_m", Value(Value::Object{{"ground", finite_or_null(kGroundRadius)},
                                                   {"1km", finite_or_null(ronde_radius_at(1000.0f))},
                                                   {"1.5km", finite_or_null(ronde_radius_at(1500.0f))},
                                                   {"2km", finite_or_null(ronde_radius_at(2000.0f))},
                                                   {"2.6km", finite_or_null(ronde_radius_at(2600.0f))}}));

    // A: fresh at x 8016. The same state shifted back one period, then built 160 m further on:
    // B. C: fresh at B's centre. A seamless round world gives B = C.
    world::FarMap shifted;
    const FarBuild a = far_build(shifted, seed, 8016);
    world::recentre_far_map(shifted, -int32_t(kPeriod), 0);
    const FarBuild b = far_build(shifted, seed, -8208);
    uint64_t c_bytes = 0, differ = 0;
    {
        world::FarMap fresh;
        const FarBuild c = far_build(fresh, seed, -8208);
        c_bytes = cells_of(c.bake).size();
        differ = count_differing_bytes(cells_of(b.bake), cells_of(c.bake));
    }
    Value::Object far;
    far.emplace("reach_m", finite_or_null(kReach));
    far.emplace("levels", Value(a.bake.level_count));
    far.emplace("side", Value(a.bake.grid));
    far.emplace("fresh_sampled", Value(a.bake.cells_sampled));
    far.emplace("fresh_ms", finite_or_null(a.ms));
    far.emplace("after_shift_sampled", Value(b.bake.cells_sampled));
    far.emplace("after_shift_ms", finite_or_null(b.ms));
    far.emplace("bytes", Value(c_bytes));
    far.emplace("bytes_differing_from_fresh", Value(differ));

    // The crossing: a player just past the seam is carried over and the world streams in again.
    Value::Object crossing;
    {
        const game::GameHandle handle = game::make_game(world, true);
        game::Game& game = *handle;
        game::Player& player = game::player_of(game);
        const glm::vec3 before(8195.5f, 6.0f, 1200.5f);
        player.position = before;
        player.velocity = glm::vec3(0.0f);
        const auto shift = game::wrap_game_world(game, world);
        if (shift) {
            world::adopt_far_map_bake(world, base::saturating_cast<int32_t>(std::round(shift->first)),
                                      base::saturating_cast<int32_t>(std::round(shift->second)));
            world::forget_stream_look_ahead(world);
        }
        const glm::vec3 after = game::player_of(game).position;
        const auto start = Clock::now();
        uint64_t loaded = 0;
        for (int pass = 0; pass < kStreamPasses; ++pass) {
            (void)world::stream_world(world, after.x, after.y, after.z);
            loaded = world.stream_counts().loaded;
            if (loaded > kChunksWanted &&
                (!world::far_bake_in_flight(world) || world.kind() == world::WorldKind::Hell))
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        crossing.emplace("before", vec_value(before));
        crossing.emplace(
            "offset", shift ? Value(Value::Array{finite_or_null(shift->first), finite_or_null(shift->second)})
                            : Value(nullptr));
        crossing.emplace("after", vec_value(after));
        crossing.emplace("chunks_loaded", Value(loaded));
        crossing.emplace("reload_ms", finite_or_null(elapsed_ms(start)));
    }
    return Value(Value::Object{{"survey", Value(std::move(survey))},
                               {"far_map_across_seam", Value(std::move(far))},
                               {"crossing", Value(std::move(crossing))}});
}

}  // namespace mf::probe
