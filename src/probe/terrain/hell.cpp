#include "probe/terrain/hell.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <compare>
#include <limits>
#include <thread>

#include "base/log.h"
#include "base/num.h"
#include "base/report_numbers.h"
#include "base/scope.h"
#include "diag/stats_records.h"
#include "game/avatar/avatar_view.h"
#include "game/core/input.h"
#include "game/core/player.h"
#include "game/game_states.h"
#include "game/tick.h"
#include "gpu/frame/frame.h"
#include "gpu/models/world_parts.h"
#include "probe/shared/fixture_world.h"
#include "probe/shared/pixels.h"
#include "probe/shared/report_conversions.h"
#include "probe/shared/settle.h"
#include "probe/shared/shots.h"
#include "sky/hell_atmosphere.h"
#include "world/hell/hell_map.h"
#include "world/hell/hell_survey.h"
#include "world/seeds/world_kind.h"
#include "world/stream/feeds/ground_decor.h"
#include "world/stream/scene_view.h"
#include "world/stream/streaming/streaming.h"
#include "world/stream/world.h"

namespace mf::probe {
namespace {

using base::json::rounded_or_null;
using base::json::Value;

Value hell_vec(float x, float y, float z) {
    return Value(Value::Array{f32_value(x), f32_value(y), f32_value(z)});
}

// A number of the survey: an integer converted, anything else 0.
double survey_number(const Value* v) {
    if (!v) return 0.0;
    if (const auto* d = std::get_if<double>(&v->data)) return *d;
    if (const auto* u = std::get_if<uint64_t>(&v->data)) return double(*u);
    if (const auto* i = std::get_if<int64_t>(&v->data)) return double(*i);
    return 0.0;
}

// A signed integer of the survey; a float or an integer beyond the signed range is absent.
std::optional<int64_t> survey_integer(const Value* v) {
    if (!v) return std::nullopt;
    if (const auto* i = std::get_if<int64_t>(&v->data)) return *i;
    if (const auto* u = std::get_if<uint64_t>(&v->data);
        u && *u <= uint64_t(std::numeric_limits<int64_t>::max()))
        return int64_t(*u);
    return std::nullopt;
}

}  // namespace

double frame_luma_sum(std::span<const uint8_t> pixels) {
    double sum = 0.0;
    for (size_t i = 0; i + 4 <= pixels.size(); i += 4)
        sum += pixel_luma_of(pixels.data() + i);
    return sum;
}

uint64_t count_lava_bright_pixels(std::span<const uint8_t> pixels) {
    uint64_t n = 0;
    for (size_t i = 0; i + 4 <= pixels.size(); i += 4) {
        const uint32_t r = pixels[i], g = pixels[i + 1], b = pixels[i + 2];
        n += r > 200 && g > 70 && b < 120 && r > b + 100 ? 1 : 0;
    }
    return n;
}

uint64_t count_red_dominant_pixels(std::span<const uint8_t> pixels) {
    uint64_t n = 0;
    for (size_t i = 0; i + 4 <= pixels.size(); i += 4)
        n += uint32_t(pixels[i]) > uint32_t(pixels[i + 2]) + 20 ? 1 : 0;
    return n;
}

Result<void> check_hell_survey(const Value& survey) {
    const std::string text = base::json::to_compact(survey);
    const double lava = survey_number(survey.find("lava_fraction_of_open"));
    if (!(lava >= 0.1 && lava <= 0.75)) return fail("Hell lava coverage out of range: " + text);
    const Value* height = survey.find("cavern_height_m");
    const auto median = survey_integer(height ? height->find("median") : nullptr);
    if (!median || *median < 60) return fail("Hell cavern too low: " + text);
    const Value* biomes = survey.find("biomes");
    const auto* o = biomes ? std::get_if<Value::Object>(&biomes->data) : nullptr;
    if (!o || o->size() < 4) return fail("Hell biomes missing: " + text);
    return {};
}

LavaLight summarise_lava_light(std::vector<float> samples) {
    std::sort(samples.begin(), samples.end(), [](float a, float b) { return std::strong_order(a, b) < 0; });
    const size_t n = samples.size();
    const float last = n == 0 ? 0.0f : float(n - 1);
    const auto index = [&](float q) { return size_t(q * last); };
    const auto at = [&](float q) { return index(q) < n ? samples[index(q)] : 0.0f; };
    LavaLight out;
    out.summary = Value(Value::Object{{"samples", Value(uint64_t{n})},
                                      {"p10", f32_value(at(0.1f))},
                                      {"median", f32_value(at(0.5f))},
                                      {"p90", f32_value(at(0.9f))}});
    out.lit =
        index(0.5f) < n && samples[index(0.5f)] > 0.05f && index(0.9f) < n && samples[index(0.9f)] > 0.3f;
    return out;
}

bool hell_open(const world::HellColumn& c) {
    return !c.solid && c.ceiling > c.floor;
}

bool hell_dry(const world::HellColumn& c) {
    return hell_open(c) && !c.lava_column && c.lava_level <= c.floor;
}

bool hell_lava_lit(const world::HellColumn& c) {
    return hell_open(c) && (c.lava_column || c.lava_level > c.floor);
}

int32_t hell_drop_top(int32_t y, int32_t ceiling) {
    return std::max(y + 2, std::min(ceiling - 10, y + 36));
}

uint32_t hell_fall_ticks(int32_t drop) {
    return base::saturating_cast<uint32_t>((float(drop) / 7.0f + 3.0f) * 60.0f);
}

std::optional<std::array<int32_t, 3>> nearest_shrine(
    float fx, float fz, const std::function<world::HellCell(int32_t, int32_t)>& cell_at) {
    const int32_t cx = base::floor_to<int32_t>(fx / 352.0f), cz = base::floor_to<int32_t>(fz / 352.0f);
    std::optional<std::array<int32_t, 3>> best;
    float best_d = 0.0f;
    for (int32_t dz = -1; dz <= 1; ++dz)
        for (int32_t dx = -1; dx <= 1; ++dx) {
            const world::HellCell c = cell_at(cx + dx, cz + dz);
            if (!c.found) continue;
            const float d = std::hypot(float(c.x) - fx, float(c.z) - fz);
            if (!best || d < best_d) {
                best = std::array<int32_t, 3>{c.x, c.floor, c.z};
                best_d = d;
            }
        }
    return best;
}

std::optional<std::array<float, 3>> lava_view_target(
    int32_t ax, int32_t az, const std::function<world::HellColumn(int32_t, int32_t)>& column_at) {
    for (int32_t r = 8; r < 120; r += 4)
        for (int32_t k = 0; k < 16; ++k) {
            const float theta = float(k) * 0.0625f * 6.2831855f;
            const int32_t x = ax + base::saturating_cast<int32_t>(float(r) * std::cos(theta));
            const int32_t z = az + base::saturating_cast<int32_t>(float(r) * std::sin(theta));
            const world::HellColumn c = column_at(x, z);
            if (!hell_lava_lit(c)) continue;
            const int32_t top = c.lava_column ? c.ceiling : c.lava_level;
            return std::array<float, 3>{float(x), float(top + 6), float(z)};
        }
    return std::nullopt;
}

Result<Value> run_hell_probe(ProbeContext& ctx) {
    if (!ctx.has_gpu()) return fail("The Hell scene needs the GPU context");
    const uint64_t probe_seed = ctx.options.seed.value_or(kHellProbeSeed);
    const uint64_t seed = world::hell_seed(probe_seed);
    world::World world = world::World::create(seed, world::ForestGenerator::Models, world::WorldKind::Hell, 4,
                                              ctx.options.worker_count);
    if (world.kind() != world::WorldKind::Hell || world.seed() == probe_seed)
        return fail("The Hell world must have its own seed");

    base::log("[probe] hell: surveying seed {}", world.seed());
    Value survey = world::survey_hell(world.seed());
    if (auto c = check_hell_survey(survey); !c) return fail(std::move(c.error()));

    std::vector<float> samples;
    for (int32_t j = -12; j <= 12; ++j)
        for (int32_t i = -12; i <= 12; ++i) {
            const world::HellColumn c = world::hell_column(seed, 24 * i, 24 * j);
            if (!hell_dry(c)) continue;
            const world::HellMapTile tile = world::hell_map_tile(seed, i, j);
            samples.push_back(
                world::hell_map_cell(tile, float(24 * i) + 0.5f, float(c.floor + 1), float(24 * j) + 0.5f));
        }
    LavaLight light = summarise_lava_light(std::move(samples));
    if (!light.lit)
        return fail("The lava light leaves the cavern dark: " + base::json::to_compact(light.summary));

    game::GameHandle game = game::make_game(world, true);
    const world::BlockPos arrival = world::find_hell_arrival(seed, 150, -100);
    const world::HellColumn at = world::hell_column(seed, arrival.x, arrival.z);
    const int32_t top = hell_drop_top(arrival.y, at.ceiling);
    const int32_t drop = top - arrival.y;
    const glm::vec3 spawn{float(arrival.x) + 0.5f, float(top), float(arrival.z) + 0.5f};
    game::teleport_player(game::player_of(*game), game::avatar_of(*game), game::events_of(*game), world,
                          spawn, float(drop));
    game::hand_notices(*game, world);
    // The game holds a body over ground whose chunk is not built yet: the landing's chunks come
    // first, and the renderer takes them with the view's first frame.
    auto landing_chunks = settle_habitat_streaming(world, {spawn.x, float(arrival.y), spawn.z});
    if (!landing_chunks) return fail(std::move(landing_chunks.error()));
    const uint32_t ticks = hell_fall_ticks(drop);
    for (uint32_t t = 0; t < ticks; ++t) {
        game::FrameInput rest;
        game::game_tick(*game, world, rest);
    }
    const glm::vec3 feet = game::player_of(*game).position;
    const world::Block under =
        world::block_at(world, {base::floor_to<int32_t>(feet.x), base::floor_to<int32_t>(feet.y - 0.3f),
                                base::floor_to<int32_t>(feet.z)});
    const float health = game::player_of(*game).health;
    Value::Object landing{
        {"spawned", hell_vec(spawn.x, spawn.y, spawn.z)},
        {"drop_m", Value(int64_t{drop})},
        {"seconds", Value(double(ticks) / 60.0)},
        {"feet", hell_vec(feet.x, feet.y, feet.z)},
        {"standing_on", Value(std::string(world::block_name(under)))},
        {"health", f32_value(health)},
    };
    if (!(health >= 0.999f) || !world::is_solid(under) || drop < 20)
        return fail("The fall into Hell must land safely: " + base::json::to_compact(Value(landing)));

    const auto shrine = nearest_shrine(
        feet.x, feet.z, [seed](int32_t cx, int32_t cz) { return world::hell_cell(seed, cx, cz); });
    if (!shrine) return fail("No Ascension shrine near the arrival");

    const glm::vec3 eye{feet.x, feet.y + 1.7f, feet.z};
    const auto target =
        lava_view_target(base::floor_to<int32_t>(feet.x), base::floor_to<int32_t>(feet.z),
                         [seed](int32_t x, int32_t z) { return world::hell_column(seed, x, z); });
    const ProbeCamera camera{{eye.x, eye.y, eye.z},
                             target ? *target : std::array<float, 3>{eye.x + 30.0f, eye.y + 6.0f, eye.z},
                             kProbeFov};

    // The Hell world lights itself from its own kind; the sky stands at the underworld's clock.
    const ChunksSetAside aside(*ctx.renderer);
    ProbeContext hell = fixture_context(ctx, world);
    gpu::StreamingUpdate first = drop_all_chunks(*ctx.renderer);
    gpu::merge_streaming_update(first, std::move(*landing_chunks));
    gpu::reset_render_scratch(*ctx.renderer);
    gpu::set_sky_override(*ctx.renderer, 708.0f, {0.0f, 0.0f, 0.0f, 0.0f});
    const base::OnExit restore([&] {
        gpu::clear_sky_override(*ctx.renderer);
        gpu::reset_render_scratch(*ctx.renderer);
    });
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        gpu::StreamingUpdate update =
            gpu::streaming_update_from(world::stream_world(world, eye.x, eye.y, eye.z));
        gpu::merge_streaming_update(first, std::move(update));
        auto stats = render_probe_frame(hell, camera, 2.0f, first);
        first = gpu::StreamingUpdate{};
        if (!stats) {
            return fail(std::move(stats.error()));
        }
        const world::StreamCounts c = world.stream_counts();
        if (world::streaming_at_rest(c) && stats->upload.queued == 0 && c.loaded > 0) break;
        if (std::chrono::steady_clock::now() - start > std::chrono::seconds(120)) {
            return fail("Hell chunks timed out");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    std::vector<models::PosedPart> parts;
    sky::hell_motes(eye, 2.0f, parts);
    std::vector<models::PosedPart> own;
    gpu::gather_world_parts(world::scene_view_of(world), eye, 2.0f, own);
    std::vector<models::PosedPart> flora;
    world::update_ground_props(world, eye, flora);
    const uint64_t ash_parts = parts.size() + (own.size() - std::min(own.size(), flora.size()));
    gpu::RenderStats last{};
    for (int i = 0; i < 7; ++i) {
        gpu::StreamingUpdate none;
        auto stats = render_probe_frame(hell, camera, 2.0f, none, parts);
        if (!stats) {
            return fail(std::move(stats.error()));
        }
        last = *stats;
    }
    auto coverage = save_probe_shot(hell, "hell-view");
    if (!coverage) {
        return fail(std::move(coverage.error()));
    }
    auto colour = read_back(hell, false);
    if (!colour) return fail(std::move(colour.error()));
    const double pixels = double(std::max<size_t>(colour->size() / 4, 1));
    const double mean_luma = frame_luma_sum(*colour) / pixels;
    const double bright = double(count_lava_bright_pixels(*colour)) / pixels;
    const double red = double(count_red_dominant_pixels(*colour)) / pixels;
    Value::Object view{
        {"camera",
         Value(Value::Object{{"eye", hell_vec(camera.eye[0], camera.eye[1], camera.eye[2])},
                             {"target", hell_vec(camera.target[0], camera.target[1], camera.target[2])}})},
        {"lava_in_view", Value(target.has_value())},
        {"depth_coverage", Value(*coverage)},
        {"mean_luma", rounded_or_null(mean_luma, 10.0)},
        {"lava_bright_pixels", rounded_or_null(bright, 1000.0)},
        {"red_dominant_pixels", rounded_or_null(red, 1000.0)},
        {"ash_parts", Value(ash_parts)},
        {"flora_parts", Value(uint64_t{flora.size()})},
        {"render", diag::write_render_stats(last)},
    };
    const Value view_value(view);
    if (!(*coverage > 0.35))
        return fail("The cavern must fill the Hell view: " + base::json::to_compact(view_value));
    if (!(mean_luma > 12.0 && red > 0.5))
        return fail("The Hell view must be lava-lit and red: " + base::json::to_compact(view_value));
    if (target && !(bright > 0.002))
        return fail("Lava in view must glow: " + base::json::to_compact(view_value));

    base::log("[probe] hell: arrival {} m drop, view luma {:.1f}, red {:.3f}", drop, mean_luma, red);
    game.reset();
    return Value(Value::Object{
        {"seed", Value(seed)},
        {"generation", std::move(survey)},
        {"lava_light_at_standing_height", std::move(light.summary)},
        {"arrival", Value(std::move(landing))},
        {"nearest_shrine", Value(Value::Array{Value(int64_t{(*shrine)[0]}), Value(int64_t{(*shrine)[1]}),
                                              Value(int64_t{(*shrine)[2]})})},
        {"view", view_value},
    });
}

}  // namespace mf::probe
