#include "probe/terrain/abimes.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <map>
#include <thread>

#include "base/log.h"
#include "base/num.h"
#include "base/report_numbers.h"
#include "base/scope.h"
#include "base/switches.h"
#include "game/avatar/avatar_view.h"
#include "game/core/input.h"
#include "game/core/player.h"
#include "game/game_states.h"
#include "game/surroundings/surroundings_view.h"
#include "game/tick.h"
#include "gpu/lights/light_field.h"
#include "probe/shared/fixture_world.h"
#include "probe/shared/report_conversions.h"
#include "probe/shared/settle.h"
#include "probe/shared/shots.h"
#include "probe/terrain/abimes_measure.h"
#include "sky/hell_atmosphere.h"
#include "world/core/view_range.h"
#include "world/stream/sim/world_sim.h"
#include "world/stream/streaming/readiness.h"
#include "world/stream/streaming/streaming.h"
#include "world/stream/world.h"

namespace mf::probe {
namespace {

using base::json::rounded_or_null;
using base::json::Value;

constexpr uint64_t kAbyssHellSeed = 0x52E7D8E05D8DED1Dull;
constexpr float kAbyssSkyClock = 99.72f;
constexpr std::array<float, 3> kAbyssFallLook{2.1216390f, -1.3715912f, -3.1011910f};
constexpr std::array<float, 3> kAbyssLavaLook{3.5470204f, -0.3993337f, -1.8053200f};
constexpr float kAbyssEyeHeight = 1.62f;

Value abyss_vec(const std::array<float, 3>& p) {
    return Value(Value::Array{f32_value(p[0]), f32_value(p[1]), f32_value(p[2])});
}

ProbeCamera abyss_look_from(const std::array<float, 3>& eye, const std::array<float, 3>& look) {
    return {eye, {eye[0] + look[0], eye[1] + look[1], eye[2] + look[2]}, kProbeFov};
}

world::Block abyss_cell_block(const world::World& world, int32_t x, int32_t y, int32_t z) {
    return world::block_at(world, {x, y, z});
}

Value abyss_light_field_value(const gpu::Renderer& renderer, const std::array<float, 3>& eye) {
    const auto cell = gpu::light_field_sample(renderer.light_field, {eye[0], eye[1], eye[2]});
    if (!cell) return Value(nullptr);
    return Value(
        Value::Array{f32_value(cell->x), f32_value(cell->y), f32_value(cell->z), f32_value(cell->w)});
}

// The renderer's view reach for a radius of six chunks (896 m), as every abyss view uses.
void abyss_view_reach(gpu::Renderer& renderer) {
    renderer.view = world::view_range_of(6);
}

// The frame's lights statistics, its colour pixels and depths, read once.
struct AbyssFrame {
    FramePixels pixels;
    std::vector<float> depth;
};

Result<AbyssFrame> abyss_read_whole_frame(const ProbeContext& ctx) {
    auto bytes = read_back(ctx, true);
    if (!bytes) return fail(std::move(bytes.error()));
    const uint64_t n = uint64_t{ctx.target->width} * ctx.target->height * ctx.target->bytes_per_pixel;
    return AbyssFrame{frame_pixels(*bytes, n), readback_depths(*bytes, n)};
}

}  // namespace

uint32_t sky_column_solids(const std::function<world::Block(int32_t, int32_t, int32_t)>& block_at) {
    uint32_t n = 0;
    for (int32_t y = -6; y <= 41; ++y)
        n += world::is_solid(block_at(1448, y, 574)) ? 1 : 0;
    return n;
}

Value block_census(const std::function<world::Block(int32_t, int32_t, int32_t)>& block_at) {
    std::map<std::string, uint64_t> counts;
    for (int32_t dx = -12; dx <= 12; ++dx)
        for (int32_t dy = -12; dy <= 12; ++dy)
            for (int32_t dz = -12; dz <= 12; ++dz)
                if (dx * dx + dy * dy + dz * dz <= 144)
                    ++counts[std::string(world::block_name(block_at(1448 + dx, -7 + dy, 574 + dz)))];
    Value::Object o;
    for (const auto& [k, n] : counts)
        o.emplace(k, Value(n));
    return Value(std::move(o));
}

std::optional<std::array<int32_t, 3>> abyss_torch_cell(
    const std::function<world::Block(int32_t, int32_t, int32_t)>& block_at) {
    for (const float t : {3.0f, 2.0f, 4.0f, 5.0f, 1.0f}) {
        const int32_t x = base::floor_to<int32_t>(1448.3125f + 0.6879568f * t);
        const int32_t z = base::floor_to<int32_t>(574.5f - 0.7257516f * t);
        for (int32_t y = -11; y <= -5; ++y)
            if (block_at(x, y, z) == world::Block::Air && world::is_solid(block_at(x, y - 1, z)))
                return std::array<int32_t, 3>{x, y, z};
    }
    return std::nullopt;
}

std::optional<std::array<int32_t, 2>> lava_pool_column(
    int32_t ax, int32_t az, const std::function<world::HellColumn(int32_t, int32_t)>& column_at) {
    for (int32_t r = 4; r < 160; r += 3)
        for (int32_t k = 0; k < 24; ++k) {
            const float theta = float(k) / 24.0f * 6.2831855f;
            const int32_t x = ax + base::saturating_cast<int32_t>(float(r) * std::cos(theta));
            const int32_t z = az + base::saturating_cast<int32_t>(float(r) * std::sin(theta));
            const world::HellColumn c = column_at(x, z);
            if (!c.lava_column && c.lava_level > c.floor + 2) return std::array<int32_t, 2>{x, z};
        }
    return std::nullopt;
}

bool fall_sample_tick(uint32_t h, uint32_t g) {
    return h % 60 == 0 || h == g;
}

double luma_interquartile(std::vector<double> luma) {
    if (luma.empty()) return 0.0;
    std::sort(luma.begin(), luma.end());
    const size_t n = luma.size();
    return luma[3 * n / 4] - luma[n / 4];
}

Result<Value> run_abimes_cave_probe(ProbeContext& ctx) {
    if (!ctx.has_gpu()) return fail("The abyss cave scene needs the GPU context");
    abyss_view_reach(*ctx.renderer);
    world::World world = world::World::create(kAbyssCaveSeed, world::ForestGenerator::Models,
                                              world::WorldKind::Biomes, 6, ctx.options.worker_count);
    const ChunksSetAside aside(*ctx.renderer);
    ProbeContext cave = fixture_context(ctx, world);
    cave.harvest = drop_all_chunks(*ctx.renderer);
    const ProbeCamera camera{kAbyssCaveEye, kAbyssCaveTarget, kProbeFov};
    gpu::reset_render_scratch(*ctx.renderer);

    const std::array<float, 4> weather = game::apply_region_atmosphere(
        world, {kAbyssCaveEye[0], kAbyssCaveEye[1], kAbyssCaveEye[2]}, {0.25f, 0.0f, 0.0f, 0.0f});
    gpu::set_sky_override(*ctx.renderer, kAbyssSkyClock, weather);
    ctx.renderer->lighting_control = 0;
    if (auto s = settle_light_field(cave, camera, 240); !s) return fail(std::move(s.error()));

    const auto at = [&world](int32_t x, int32_t y, int32_t z) { return abyss_cell_block(world, x, y, z); };
    const uint32_t solids = sky_column_solids(at);
    Value::Object result;
    result.emplace("eye", abyss_vec(kAbyssCaveEye));
    result.emplace("debug_sky_light", Value(uint64_t{15 - std::min<uint32_t>(solids, 15)}));
    result.emplace("under_open_sky", Value(solids == 0));
    result.emplace("blocks_within_12m", block_census(at));
    result.emplace("light_field_at_eye", abyss_light_field_value(*ctx.renderer, kAbyssCaveEye));
    result.emplace("weather", Value(Value::Array{f32_value(weather[0]), f32_value(weather[1]),
                                                 f32_value(weather[2]), f32_value(weather[3])}));

    if (auto r = render_frames(cave, camera, 8); !r) return fail(std::move(r.error()));
    if (auto s = save_probe_shot(cave, "abimes-cave-dark"); !s) return fail(std::move(s.error()));
    auto dark_frame = abyss_read_whole_frame(cave);
    if (!dark_frame) return fail(std::move(dark_frame.error()));
    const FramePixels& dp = dark_frame->pixels;
    Value dark = frame_light_stats(dp.luma, dp.geometry, dp.rgba);
    BrightPixels bright = scan_bright_pixels(camera, ctx.target->width, ctx.target->height, dp.luma, dp.rgba,
                                             dark_frame->depth, at);
    auto& dark_o = std::get<Value::Object>(dark.data);
    dark_o.insert_or_assign("bright_pixel_blocks", std::move(bright.blocks));
    dark_o.insert_or_assign("bright_pixel_examples", std::move(bright.examples));
    if (auto depths = lit_view_depths(dp.luma, dark_frame->depth))
        dark_o.insert_or_assign("lit_pixels_view_depth_m", std::move(*depths));
    result.emplace("dark", std::move(dark));

    const auto torch = abyss_torch_cell(at);
    if (!torch) {
        result.emplace("torch", Value(nullptr));
    } else {
        const world::BlockPos cell{(*torch)[0], (*torch)[1], (*torch)[2]};
        world.replace_edits({world::BlockEdit{cell, world::Block::Torch}});
        if (auto s = settle_light_field(cave, camera, 120); !s) return fail(std::move(s.error()));
        if (auto r = render_frames(cave, camera, 8); !r) return fail(std::move(r.error()));
        if (auto s = save_probe_shot(cave, "abimes-cave-torch"); !s) return fail(std::move(s.error()));
        auto lit = read_frame_pixels(cave);
        if (!lit) return fail(std::move(lit.error()));
        result.emplace(
            "torch",
            Value(Value::Object{{"torch", Value(Value::Array{Value(int64_t{cell.x}), Value(int64_t{cell.y}),
                                                             Value(int64_t{cell.z})})},
                                {"frame", frame_light_stats(lit->luma, lit->geometry, lit->rgba)}}));
        world.replace_edits({world::BlockEdit{cell, world::Block::Air}});
    }
    gpu::clear_sky_override(*ctx.renderer);
    gpu::reset_render_scratch(*ctx.renderer);
    base::log("[probe] abimes cave: {} solid cells above the eye, torch {}", solids,
              torch ? "placed" : "none");
    return Value(std::move(result));
}

Result<Value> run_abimes_depths_probe(ProbeContext& ctx) {
    if (!ctx.has_gpu()) return fail("The abyss depths scene needs the GPU context");
    abyss_view_reach(*ctx.renderer);
    world::World world = world::World::create(kAbyssHellSeed, world::ForestGenerator::Models,
                                              world::WorldKind::Hell, 6, ctx.options.worker_count);
    if (world.kind() != world::WorldKind::Hell) return fail("Hell world expected");
    const uint64_t seed = world.seed();
    const world::BlockPos arrival = world::find_hell_arrival(seed, 181, 72);
    const world::HellColumn column = world::hell_column(seed, arrival.x, arrival.z);
    const int32_t top = std::max(arrival.y + 2, std::min(column.ceiling - 10, arrival.y + 36));
    const int32_t drop = top - arrival.y;

    const ChunksSetAside aside(*ctx.renderer);
    ProbeContext hell = fixture_context(ctx, world);
    hell.harvest = drop_all_chunks(*ctx.renderer);
    gpu::reset_render_scratch(*ctx.renderer);
    gpu::set_sky_override(*ctx.renderer, 708.0f, {0.0f, 0.0f, 0.0f, 0.0f});
    ctx.renderer->lighting_control = 0;
    const base::OnExit restore([&] {
        hell.eye_in_lava = false;
        gpu::clear_sky_override(*ctx.renderer);
        gpu::reset_render_scratch(*ctx.renderer);
    });

    game::GameHandle game = game::make_game(world, true);
    const glm::vec3 spawn{float(arrival.x) + 0.5f, float(top), float(arrival.z) + 0.5f};
    game::teleport_player(game::player_of(*game), game::avatar_of(*game), game::events_of(*game), world,
                          spawn, float(drop));
    game::hand_notices(*game, world);
    const auto eye_now = [&] {
        const glm::vec3 f = game::player_of(*game).position;
        return std::array<float, 3>{f.x, f.y + kAbyssEyeHeight, f.z};
    };

    uint64_t frames_to_ready = 0;
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        const auto eye = eye_now();
        gpu::StreamingUpdate update =
            gpu::streaming_update_from(world::stream_world(world, eye[0], eye[1], eye[2]));
        auto stats = render_probe_frame(hell, abyss_look_from(eye, kAbyssFallLook), 2.0f, update);
        if (!stats) {
            return fail(std::move(stats.error()));
        }
        const glm::vec3 f = game::player_of(*game).position;
        const auto [loaded, wanted] = world::chunks_ready_around(world, f.x, f.y, f.z, 3);
        ++frames_to_ready;
        if (stats->upload.queued == 0 && loaded >= wanted) break;
        if (std::chrono::steady_clock::now() - start > std::chrono::seconds(180)) {
            return fail("Hell arrival chunks timed out");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    const uint32_t g = base::saturating_cast<uint32_t>((float(drop) / 7.0f + 3.0f) * 60.0f);
    Value::Array fall;
    gpu::StreamingUpdate pending;
    for (uint32_t h = 0; h <= g; ++h) {
        if (fall_sample_tick(h, g)) {
            const float t = float(h) / 60.0f;
            const auto eye = eye_now();
            const ProbeCamera camera = abyss_look_from(eye, kAbyssFallLook);
            std::vector<models::PosedPart> motes;
            sky::hell_motes({eye[0], eye[1], eye[2]}, t, motes);
            gpu::StreamingUpdate update =
                gpu::streaming_update_from(world::stream_world(world, eye[0], eye[1], eye[2]));
            gpu::merge_streaming_update(pending, std::move(update));
            for (int i = 0; i < 3; ++i) {
                gpu::StreamingUpdate none;
                auto stats = render_probe_frame(hell, camera, i == 2 ? t + 2.0f + 1.0f / 30.0f : t + 2.0f,
                                                i == 0 ? pending : none, motes);
                if (i == 0) pending = gpu::StreamingUpdate{};
                if (!stats) {
                    return fail(std::move(stats.error()));
                }
            }
            if (h == 0)
                if (auto s = save_probe_shot(hell, "abimes-arrival"); !s) {
                    return fail(std::move(s.error()));
                }
            auto px = read_frame_pixels(hell);
            if (!px) {
                return fail(std::move(px.error()));
            }
            fall.push_back(
                Value(Value::Object{{"t_s", rounded_or_null(double(h) / 60.0, 100.0)},
                                    {"eye", abyss_vec(eye)},
                                    {"frame", frame_light_stats(px->luma, px->geometry, px->rgba)}}));
        }
        game::FrameInput rest;
        game::game_tick(*game, world, rest);
        if (h % 4 == 0) {
            const glm::vec3 f = game::player_of(*game).position;
            gpu::merge_streaming_update(
                pending, gpu::streaming_update_from(world::stream_world(world, f.x, f.y, f.z)));
        }
    }

    // The haze: how much a settled view changes from one frame to the next.
    const ProbeCamera settled = abyss_look_from(eye_now(), kAbyssFallLook);
    hell.harvest = std::move(pending);
    if (auto s = settle_light_field(hell, settled, 120); !s) {
        return fail(std::move(s.error()));
    }
    for (int i = 0; i < 6; ++i) {
        gpu::StreamingUpdate none;
        if (auto r = render_probe_frame(hell, settled, 10.0f + float(i) / 30.0f, none); !r) {
            return fail(std::move(r.error()));
        }
    }
    auto a = read_frame_pixels(hell);
    if (!a) {
        return fail(std::move(a.error()));
    }
    {
        gpu::StreamingUpdate none;
        if (auto r = render_probe_frame(hell, settled, 10.2f, none); !r) {
            return fail(std::move(r.error()));
        }
    }
    auto b = read_frame_pixels(hell);
    if (!b) {
        return fail(std::move(b.error()));
    }
    const std::vector<double> d = abs_luma_changes(a->luma, b->luma);
    const double n = double(std::max<size_t>(a->luma.size(), 1));
    double sum = 0.0;
    uint64_t over4 = 0, over12 = 0;
    for (const double x : d) {
        sum += x;
        over4 += x > 4.0 ? 1 : 0;
        over12 += x > 12.0 ? 1 : 0;
    }
    Value haze(Value::Object{{"mean_abs_luma_change", rounded_or_null(sum / n, 1000.0)},
                             {"share_changed_over_4", rounded_or_null(double(over4) / n, 1000.0)},
                             {"share_changed_over_12", rounded_or_null(double(over12) / n, 1000.0)},
                             {"settled", frame_light_stats(b->luma, b->geometry, b->rgba)}});

    const glm::vec3 feet = game::player_of(*game).position;
    const auto pool =
        lava_pool_column(base::floor_to<int32_t>(feet.x), base::floor_to<int32_t>(feet.z),
                         [seed](int32_t x, int32_t z) { return world::hell_column(seed, x, z); });
    Value in_lava(nullptr);
    if (pool) {
        const world::HellColumn c = world::hell_column(seed, (*pool)[0], (*pool)[1]);
        const std::array<float, 3> eye{float((*pool)[0]) + 0.5f, float(c.lava_level) - 0.6f,
                                       float((*pool)[1]) + 0.5f};
        const ProbeCamera camera = abyss_look_from(eye, kAbyssLavaLook);
        if (auto s = settle_light_field(hell, camera, 120); !s) {
            return fail(std::move(s.error()));
        }
        const bool eye_in_lava = world::point_in_lava(world, eye);
        const auto old = base::switch_value(base::Switch::AbimesOld);
        hell.eye_in_lava = eye_in_lava && !(old && base::json::valid_utf8(*old));
        auto r = render_frames(hell, camera, 6);
        hell.eye_in_lava = false;
        if (!r) {
            return fail(std::move(r.error()));
        }
        if (auto s = save_probe_shot(hell, "abimes-in-lava"); !s) {
            return fail(std::move(s.error()));
        }
        auto px = read_frame_pixels(hell);
        if (!px) {
            return fail(std::move(px.error()));
        }
        uint64_t orange = 0;
        for (const auto& p : px->rgba)
            orange += p[0] > 120 && p[1] > 25 && int32_t(p[0]) > int32_t(p[2]) + 60 ? 1 : 0;
        const world::Block at_eye =
            world::block_at(world, {base::floor_to<int32_t>(eye[0]), base::floor_to<int32_t>(eye[1]),
                                    base::floor_to<int32_t>(eye[2])});
        in_lava = Value(Value::Object{
            {"eye", abyss_vec(eye)},
            {"eye_in_lava", Value(eye_in_lava)},
            {"block_at_eye", Value(std::string(world::block_name(at_eye)))},
            {"lava_orange_share",
             rounded_or_null(double(orange) / double(std::max<size_t>(px->rgba.size(), 1)), 1000.0)},
            {"luma_interquartile", rounded_or_null(luma_interquartile(px->luma), 10.0)},
            {"frame", frame_light_stats(px->luma, px->geometry, px->rgba)},
        });
    }
    base::log("[probe] abimes depths: {} m drop, {} fall samples, lava pool {}", drop, fall.size(),
              pool ? "found" : "none");
    game.reset();
    return Value(Value::Object{
        {"seed", Value(seed)},
        {"arrival", abyss_vec({spawn.x, spawn.y, spawn.z})},
        {"drop_m", Value(int64_t{drop})},
        {"frames_to_ready", Value(frames_to_ready)},
        {"fall", Value(std::move(fall))},
        {"haze", std::move(haze)},
        {"in_lava", std::move(in_lava)},
    });
}

}  // namespace mf::probe
